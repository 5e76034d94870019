#include "UHexView.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch())
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  UpdateScrollBars();
}

void THexView::SetData(const QByteArray& data) {
  FData = data;
  verticalScrollBar()->setValue(0);
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

qint64 THexView::LineCount() const {
  return (FData.size() + BytesPerLine - 1) / BytesPerLine;
}

qint64 THexView::TopLine() const {
  return verticalScrollBar()->value();
}

int THexView::LineHeight() const {
  return qMax(1, fontMetrics().height());
}

int THexView::VisibleLines() const {
  return qMax(1, viewport()->height() / LineHeight());
}

QString THexView::LineText(qint64 line) const {
  const qint64 start = line * BytesPerLine;
  if (line < 0 || start >= FData.size())
    return QString();
  const qint64 end = qMin<qint64>(start + BytesPerLine, FData.size());
  static const char digits[] = "0123456789ABCDEF";
  QString text = QStringLiteral("%1  ").arg(start, 8, 16, QLatin1Char('0')).toUpper();
  QString chars;
  for (qint64 i = start; i < start + BytesPerLine; ++i) {
    if (i < end) {
      const auto b = static_cast<unsigned char>(FData[i]);
      text += QLatin1Char(digits[b >> 4]);
      text += QLatin1Char(digits[b & 15]);
      text += u' ';
      chars += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'.');
    } else {
      text += QLatin1String("   ");
    }
  }
  return text + u' ' + chars;
}

void THexView::UpdateScrollBars() {
  // Scrolling counts lines, so a gigabyte's 67 million lines still fit.
  const qint64 lines = LineCount();
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  v->setRange(0, int(qMin<qint64>(qMax<qint64>(0, lines - visible), INT_MAX)));
  v->setPageStep(visible);
  v->setSingleStep(1);
  const int width = fontMetrics().horizontalAdvance(QString(10 + BytesPerLine * 4 + 2, u'0'));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, qMax(0, width - viewport()->width()));
  h->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::keyPressEvent(QKeyEvent* event) {
  QScrollBar* v = verticalScrollBar();
  if (event->key() == Qt::Key_Home && event->modifiers() & Qt::ControlModifier)
    v->setValue(v->minimum());
  else if (event->key() == Qt::Key_End && event->modifiers() & Qt::ControlModifier)
    v->setValue(v->maximum());
  else
    QAbstractScrollArea::keyPressEvent(event);
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  painter.setPen(palette().text().color());
  const int lineHeight = LineHeight();
  const int ascent = fontMetrics().ascent();
  const int x = -horizontalScrollBar()->value() + 2;
  const qint64 top = TopLine();
  const int rows = viewport()->height() / lineHeight + 1;
  for (int r = 0; r < rows; ++r) {
    const qint64 line = top + r;
    if (line >= LineCount())
      break;
    painter.drawText(x, r * lineHeight + ascent, LineText(line));
  }
}
