#include "USafeTextBrowser.h"

TSafeTextBrowser::TSafeTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSearchPaths({});
}

QVariant TSafeTextBrowser::loadResource(int, const QUrl&) {
  ++FRefused;
  return QVariant();
}
