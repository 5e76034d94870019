#include "UOfflineTextDocument.h"

TOfflineTextDocument::TOfflineTextDocument(QObject* parent) : QTextDocument(parent) {
  // A provider of our own, so that no program-wide default provider is
  // asked either.
  setResourceProvider([](const QUrl&) { return QVariant(); });
}

QVariant TOfflineTextDocument::loadResource(int type, const QUrl& name) {
  if (Loader)
    if (QVariant found = Loader(type, name); found.isValid())
      return found;
  FRefused << name;
  if (OnRefused)
    OnRefused(name);
  return QVariant();
}
