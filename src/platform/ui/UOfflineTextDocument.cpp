#include "UOfflineTextDocument.h"

#include <QBuffer>
#include <QImage>

namespace {

// An empty picture for every refused one. Given nothing, the text layout
// would load the picture itself, straight from the file its name points
// to.
const QByteArray& Placeholder() {
  static const QByteArray bytes = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
  }();
  return bytes;
}

} // namespace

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
  return type == ImageResource ? QVariant(Placeholder()) : QVariant();
}
