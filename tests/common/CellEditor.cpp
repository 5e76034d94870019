/*
 * Opens the current cell's editor with F2 and returns it, or null.
 */
#include "CellEditor.h"

#include <QAbstractItemView>
#include <QTest>

QWidget* OpenCellEditor(QAbstractItemView* view) {
  QTest::keyClick(view, Qt::Key_F2);
  QWidget* editor = view->window()->focusWidget();
  // Null unless focus moved to a widget inside the view, meaning no editor opened.
  return editor && editor != view && view->isAncestorOf(editor) ? editor : nullptr;
}
