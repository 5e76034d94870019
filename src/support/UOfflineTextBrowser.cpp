/*
 * Both the browser's loadResource and the document's OnRefused hook add each requested URL to
 * Refused and load nothing; links are not opened.
 */
#include "UOfflineTextBrowser.h"

#include "UOfflineTextDocument.h"

TOfflineTextBrowser::TOfflineTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  auto* document = new TOfflineTextDocument(this);
  document->OnRefused = [this](const QUrl& name) { Refused << name; };
  setDocument(document);
}

QVariant TOfflineTextBrowser::loadResource(int, const QUrl& name) {
  Refused << name;
  return QVariant();
}
