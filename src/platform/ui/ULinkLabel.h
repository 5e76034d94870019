#pragma once

#include <QLabel>

// A label that reads and acts like a link: blue, underlined, hand cursor,
// and a click signal.
class TLinkLabel : public QLabel {
  Q_OBJECT
public:
  explicit TLinkLabel(QWidget* parent = nullptr);

Q_SIGNALS:
  void clicked();

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
