/*
 * Implements the TableDlgTest helpers, which drive a real TCreateTableDlg with simulated mouse and
 * keyboard input. SetUp shows the dialog wired to the fixture's Creator and waits until it is the
 * active window, so later key clicks reach it. LogOn is needed only by database tests and gives
 * Creator the factory's SQL executor. Cell helpers find a cell by its on-screen rectangle, and
 * TypeCell and Settle make sure an edit is committed and its editor destroyed before the next
 * action.
 */
#include "TableDlgFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "CellEditor.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UDBObjectFactory.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UUniSqlExecutor.h"

void TableDlgTest::SetUp() {
  Dlg = std::make_unique<TCreateTableDlg>();
  Dlg->SetTableCreator(&Creator);
  Dlg->show();
  Dlg->activateWindow();
  // A failed wait aborts the test here, before any input goes to an inactive window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(Dlg.get()));
}

void TableDlgTest::LogOn() {
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  SV_REQUIRE_PG();
  Factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
  ApplyTestLogon(*Factory->GetConnection());
  Factory->GetConnection()->Open();
  // Creator keeps the factory's executor. Factory is declared before Creator, so Factory is
  // destroyed after it.
  Creator.SetExecutor(Factory->GetSqlExecutor());
}

void TableDlgTest::Click(QWidget* w) {
  QTest::mouseClick(w, Qt::LeftButton);
}

void TableDlgTest::ClickCell(QTableWidget* grid, int row, int column) {
  // visualRect gives an invalid rectangle for an index with no visible cell, which the next line
  // reports.
  const QRect r = grid->visualRect(grid->model()->index(row, column));
  ASSERT_TRUE(r.isValid()) << "cell " << row << "," << column << " is not shown";
  // The click goes to the viewport at the cell's centre, as a user's click would, rather than
  // setting the current cell directly.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

void TableDlgTest::TypeCell(QTableWidget* grid, int row, int column, const QString& text) {
  ClickCell(grid, row, column);
  QWidget* editor = OpenCellEditor(grid);
  ASSERT_NE(editor, nullptr) << "no editor opened";
  TypeInto(editor, text);
  // Return commits the editor's text to the cell.
  QTest::keyClick(editor, Qt::Key_Return);
  Settle();
}

void TableDlgTest::Settle() {
  // A user's next action comes after the closed editor is gone.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

void TableDlgTest::ToggleCell(QTableWidget* grid, int row, int column) {
  ClickCell(grid, row, column);
  // Space toggles the check state of the cell that the click made current.
  QTest::keyClick(grid, Qt::Key_Space);
}

void TableDlgTest::TypeInto(QWidget* edit, const QString& text) {
  // Focus is taken first so the select-all shortcut and the keys reach this widget.
  if (!edit->hasFocus())
    QTest::mouseClick(edit, Qt::LeftButton);
  // Ctrl+A selects the old text so the typed text replaces it. Empty text is handled by Delete,
  // because keyClicks with nothing would leave the selection in place.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  if (text.isEmpty())
    QTest::keyClick(edit, Qt::Key_Delete);
  else
    QTest::keyClicks(edit, text);
}

QString TableDlgTest::Cell(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

bool TableDlgTest::IsChecked(QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

void TableDlgTest::ChooseView(const char* action) {
  auto* button = Find<QToolButton>("btnChangeView");
  auto* menu = Find<QMenu>("pmChangeView");
  auto* chosen = Find<QAction>(action);
  // The timer is set before the button click because showing the menu may not return until the
  // menu closes. It then clicks the chosen entry at its centre.
  QTimer::singleShot(50, [&] {
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
  });
  Click(button);
}

QString TableDlgTest::TakeBox() {
  // Only the last box is returned, and all recorded boxes are cleared, so earlier ones are
  // dropped.
  if (Boxes.Shown.isEmpty())
    return QString();
  const QString text = Boxes.Shown.last().Text;
  Boxes.Shown.clear();
  return text;
}
