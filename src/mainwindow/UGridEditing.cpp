/*
 * Gives the grid its editing commands: a Set to NULL action, plus the navigator's insert, delete,
 * post and cancel, in the grid's context menu. Their shortcuts also work in the grid. Before any
 * navigator action runs, and before Set to NULL, an open cell editor is committed and closed, so
 * what was typed reaches the dataset first.
 */
#include "UGridEditing.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QTableView>

#include "UDBNavigator.h"
#include "UDataSetGridModel.h"
#include "UGuard.h"

TGridEditing::TGridEditing(QTableView* grid, TDataSetGridModel* model, TDBNavigator* navigator,
                           std::function<void(const QString&)> onError)
    : QObject(grid), FGrid(grid), FModel(model) {
  actSetNull = new QAction(QStringLiteral("Set to NULL"), grid);
  actSetNull->setObjectName(QStringLiteral("actSetNull"));
  actSetNull->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  ConnectGuarded(actSetNull, &QAction::triggered, this, &TGridEditing::SetNull);
  auto* separator = new QAction(grid);
  separator->setSeparator(true);
  const QList<QAction*> actions{navigator->actInsert, navigator->actDelete, separator,
                                actSetNull,           navigator->actPost,   navigator->actCancel};
  // Limits the shortcuts, Ctrl+0 included, to when the grid or its cell editor has focus.
  for (QAction* a : actions)
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  grid->addActions(actions);
  grid->setContextMenuPolicy(Qt::ActionsContextMenu);
  navigator->BeforeAction = [this] { CommitEditor(); };
  navigator->OnError = std::move(onError);
}

void TGridEditing::CommitEditor() {
  QWidget* editor = FGrid->indexWidget(FGrid->currentIndex());
  if (!editor)
    return;
  // commitData and closeEditor are protected slots of the view, so they are called by name through
  // the meta-object system.
  QMetaObject::invokeMethod(FGrid, "commitData", Q_ARG(QWidget*, editor));
  QMetaObject::invokeMethod(
      FGrid, "closeEditor", Q_ARG(QWidget*, editor),
      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TGridEditing::SetNull() {
  // Committing first keeps a still-open editor from later writing its text over the NULL.
  CommitEditor();
  FModel->SetNull(FGrid->currentIndex());
}
