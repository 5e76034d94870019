#pragma once

#include <QDialog>

class TOfflineTextBrowser;

// Shows the report server's answer.
class TWebBrowserForm : public QDialog {
public:
  explicit TWebBrowserForm(QWidget* parent = nullptr);
  // The answer as an HTML document: trimmed, and "<html>" put in front when
  // it does not start with it.
  void LoadHtml(const QString& response);
  static QString AsDocument(const QString& response);
  TOfflineTextBrowser* Browser() const { return FBrowser; }

private:
  TOfflineTextBrowser* FBrowser;
};
