#pragma once

#include <QComboBox>

// A combo box that tells when its list is about to drop down, so the list
// can be filled on demand.
class TDropDownComboBox : public QComboBox {
  Q_OBJECT
public:
  using QComboBox::QComboBox;
  void showPopup() override {
    Q_EMIT dropDown();
    QComboBox::showPopup();
  }

Q_SIGNALS:
  void dropDown();
};
