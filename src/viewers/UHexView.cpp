/*
 * Draws a hex dump of a source in a scroll area, reading through a page cache only the lines that
 * fit the viewport. FTop, the first line shown, is the state every path shares: the scroll bar,
 * keys, wheel and SetTopLine all set it, and paintEvent draws from it. The vertical bar maps lines
 * to its int range and is scaled when there are more lines than that range holds. FSyncing stops
 * the bar's value signal from moving FTop back while the view sets the bar itself.
 */
#include "UHexView.h"

#include <QApplication>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "UMemoryHexSource.h"

THexView::THexView(QWidget* parent) : QAbstractScrollArea(parent) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  // When no fixed-pitch Courier New is found, the system's fixed font is used instead, since the
  // columns line up only with equal-width characters.
  if (!QFontInfo(font).fixedPitch())
    font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  setFont(font);
  setFocusPolicy(Qt::StrongFocus);
  QScrollBar* v = verticalScrollBar();
  connect(v, &QAbstractSlider::actionTriggered, this, [this](int action) { BarAction(action); });
  connect(v, &QAbstractSlider::valueChanged, this, [this](int value) { BarMoved(value); });
  UpdateScrollBars();
}

void THexView::SetData(const QByteArray& data) {
  // The bytes are wrapped in a memory source, so both ways of setting data go through the cache.
  SetSource(std::make_shared<TMemoryHexSource>(data));
}

void THexView::SetSource(std::shared_ptr<THexSource> source) {
  FCache.SetSource(std::move(source));
  Reset();
}

const QByteArray& THexView::Data() const {
  static const QByteArray none;
  // Only a memory source has bytes to hand back; any other source gives the shared empty array.
  const auto* memory = dynamic_cast<const TMemoryHexSource*>(FCache.Source().get());
  return memory ? memory->Data() : none;
}

void THexView::Reset() {
  // Every offset is as wide as the last one, at least eight digits.
  FOffsetDigits = 8;
  // Example: 0x123456789 bytes make the last offset 0x123456788, which needs nine digits, so the
  // loop stops at 9.
  for (const qint64 last = qMax<qint64>(0, FCache.Size() - 1); last >> (4 * FOffsetDigits) != 0;)
    ++FOffsetDigits;
  FTop = 0;
  horizontalScrollBar()->setValue(0);
  UpdateScrollBars();
  viewport()->update();
}

qint64 THexView::LineCount() const {
  return (FCache.Size() + BytesPerLine - 1) / BytesPerLine;
}

int THexView::LineHeight() const {
  return qMax(1, fontMetrics().height());
}

int THexView::VisibleLines() const {
  return qMax(1, viewport()->height() / LineHeight());
}

qint64 THexView::MaxTop() const {
  return qMax<qint64>(0, LineCount() - VisibleLines());
}

int THexView::BarValue(qint64 line) const {
  const qint64 max = MaxTop();
  if (max <= INT_MAX)
    return int(line);
  // Example: with MaxTop at twice INT_MAX, line MaxTop/2 gives a bar value of about INT_MAX/2.
  return int(double(line) / double(max) * INT_MAX);
}

qint64 THexView::BarLine(int value) const {
  const qint64 max = MaxTop();
  if (max <= INT_MAX)
    return value;
  // The last bar value gives exactly the last top line, which the rounding in the division below
  // could miss.
  if (value >= INT_MAX)
    return max;
  return qMin(max, qint64(double(value) / INT_MAX * double(max)));
}

void THexView::SetTopLine(qint64 line) {
  FTop = qBound<qint64>(0, line, MaxTop());
  // FSyncing keeps BarMoved from turning the rounded bar value back into a different line.
  FSyncing = true;
  verticalScrollBar()->setValue(BarValue(FTop));
  FSyncing = false;
  viewport()->update();
}

