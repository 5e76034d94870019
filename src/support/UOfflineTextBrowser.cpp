#include "UOfflineTextBrowser.h"

TOfflineTextBrowser::TOfflineTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
}

QVariant TOfflineTextBrowser::loadResource(int, const QUrl& name) {
  Refused << name;
  return QVariant();
}
