/*
 * Paints the program icon with QPainter on a 64-unit grid scaled to the requested size, then
 * gathers seven sizes into one QIcon.
 */
#include "UAppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

QImage DrawAppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // From here on, coordinates are in 64ths of the image, so one drawing serves every size.
  p.scale(size / 64.0, size / 64.0);
  // A database drum with a document in front of it.
  const QColor drum(0x33, 0x67, 0x91), top(0x5a, 0x8f, 0xbb), edge(0x1f, 0x3f, 0x5c);
  p.setPen(QPen(edge, 2));
  p.setBrush(drum);
  QPainterPath body;
  body.moveTo(6, 14);
  body.lineTo(6, 48);
  // The lower half of a 40-by-12 ellipse closes the drum's bottom; the top ellipse drawn next
  // covers the upper ends of the sides.
  body.arcTo(6, 42, 40, 12, 180, 180);
  body.lineTo(46, 14);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(top);
  p.drawEllipse(QRectF(6, 8, 40, 12));
  p.setBrush(Qt::white);
  p.setPen(QPen(QColor(0x44, 0x44, 0x44), 2));
  QPainterPath doc;
  doc.moveTo(30, 24);
  doc.lineTo(50, 24);
  doc.lineTo(58, 32);
  doc.lineTo(58, 60);
  doc.lineTo(30, 60);
  doc.closeSubpath();
  p.drawPath(doc);
  p.setPen(QPen(QColor(0x88, 0x88, 0x88), 2));
  // Draws three text lines at y 36, 42 and 48.
  for (int y = 36; y <= 52; y += 6)
    p.drawLine(35, y, 53, y);
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    icon.addPixmap(QPixmap::fromImage(DrawAppIcon(size)));
  return icon;
}
