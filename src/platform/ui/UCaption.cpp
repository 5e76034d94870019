/*
 * Doubles and undoes the toolkit's marks so that titles and labels show data as given, e.g.
 * "a[*]b" is set as "a[*][*]b" and "R&D" becomes "R&&D".
 */
#include "UCaption.h"

#include <QWidget>

namespace {
const QString Mark = QStringLiteral("[*]");
const QString Doubled = QStringLiteral("[*][*]");
} // namespace

void SetCaption(QWidget* window, const QString& caption) {
  window->setWindowTitle(QString(caption).replace(Mark, Doubled));
}

QString Caption(const QWidget* window) {
  return window->windowTitle().replace(Doubled, Mark);
}

QString LabelText(const QString& caption) {
  return QString(caption).replace(u'&', QLatin1String("&&"));
}

QString CaptionOfLabel(const QString& label) {
  return QString(label).replace(QLatin1String("&&"), QLatin1String("&"));
}
