/*
 * Paints and handles grid cells for a TDataSetGridModel. Cells of Button columns, and Image cells
 * the model edits in place, get a "..." button drawn at the cell's right edge, and a left click on
 * it calls OnButtonClick. Other Image cells show either a centred picture alone or the picture to
 * the left of its text. The model is asked for the column kind on every paint and event.
 * ButtonRect alone sizes the button and is shared by painting, hit testing and editor placement,
 * so the three agree.
 */
#include "UDataGridDelegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include "UDataSetGridModel.h"

const QString TDataGridDelegate::ButtonCaption = QStringLiteral("...");

TDataGridDelegate::TDataGridDelegate(TDataSetGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent), FModel(model) {}

QRect TDataGridDelegate::ButtonRect(const QRect& cell) {
  // Example: a cell from x 0 to 99 gives w 22 and a button from x 78 to 99, while a 15 px wide
  // cell gives a button covering the whole cell.
  const int w = qMin(22, cell.width());
  return QRect(cell.right() - w + 1, cell.top(), w, cell.height());
}

void TDataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  if (HasButton(index)) {
    PaintWithButton(painter, option, index);
    return;
  }
  switch (FModel->ColumnKind(index.column())) {
  case TGridColumnKind::Image: {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // NULL: the picture with its mark beside it.
    if (FModel->ShowsLobText(index.column()) || FModel->CellIsNull(index.row(), index.column())) {
      // Text values: the picture, then the start of the text.
      opt.decorationPosition = QStyleOptionViewItem::Left;
      opt.textElideMode = Qt::ElideRight;
    } else {
      opt.decorationAlignment = Qt::AlignCenter;
      opt.decorationPosition = QStyleOptionViewItem::Top;
      // Clearing both the text and HasDisplay leaves only the picture, centred at the top.
      opt.text.clear();
      opt.features &= ~QStyleOptionViewItem::HasDisplay;
    }
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    return;
  }
  default:
    QStyledItemDelegate::paint(painter, option, index);
  }
}

bool TDataGridDelegate::HasButton(const QModelIndex& index) const {
  switch (FModel->ColumnKind(index.column())) {
  case TGridColumnKind::Button:
    return true;
  case TGridColumnKind::Image:
    // Short text edited in place still opens the field editor here.
    return FModel->EditsInPlace(index.row(), index.column());
  default:
    return false;
  }
}

void TDataGridDelegate::PaintWithButton(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  const QRect button = ButtonRect(option.rect);
  // The cell is painted in the narrowed rect so its text stops before the button.
  opt.rect.setRight(button.left() - 1);
  QStyledItemDelegate::paint(painter, opt, index);
  QStyleOptionButton b;
  // Inset by one pixel on each side to leave a gap from the cell's edges.
  b.rect = button.adjusted(1, 1, -1, -1);
  b.text = ButtonCaption;
  b.state = QStyle::State_Enabled | QStyle::State_Raised;
  QApplication::style()->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
}

bool TDataGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                    const QStyleOptionViewItem& option, const QModelIndex& index) {
  if (HasButton(index) && (event->type() == QEvent::MouseButtonRelease ||
                           event->type() == QEvent::MouseButtonDblClick)) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton && ButtonRect(option.rect).contains(mouse->pos())) {
      if (event->type() == QEvent::MouseButtonRelease && OnButtonClick)
        OnButtonClick(index);
      // Returning true marks the event as handled, so the base class never sees it.
      return true;
    }
  }
  // Events outside the button, or in cells without one, get the default handling.
  return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void TDataGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                             const QModelIndex& index) const {
  QStyledItemDelegate::updateEditorGeometry(editor, option, index);
  // The editor is narrowed so the button stays visible and clickable beside it.
  if (HasButton(index)) {
    QRect r = editor->geometry();
    r.setRight(ButtonRect(option.rect).left() - 1);
    editor->setGeometry(r);
  }
}
