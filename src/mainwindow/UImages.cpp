/*
 * Builds the icons of the database tree, the grid and the tool bars. A named theme icon is used
 * when the desktop has one; otherwise a picture is painted in 16 units and rendered at several
 * pixel sizes. Tool bar icons also get a grey, faint disabled pixmap made here, whatever the theme
 * supplies.
 */
#include "UImages.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace {

using TPainting = std::function<void(QPainter&)>;

// Drawn on a 16 x 16 grid and rendered at the sizes the widgets ask for.
QIcon Drawn(const TPainting& paint) {
  QIcon icon;
  // The scale maps 16 units onto the pixmap: at 32 px the factor is 2, so a line at 2.5 units
  // lands at 5 px.
  for (int size : {16, 24, 32, 48}) {
    QPixmap pm(size, size);
    // A transparent background leaves only the drawn shapes visible.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    paint(p);
    // The painter must be ended before the pixmap is added to the icon.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

QIcon Themed(const char* name, const TPainting& paint) {
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(name));
  // The theme's icon wins whenever it exists; the drawing only fills the gap.
  return themed.isNull() ? Drawn(paint) : themed;
}

// A database cylinder: a closed body, a lighter lid ellipse on top and two lower half arcs as
// rings.
void Cylinder(QPainter& p) {
  p.setPen(QPen(QColor(40, 70, 120), 0.8));
  p.setBrush(QColor(120, 160, 215));
  QPainterPath body;
  body.moveTo(2.5, 3.5);
  body.lineTo(2.5, 12.5);
  // arcTo takes degrees, from 180 sweeping 180 for the bottom half; drawArc below takes sixteenths
  // of a degree, hence 180 * 16.
  body.arcTo(QRectF(2.5, 10.5, 11, 4), 180, 180);
  body.lineTo(13.5, 3.5);
  body.closeSubpath();
  p.drawPath(body);
  p.setBrush(QColor(175, 205, 240));
  p.drawEllipse(QRectF(2.5, 1.5, 11, 4));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(2.5, 5.5, 11, 4), 180 * 16, 180 * 16);
  p.drawArc(QRectF(2.5, 8.5, 11, 4), 180 * 16, 180 * 16);
}

void Folder(QPainter& p) {
  p.setPen(QPen(QColor(150, 110, 20), 0.8));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath f;
  f.moveTo(1.5, 3.5);
  f.lineTo(6, 3.5);
  f.lineTo(7.5, 5);
  f.lineTo(14.5, 5);
  f.lineTo(14.5, 13.5);
  f.lineTo(1.5, 13.5);
  f.closeSubpath();
  p.drawPath(f);
}

// A table picture: a coloured header band a quarter of the height, inset 0.4 so the border stays
// visible, three lines making four rows, and one vertical divider below the header.
void Grid(QPainter& p, const QRectF& r, const QColor& head) {
  p.setPen(QPen(QColor(60, 60, 60), 0.8));
  p.setBrush(Qt::white);
  p.drawRect(r);
  p.fillRect(QRectF(r.left() + 0.4, r.top() + 0.4, r.width() - 0.8, r.height() / 4), head);
  const qreal rowH = r.height() / 4;
  for (int i = 1; i < 4; ++i)
    p.drawLine(QPointF(r.left(), r.top() + i * rowH), QPointF(r.right(), r.top() + i * rowH));
  p.drawLine(QPointF(r.center().x(), r.top() + rowH), QPointF(r.center().x(), r.bottom()));
}

// An almond eye w wide from two quadratic curves through points w/2 above and below the centre,
// with a pupil of radius w/7.
void Eye(QPainter& p, const QPointF& c, qreal w) {
  p.setPen(QPen(QColor(30, 30, 30), 0.8));
  p.setBrush(Qt::white);
  QPainterPath eye;
  eye.moveTo(c.x() - w / 2, c.y());
  eye.quadTo(c.x(), c.y() - w / 2, c.x() + w / 2, c.y());
  eye.quadTo(c.x(), c.y() + w / 2, c.x() - w / 2, c.y());
  p.drawPath(eye);
  p.setBrush(QColor(30, 30, 30));
  p.drawEllipse(c, w / 7, w / 7);
}