void THexView::BarAction(int action) {
  // Steps move by lines even when the bar is scaled; the bar only follows.
  qint64 target;
  switch (action) {
  case QAbstractSlider::SliderSingleStepAdd:
    target = FTop + 1;
    break;
  case QAbstractSlider::SliderSingleStepSub:
    target = FTop - 1;
    break;
  case QAbstractSlider::SliderPageStepAdd:
    target = FTop + VisibleLines();
    break;
  case QAbstractSlider::SliderPageStepSub:
    target = FTop - VisibleLines();
    break;
  case QAbstractSlider::SliderToMinimum:
    target = 0;
    break;
  case QAbstractSlider::SliderToMaximum:
    target = MaxTop();
    break;
  default:
    return;
  }
  SetTopLine(target);
  // Setting the slider position to the value just set replaces the step the bar would otherwise
  // apply on its own.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

void THexView::BarMoved(int value) {
  if (FSyncing)
    return;
  FTop = BarLine(value);
  viewport()->update();
}

QString THexView::LineText(qint64 line) {
  const qint64 start = line * BytesPerLine;
  if (line < 0 || start >= FCache.Size())
    return QString();
  const QByteArray bytes = FCache.Bytes(start, BytesPerLine);
  static const char digits[] = "0123456789ABCDEF";
  QString text = QStringLiteral("%1  ").arg(start, FOffsetDigits, 16, QLatin1Char('0')).toUpper();
  QString chars;
  for (int i = 0; i < BytesPerLine; ++i) {
    if (i < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      text += QLatin1Char(digits[b >> 4]);
      text += QLatin1Char(digits[b & 15]);
      text += u' ';
      chars += b >= 0x20 && b < 0x7f ? QChar(b) : QChar(u'.');
    } else {
      // On a short last line, each missing byte is padded with three spaces, so the character
      // column stays aligned.
      text += QLatin1String("   ");
    }
  }
  return text + u' ' + chars;
}

void THexView::UpdateScrollBars() {
  const int visible = VisibleLines();
  QScrollBar* v = verticalScrollBar();
  FSyncing = true;
  v->setRange(0, BarValue(MaxTop()));
  v->setPageStep(visible);
  v->setSingleStep(1);
  // FTop is clamped again because a resize or a new source can lower MaxTop.
  FTop = qBound<qint64>(0, FTop, MaxTop());
  v->setValue(BarValue(FTop));
  FSyncing = false;
  const int width =
      fontMetrics().horizontalAdvance(QString(FOffsetDigits + 2 + BytesPerLine * 4 + 2, u'0'));
  QScrollBar* h = horizontalScrollBar();
  h->setRange(0, qMax(0, width - viewport()->width()));
  h->setPageStep(viewport()->width());
}

void THexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

void THexView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Home && event->modifiers() & Qt::ControlModifier)
    SetTopLine(0);
  else if (event->key() == Qt::Key_End && event->modifiers() & Qt::ControlModifier)
    SetTopLine(MaxTop());
  else
    QAbstractScrollArea::keyPressEvent(event);
}

void THexView::wheelEvent(QWheelEvent* event) {
  // By lines, as the bar's own steps are not lines once it is scaled.
  const int delta = event->angleDelta().y();
  // When the bar is not scaled, its own wheel handling already moves by lines.
  if (delta == 0 || MaxTop() <= INT_MAX) {
    QAbstractScrollArea::wheelEvent(event);
    return;
  }
  // One notch is 120, so with three lines per notch it moves the top up three lines.
  SetTopLine(FTop - qint64(delta) * QApplication::wheelScrollLines() / 120);
  event->accept();
}

void THexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().base());
  painter.setPen(palette().text().color());
  const int lineHeight = LineHeight();
  const int ascent = fontMetrics().ascent();
  const int x = -horizontalScrollBar()->value() + 2;
  // One extra row draws the line that is only partly in view at the bottom.
  const int rows = viewport()->height() / lineHeight + 1;
  QStringList lines;
  // A read failure from the source replaces the whole view with the exception's text.
  try {
    for (qint64 line = FTop; line < FTop + rows && line < LineCount(); ++line)
      lines << LineText(line);
  } catch (const std::exception& e) {
    // A source that cannot be read (a lost connection) shows why instead.
    lines = QStringList{QString::fromUtf8(e.what())};
  }
  for (int r = 0; r < lines.size(); ++r)
    painter.drawText(x, r * lineHeight + ascent, lines[r]);
}
