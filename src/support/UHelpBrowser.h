#pragma once

#include <QTextBrowser>

// Shows pages of the manual: it reads files inside the manual's folder and
// nothing else; links that lead out of the manual go to OnExternalLink.
class THelpBrowser : public QTextBrowser {
public:
  THelpBrowser(const QString& manualFolder, QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
  bool IsInManual(const QUrl& url) const;
  std::function<void(const QUrl&)> OnExternalLink;

private:
  void FollowLink(const QUrl& url);
  QString FFolder;
};
