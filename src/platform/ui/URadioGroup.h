#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

// A framed group of radio buttons chosen by index, laid out in columns.
class TRadioGroup : public QGroupBox {
  Q_OBJECT
public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items, int columns = 1);
  int ItemIndex() const;
  // -1 clears the choice.
  void SetItemIndex(int index);
  QRadioButton* Button(int index) const;
  int Count() const;

Q_SIGNALS:
  // A click of the user on an item (not SetItemIndex).
  void itemClicked(int index);

private:
  QButtonGroup* FGroup;
};
