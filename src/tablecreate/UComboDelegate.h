#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Edits a grid cell with a drop-down of fixed items, optionally with free
// input.
class TComboDelegate : public QStyledItemDelegate {
public:
  TComboDelegate(bool editable, QObject* parent)
      : QStyledItemDelegate(parent), FEditable(editable) {}
  void SetItems(const QStringList& items) { FItems = items; }
  // The drop-down list is at least this wide, so no item is cut off.
  void SetListWidth(int width) { FListWidth = width; }

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

private:
  bool FEditable;
  QStringList FItems;
  int FListWidth = 0;
};
