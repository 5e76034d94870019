/*
 * Builds the file dialog filter for pictures from the formats QImageReader reports. It lists every
 * pattern under "All pictures", then one entry per suffix.
 */
#include "UPictureFilters.h"

#include <QImageReader>
#include <QStringList>

namespace {

QString FilterOf(const QList<QByteArray>& formats) {
  QStringList patterns, entries;
  for (const QByteArray& f : formats) {
    const QString suffix = QString::fromLatin1(f).toLower();
    const QString pattern = QStringLiteral("*.") + suffix;
    // A repeated suffix is listed only once. For example, "png" and "jpg" give "All pictures
    // (*.png *.jpg);;PNG (*.png);;JPG (*.jpg)".
    if (patterns.contains(pattern))
      continue;
    patterns << pattern;
    entries << suffix.toUpper() + QStringLiteral(" (") + pattern + u')';
  }
  return QStringLiteral("All pictures (") + patterns.join(u' ') + QStringLiteral(");;") +
         entries.join(QLatin1String(";;"));
}

} // namespace

QString PictureOpenFilter() {
  return FilterOf(QImageReader::supportedImageFormats());
}
