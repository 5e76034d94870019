/*
 * Wraps a QButtonGroup in a group box; each button's index doubles as its id, and user clicks come
 * out as itemClicked.
 */
#include "URadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent), FGroup(new QButtonGroup(this)) {
  connect(FGroup, &QButtonGroup::idClicked, this, &TRadioGroup::itemClicked);
}

void TRadioGroup::SetItems(const QStringList& items, int columns) {
  // The grid becomes this box's layout, and a widget that already has a layout cannot take a
  // second one, so items are set once.
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 2, 6, 2);
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    button->setObjectName(objectName() + QString::number(i));
    FGroup->addButton(button, i);
    // With two columns, item 3 lands in row 1, column 1.
    grid->addWidget(button, i / columns, i % columns);
  }
  // The form's layout sized this box while it was empty.
  updateGeometry();
}

int TRadioGroup::ItemIndex() const {
  return FGroup->checkedId();
}

void TRadioGroup::SetItemIndex(int index) {
  if (QAbstractButton* b = FGroup->button(index)) {
    b->setChecked(true);
    return;
  }
  // An exclusive group will not uncheck its only checked button, so exclusivity is lifted for a
  // moment; any index without a button, such as -1, clears the choice.
  if (QAbstractButton* checked = FGroup->checkedButton()) {
    FGroup->setExclusive(false);
    checked->setChecked(false);
    FGroup->setExclusive(true);
  }
}

QRadioButton* TRadioGroup::Button(int index) const {
  return qobject_cast<QRadioButton*>(FGroup->button(index));
}

int TRadioGroup::Count() const {
  return int(FGroup->buttons().size());
}
