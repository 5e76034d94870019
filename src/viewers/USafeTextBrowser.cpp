/*
 * Turns off link following and search paths, and refuses every resource load, whether through the
 * browser or through its document, counting each refusal.
 */
#include "USafeTextBrowser.h"

#include "UOfflineTextDocument.h"

TSafeTextBrowser::TSafeTextBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setSearchPaths({});
  auto* document = new TOfflineTextDocument(this);
  document->OnRefused = [this](const QUrl&) { ++FRefused; };
  setDocument(document);
}

QVariant TSafeTextBrowser::loadResource(int, const QUrl&) {
  ++FRefused;
  return QVariant();
}
