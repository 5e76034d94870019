#include "UHelpBrowser.h"

#include <QDir>
#include <QFileInfo>

THelpBrowser::THelpBrowser(const QString& manualFolder, QWidget* parent)
    : QTextBrowser(parent), FFolder(QDir(manualFolder).canonicalPath()) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });
}

bool THelpBrowser::IsInManual(const QUrl& url) const {
  if (!url.isLocalFile() || FFolder.isEmpty())
    return false;
  const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
  return !path.isEmpty() && path.startsWith(FFolder + u'/');
}

QVariant THelpBrowser::loadResource(int type, const QUrl& name) {
  const QUrl url = source().resolved(name);
  if (!IsInManual(url))
    return QVariant();
  return QTextBrowser::loadResource(type, url);
}

void THelpBrowser::FollowLink(const QUrl& link) {
  const QUrl url = source().resolved(link);
  if (IsInManual(url))
    setSource(url);
  else if (OnExternalLink)
    OnExternalLink(url);
}