void Sheet(QPainter& p, const QColor& fill) {
  p.setPen(QPen(QColor(80, 80, 80), 0.8));
  p.setBrush(fill);
  QPainterPath s;
  s.moveTo(3.5, 1.5);
  s.lineTo(10, 1.5);
  s.lineTo(12.5, 4);
  s.lineTo(12.5, 14.5);
  s.lineTo(3.5, 14.5);
  s.closeSubpath();
  p.drawPath(s);
}

} // namespace

// Any index other than 0 to 3 gives the view picture, negative numbers included.
QIcon DBObjectImage(int index) {
  switch (index) {
  case 0:
    return Themed("network-server-database", Cylinder);
  case 1:
    return Drawn([](QPainter& p) {
      Folder(p);
      Grid(p, QRectF(5.5, 7, 8, 5.5), QColor(120, 160, 215));
    });
  case 2:
    return Drawn([](QPainter& p) {
      Folder(p);
      Eye(p, QPointF(9.5, 9.5), 8);
    });
  case 3:
    return Themed("x-office-spreadsheet",
                  [](QPainter& p) { Grid(p, QRectF(1.5, 2.5, 13, 11), QColor(120, 160, 215)); });
  default:
    return Drawn([](QPainter& p) {
      Grid(p, QRectF(1.5, 2.5, 13, 11), QColor(150, 200, 150));
      Eye(p, QPointF(10.5, 10.5), 8);
    });
  }
}

QIcon GridImage(int index) {
  switch (index) {
  // Only 0 and 5 have their own pictures; every other index, 1 included, gets the binary one.
  case 0: // no value: an empty, dashed sheet
    return Drawn([](QPainter& p) {
      p.setPen(QPen(QColor(150, 150, 150), 0.8, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(3.5, 1.5, 9, 13));
    });
  case 5: // text: a sheet with lines
    return Drawn([](QPainter& p) {
      Sheet(p, Qt::white);
      p.setPen(QPen(QColor(40, 80, 160), 1));
      for (qreal y : {5.5, 8.0, 10.5, 13.0})
        p.drawLine(QPointF(5, y), QPointF(y < 6 ? 9.5 : 11, y));
    });
  default: // binary: a dark sheet with bits
    return Drawn([](QPainter& p) {
      Sheet(p, QColor(70, 90, 110));
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(230, 230, 230));
      for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col)
          if ((row + col) % 2 == 0)
            p.drawRect(QRectF(5 + col * 2.3, 5 + row * 2.3, 1.4, 1.4));
    });
  }
}

QIcon ToolImage(const char* themeName, QStyle::StandardPixmap fallback) {
  const QIcon themed = QIcon::fromTheme(QString::fromLatin1(themeName));
  // The fallback comes from the application's style, so it exists even with no icon theme.
  return WithDisabledLook(themed.isNull() ? QApplication::style()->standardIcon(fallback) : themed);
}

QIcon WithDisabledLook(const QIcon& icon) {
  // Some themes draw the same picture for both states, and a light picture
  // enabled looks disabled already: grey and a third as strong tells them
  // apart.
  QIcon result;
  // A size for which the icon yields no pixmap is skipped.
  for (int size : {16, 20, 24, 32, 48}) {
    const QPixmap normal = icon.pixmap(QSize(size, size));
    if (normal.isNull())
      continue;
    result.addPixmap(normal, QIcon::Normal);
    // Converted to ARGB32 so each scan line can be read and written as QRgb pixels.
    QImage grey = normal.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
      for (int x = 0; x < grey.width(); ++x) {
        const int g = qGray(line[x]);
        // Alpha is cut to a third: a fully opaque pixel (255) becomes 85.
        line[x] = qRgba(g, g, g, qAlpha(line[x]) / 3);
      }
    }
    result.addPixmap(QPixmap::fromImage(grey), QIcon::Disabled);
  }
  // When no size produced a pixmap, the original icon is returned unchanged.
  return result.isNull() ? icon : result;
}
