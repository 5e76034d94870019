#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <libpq-fe.h>

#include "MainWindowFixture.h"
#include "UDataSetGridModel.h"
#include "UPgConnection.h"
#include "UQsci.h"
#include "USqlForm.h"

namespace {

// Statements run off the window's thread: the window and the frame go on
// while the server works, and Stop, Esc, closing and logging off end them.
class StatementRunTest : public MainWindowTest {
protected:
  TSqlForm* NewQueryWindow() {
    TSqlForm* f = OpenQueryWindow();
    if (f) {
      Form->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    return f;
  }

  // Types the statement over the editor's text and presses F8, as a user.
  void TypeAndRun(TSqlForm* f, const QString& sql) {
    // A menu that closed may have taken the frame's activation along.
    if (!Form->isActiveWindow()) {
      QApplication::setActiveWindow(Form.get());
      EXPECT_TRUE(QTest::qWaitFor([&] { return Form->isActiveWindow(); }));
    }
    auto* editor = In<QsciScintilla>(f, "edtSql");
    editor->setFocus();
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, sql);
    QTest::keyClick(editor, Qt::Key_F8);
  }

  static QStringList MessageLines(TSqlForm* f) { return f->MessageText().trimmed().split('\n'); }

  // Statements the server is working on in the test's database, apart
  // from the one asking.
  QString ActiveStatements() const {
    return Psql("select count(*) from pg_stat_activity where datname = current_database() and "
                "state = 'active' and pid <> pg_backend_pid()");
  }

  // Waits with the event loop running until the server works on one.
  bool ServerIsWorking() const {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
      if (ActiveStatements() != "0")
        return true;
      QTest::qWait(20);
    }
    return false;
  }

  // Runs the event loop for ms, and returns the longest time it stood
  // still in between (a timer asks every 10 ms).
  static qint64 LongestStall(int ms) {
    QElapsedTimer clock, gap;
    clock.start();
    gap.start();
    qint64 longest = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { longest = qMax(longest, gap.restart()); });
    probe.start(10);
    while (clock.elapsed() < ms)
      QTest::qWait(5);
    return longest;
  }
};

} // namespace

TEST_F(StatementRunTest, ASleepingStatementLeavesTheWindowWorkingAndEscCancelsIt) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  TypeAndRun(f, "select pg_sleep(30)");
  ASSERT_TRUE(f->Running());
  ASSERT_TRUE(ServerIsWorking());

  // While it runs: the clock moves, the text and the run command wait,
  // Stop is offered, and the event loop never stands still.
  auto* status = In<QLabel>(f, "SqlStatusPanel");
  EXPECT_LT(LongestStall(1200), 100);
  EXPECT_TRUE(status->text().startsWith("Running 00:00:0")) << qPrintable(status->text());
  EXPECT_NE(status->text(), "Running 00:00:00") << "the clock moves";
  EXPECT_TRUE(In<QsciScintilla>(f, "edtSql")->isReadOnly());
  EXPECT_FALSE(In<QAction>(f, "actRunSql")->isEnabled());
  EXPECT_FALSE(In<QAction>(f, "actClear")->isEnabled());
  EXPECT_TRUE(In<QAction>(f, "actStop")->isEnabled());
  EXPECT_TRUE(In<QToolButton>(f, "tbStop")->isVisible());

  // The frame's menus open with a click.
  QMenuBar* bar = Form->menuBar();
  QMenu* help = Find<QMenu>("Help1");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help->menuAction()).center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return help->isVisible(); }, 100));
  QTest::keyClick(help, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !help->isVisible(); }, 1000));
  EXPECT_TRUE(f->Running()) << "Esc closed the menu, not the statement";

  // Esc in the editor cancels: the server's statement is gone within a
  // second, the message pane says why, and the window is ready again.
  auto* editor = In<QsciScintilla>(f, "edtSql");
  editor->setFocus();
  QElapsedTimer t;
  t.start();
  QTest::keyClick(editor, Qt::Key_Escape);
  WaitForStatement(f);
  EXPECT_LT(t.elapsed(), 1000) << "cancel to ready";
  EXPECT_EQ(ActiveStatements(), "0");
  EXPECT_FALSE(f->GridShown());
  EXPECT_EQ(f->MessageText().trimmed(), "Cancelled by the user.");
  EXPECT_FALSE(f->MessageIsError());
  EXPECT_FALSE(In<QsciScintilla>(f, "edtSql")->isReadOnly());
  EXPECT_FALSE(In<QAction>(f, "actStop")->isEnabled());
  EXPECT_EQ(status->text(), "");

  TypeAndRun(f, "select 7 as seven");
  WaitForStatement(f);
  ASSERT_TRUE(f->GridShown()) << qPrintable(f->MessageText());
  EXPECT_EQ(f->GridModel->index(0, 0).data().toString(), "7");
}

