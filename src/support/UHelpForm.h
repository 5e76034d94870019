#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class THelpBrowser;

// The manual inside the program: back, forward, home, search in the page,
// and a link that hands the page to the desktop's browser.
class THelpForm : public QWidget {
public:
  explicit THelpForm(QWidget* parent = nullptr);
  // Shows the topic ("logon/postgresql_logon.html") in the help window of
  // the window the user works in, creating it when needed.
  static THelpForm* ShowTopic(const QString& topic);
  void OpenTopic(const QString& topic);
  bool FindInPage(bool backward = false);
  THelpBrowser* Browser() const { return FBrowser; }

private:
  void btnHomeClick();
  void lblOpenInBrowserClick();
  void UpdateCaption();

  THelpBrowser* FBrowser;
  QToolButton* btnBack;
  QToolButton* btnForward;
  QToolButton* btnHome;
  QLineEdit* edtSearch;
  QToolButton* btnFindNext;
  QLabel* lblOpenInBrowser;
};

// The help window answers the manual's topics from now on.
void InstallHelpWindow();
