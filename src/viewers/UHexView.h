#pragma once

#include <QAbstractScrollArea>
#include <QByteArray>

// A read-only hex dump: offset, sixteen bytes in hex, the same bytes as
// characters. It paints only the lines in view, so a value of any size
// shows at once; the bytes are shared with the caller, never copied.
class THexView : public QAbstractScrollArea {
  Q_OBJECT
public:
  explicit THexView(QWidget* parent = nullptr);

  static constexpr int BytesPerLine = 16;

  void SetData(const QByteArray& data);
  const QByteArray& Data() const { return FData; }
  qint64 LineCount() const;
  // The first line in view.
  qint64 TopLine() const;
  int VisibleLines() const;
  // The text painted for a line.
  QString LineText(qint64 line) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void UpdateScrollBars();
  int LineHeight() const;

  QByteArray FData;
};