TEST_F(StatementRunTest, StopEndsAScriptAndWhatRanBeforeStays) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  TypeAndRun(f, "update counters set n = 1 where id <= 2; "
                "update counters set n = 2 from pg_sleep(30) where id = 3; "
                "update counters set n = 3 where id = 4");
  ASSERT_TRUE(ServerIsWorking());
  QTest::mouseClick(In<QToolButton>(f, "tbStop"), Qt::LeftButton);
  WaitForStatement(f);
  const QStringList lines = MessageLines(f);
  EXPECT_EQ(lines.mid(0, 2), QStringList({"2 Affected", "Cancelled by the user."}))
      << qPrintable(f->MessageText());
  EXPECT_TRUE(lines.value(2).endsWith(" seconds.")) << "the time it ran, as after every script";
  EXPECT_EQ(Psql("select string_agg(n::text, ',' order by id) from counters"), "1,1,0,0,0");
  EXPECT_EQ(ActiveStatements(), "0");
}

TEST_F(StatementRunTest, ATransactionTheUserBeganStaysOpenAfterACancel) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  Run(f, "begin; update counters set n = 5 where id = 1");
  TypeAndRun(f, "update counters set n = 6 from pg_sleep(30) where id = 2");
  ASSERT_TRUE(ServerIsWorking());
  In<QAction>(f, "actStop")->trigger();
  WaitForStatement(f);
  EXPECT_EQ(MessageLines(f).value(0), "Cancelled by the user.");
  TPgConnection* c = Factory->GetConnection();
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_INTRANS);
  Run(f, "update counters set n = 7 where id = 3; commit");
  EXPECT_FALSE(f->MessageIsError()) << qPrintable(f->MessageText());
  EXPECT_EQ(Psql("select string_agg(n::text, ',' order by id) from counters"), "5,0,7,0,0");
}

TEST_F(StatementRunTest, AnotherWindowWaitsForTheSharedConnection) {
  TSqlForm* first = NewQueryWindow();
  ASSERT_NE(first, nullptr);
  Action("actNewSql")->trigger();
  Settle();
  TSqlForm* second = QueryWindows().value(1);
  ASSERT_NE(second, nullptr);
  TypeAndRun(first, "select pg_sleep(30)");
  ASSERT_TRUE(ServerIsWorking());

  // Both windows use the logon's one connection: the second waits for the
  // first, which runs on untouched, and Stop there gives the wait up.
  TypeAndRun(second, "update counters set n = 4 where id = 1");
  QTest::qWait(300);
  EXPECT_TRUE(second->Running());
  EXPECT_TRUE(In<QLabel>(second, "SqlStatusPanel")->text().startsWith("Waiting for the connection"))
      << qPrintable(In<QLabel>(second, "SqlStatusPanel")->text());
  EXPECT_TRUE(first->Running());
  EXPECT_EQ(ActiveStatements(), "1");
  In<QAction>(second, "actStop")->trigger();
  EXPECT_FALSE(second->Running());
  EXPECT_EQ(MessageLines(second).value(0), "Cancelled by the user.");
  EXPECT_TRUE(first->Running());

  // Started again, it runs once the first statement is cancelled.
  TypeAndRun(second, "update counters set n = 4 where id = 1");
  QTest::qWait(100);
  EXPECT_TRUE(second->Running());
  In<QAction>(first, "actStop")->trigger();
  WaitForStatement(first);
  WaitForStatement(second);
  EXPECT_EQ(MessageLines(first).value(0), "Cancelled by the user.");
  EXPECT_FALSE(second->MessageIsError()) << qPrintable(second->MessageText());
  EXPECT_EQ(Psql("select n from counters where id = 1"), "4");
  EXPECT_TRUE(Boxes.Texts().isEmpty()) << qPrintable(Boxes.Texts().join('\n'));
}

