#include <QHeaderView>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTableView>
#include <QTest>

#include "MainWindowFixture.h"
#include "UPgConnection.h"
#include "USqlForm.h"

namespace {

class LayoutTest : public MainWindowTest {
protected:
  // The frame of the next run: a new one, shown and logged on.
  void NextRun() {
    Form->close();
    Settle();
    Form.reset();
    Factory->GetConnection()->Close();
    Form = std::make_unique<TMainForm>(Factory.get());
    Form->OnLogon = [this] { return LogonFromParams(); };
    LogOn();
  }
  TSqlForm* OpenDocs() {
    SelectNode("Tables", "docs");
    Action("actEditData")->trigger();
    Settle();
    return ActiveQueryWindow();
  }
  // Drags the right edge of a column's header by dx, as a user widens it.
  static void DragColumnEdge(QTableView* grid, int column, int dx) {
    QHeaderView* header = grid->horizontalHeader();
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;
    const QPoint from(edge, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(header->viewport(), from + QPoint(dx / 2, 0));
    QTest::mouseMove(header->viewport(), from + QPoint(dx, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, from + QPoint(dx, 0));
  }
};

} // namespace

// The frame opens where, and as large as, it was left, maximised when it was
// maximised, with the tree as wide as it was.
TEST_F(LayoutTest, TheFrameOpensAsItWasLeft) {
  Form->setGeometry(30, 40, 700, 500);
  LogOn();
  Form->setGeometry(30, 40, 700, 500);
  Find<QSplitter>("Splitter1")->setSizes({300, 400});
  Settle();
  const QRect left = Form->geometry();
  NextRun();
  EXPECT_EQ(Form->geometry(), left);
  EXPECT_EQ(Find<QSplitter>("Splitter1")->sizes().value(0), 300);
  EXPECT_FALSE(Form->isMaximized());
  Form->showMaximized();
  Settle();
  NextRun();
  EXPECT_TRUE(Form->isMaximized());
}

// Columns a user widened keep their widths in the next window and the next
// run for the same columns; another result sizes its own.
TEST_F(LayoutTest, ColumnWidthsAndTheQuerySplitterAreKept) {
  LogOn();
  TSqlForm* f = OpenDocs();
  ASSERT_NE(f, nullptr);
  auto* grid = In<QTableView>(f, "grdData");
  const int before = grid->columnWidth(1);
  DragColumnEdge(grid, 1, 60);
  const int widened = grid->columnWidth(1);
  EXPECT_GE(widened, before + 40) << "the drag widened the column";
  In<QSplitter>(f, "Splitter1")->setSizes({220, 300});
  f->parentWidget()->close();
  Settle();

  f = OpenDocs();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(In<QTableView>(f, "grdData")->columnWidth(1), widened);
  EXPECT_EQ(In<QSplitter>(f, "Splitter1")->sizes().value(0), 220);
  // Other columns: sized by their contents as before.
  Run(f, "select id, name as other from docs");
  EXPECT_LT(In<QTableView>(f, "grdData")->columnWidth(1), widened);

  NextRun();
  f = OpenDocs();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(In<QTableView>(f, "grdData")->columnWidth(1), widened) << "and in the next run";
}
