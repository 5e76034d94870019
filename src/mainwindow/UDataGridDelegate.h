#pragma once

#include <QStyledItemDelegate>
#include <functional>

class TDataSetGridModel;

// Paints the grid's column kinds: a "..." button at the right of character
// and byte cells, the picture alone in large-object cells (with a NULL
// mark beside it for NULL).
class TDataGridDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit TDataGridDelegate(TDataSetGridModel* model, QObject* parent = nullptr);

  // The button of a "..." cell within the cell's rectangle.
  static QRect ButtonRect(const QRect& cell);
  static const QString ButtonCaption;

  // A "..." button was clicked.
  std::function<void(const QModelIndex&)> OnButtonClick;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const override;

private:
  // A "..." button at the right: character and byte cells, and text cells
  // edited in place.
  bool HasButton(const QModelIndex& index) const;
  void PaintWithButton(QPainter* painter, const QStyleOptionViewItem& option,
                       const QModelIndex& index) const;

  TDataSetGridModel* FModel;
};