TEST_F(StatementRunTest, ViewDataWaitsForTheSharedConnectionToo) {
  TSqlForm* first = NewQueryWindow();
  ASSERT_NE(first, nullptr);
  TypeAndRun(first, "select pg_sleep(30)");
  ASSERT_TRUE(ServerIsWorking());

  // The table's key is looked up on the logon's connection as well: the
  // new window waits for it instead of failing or dropping the order.
  SelectNode("Tables", "docs");
  Action("ViewDataItem")->trigger();
  TSqlForm* docs = QueryWindows().value(1);
  ASSERT_NE(docs, nullptr);
  QTest::qWait(200);
  EXPECT_TRUE(docs->Running());
  EXPECT_TRUE(In<QLabel>(docs, "SqlStatusPanel")->text().startsWith("Waiting for the connection"))
      << qPrintable(In<QLabel>(docs, "SqlStatusPanel")->text());
  In<QAction>(first, "actStop")->trigger();
  Settle();
  EXPECT_EQ(docs->Sql(), "select * from \"public\".\"docs\" order by id");
  EXPECT_TRUE(docs->GridShown());
  EXPECT_EQ(docs->GridModel->rowCount(), 3);
  EXPECT_TRUE(Boxes.Texts().isEmpty()) << qPrintable(Boxes.Texts().join('\n'));

  // Stop while it waits: nothing runs, and the window says so.
  TypeAndRun(first, "select pg_sleep(30)");
  ASSERT_TRUE(ServerIsWorking());
  SelectNode("Tables", "counters");
  Action("ViewDataItem")->trigger();
  TSqlForm* counters = QueryWindows().value(2);
  ASSERT_NE(counters, nullptr);
  In<QAction>(counters, "actStop")->trigger();
  EXPECT_FALSE(counters->Running());
  EXPECT_EQ(MessageLines(counters).value(0), "Cancelled by the user.");
  EXPECT_EQ(counters->Sql(), "select * from \"public\".\"counters\"");
  In<QAction>(first, "actStop")->trigger();
  Settle();
}

TEST_F(StatementRunTest, ClosingTheWindowAsksThenCancels) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  QPointer<TSqlForm> form(f);
  TypeAndRun(f, "select pg_sleep(30)");
  ASSERT_TRUE(ServerIsWorking());
  auto* window = qobject_cast<QMdiSubWindow*>(f->parentWidget());
  ASSERT_NE(window, nullptr);

  // The typed text is asked about first; No to the statement's question:
  // it runs on and the window stays.
  Boxes.Answers = {TMsgResult::Discard, TMsgResult::No};
  window->close();
  QTest::qWait(100);
  ASSERT_FALSE(form.isNull());
  ASSERT_EQ(Boxes.Texts().size(), 2);
  EXPECT_EQ(Boxes.Texts().value(1),
            "A statement is still running in \"Query - select pg_sleep(30)\". Cancel it?");
  EXPECT_TRUE(f->Running());
  EXPECT_EQ(ActiveStatements(), "1");

  // Yes: cancelled, then closed.
  Boxes.Answers = {TMsgResult::Discard, TMsgResult::Yes};
  QElapsedTimer t;
  t.start();
  window->close();
  Settle();
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_TRUE(form.isNull());
  EXPECT_EQ(ActiveStatements(), "0");
  EXPECT_EQ(Factory->GetConnection()->SelectValue("select 1").toInt(), 1);
}

TEST_F(StatementRunTest, LoggingOffAsksThenCancels) {
  TSqlForm* f = NewQueryWindow();
  ASSERT_NE(f, nullptr);
  TypeAndRun(f, "update counters set n = 9 from pg_sleep(30)");
  ASSERT_TRUE(ServerIsWorking());
  Boxes.Answers = {TMsgResult::Discard, TMsgResult::No};
  Action("actLogoff")->trigger();
  EXPECT_TRUE(Factory->GetConnection()->IsOpen()) << "No keeps the logon";
  EXPECT_TRUE(f->Running());

  Boxes.Answers = {TMsgResult::Discard, TMsgResult::Yes};
  Action("actLogoff")->trigger();
  Settle();
  EXPECT_FALSE(Factory->GetConnection()->IsOpen());
  EXPECT_TRUE(QueryWindows().isEmpty());
  EXPECT_EQ(ActiveStatements(), "0");
  EXPECT_EQ(Psql("select count(*) from counters where n = 9"), "0");
}
