/*
 * Edits a cell with a combo box of FItems, editable or fixed according to FEditable. The cell's
 * text becomes the combo's choice, and the combo's current text is written back to the model.
 */
#include "UComboDelegate.h"

#include <QAbstractItemView>
#include <QComboBox>

QWidget* TComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                      const QModelIndex&) const {
  auto* combo = new QComboBox(parent);
  combo->setEditable(FEditable);
  combo->addItems(FItems);
  // The drop-down list's minimum width is FListWidth, so the list can be wider than the cell.
  combo->view()->setMinimumWidth(FListWidth);
  if (FEditable) {
    combo->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would turn a typed "time" into "timestamp".
    combo->setCompleter(nullptr);
  }
  return combo;
}

void TComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* combo = static_cast<QComboBox*>(editor);
  const QString text = index.data(Qt::EditRole).toString();
  // findText matches exactly and case-sensitively. Text not in the list goes into an editable
  // combo's edit field. A fixed combo keeps its first item, which setModelData then writes back.
  const int at = combo->findText(text);
  if (at >= 0)
    combo->setCurrentIndex(at);
  else if (FEditable)
    combo->setEditText(text);
}

void TComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                  const QModelIndex& index) const {
  auto* combo = static_cast<QComboBox*>(editor);
  model->setData(index, combo->currentText(), Qt::EditRole);
}
