#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>
#include <memory>

#include "UHexPageCache.h"

class THexSource;

// A read-only hex dump: offset, sixteen bytes in hex, the same bytes as
// characters. It paints only the lines in view and reads only their bytes,
// through a few cached pages, so a value of any size shows at once with
// the same memory; bytes in memory are shared with the caller, never
// copied.
class THexView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit THexView(QWidget* parent = nullptr);

  static constexpr int BytesPerLine = 16;

  void SetData(const QByteArray& data);
  // Bytes read in ranges as they come into view.
  void SetSource(std::shared_ptr<THexSource> source);
  // The bytes given to SetData; empty for a source.
  const QByteArray& Data() const;
  qint64 Size() const { return FCache.Size(); }
  // Bytes read from the source since it was set.
  qint64 BytesRead() const { return FCache.BytesRead(); }
  qint64 LineCount() const;
  // The first line in view.
  qint64 TopLine() const { return FTop; }
  void SetTopLine(qint64 line);
  int VisibleLines() const;
  // The text painted for a line; throws when the source cannot be read.
  QString LineText(qint64 line);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void Reset();
  void UpdateScrollBars();
  int LineHeight() const;
  qint64 MaxTop() const;
  // The scroll bar counts lines while they fit its range, else it is scaled
  // to the lines, so every line of a value of terabytes is reachable.
  int BarValue(qint64 line) const;
  qint64 BarLine(int value) const;
  void BarAction(int action);
  void BarMoved(int value);

  THexPageCache FCache;
  qint64 FTop = 0;
  int FOffsetDigits = 8;
  // Set while the view moves the bar itself.
  bool FSyncing = false;
};
