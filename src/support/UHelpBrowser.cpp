/*
 * A text browser that reads and navigates only inside the canonical manual folder; resources
 * outside it are refused through TOfflineTextDocument, and links outside it go to OnExternalLink.
 */
#include "UHelpBrowser.h"

#include <QDir>
#include <QFileInfo>

#include "UOfflineTextDocument.h"

THelpBrowser::THelpBrowser(const QString& manualFolder, QWidget* parent)
    : QTextBrowser(parent), FFolder(QDir(manualFolder).canonicalPath()) {
  // Links are followed only by FollowLink, not by the browser itself.
  setOpenLinks(false);
  setOpenExternalLinks(false);
  // Only the manual's own files are read; the document must not fall back
  // to reading whatever else a page names.
  auto* document = new TOfflineTextDocument(this);
  document->Loader = [this](int type, const QUrl& name) { return loadResource(type, name); };
  setDocument(document);
  connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) { FollowLink(url); });
}

bool THelpBrowser::IsInManual(const QUrl& url) const {
  if (!url.isLocalFile() || FFolder.isEmpty())
    return false;
  const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
  // Comparing canonical paths with a trailing slash keeps out ".." paths and a sibling folder such
  // as manual2; a file that does not exist has an empty canonical path and is refused.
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
