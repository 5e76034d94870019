/*
 * Runs TPgBackgroundRun against a live server: the work given to Start runs off the calling thread
 * while the Qt event loop keeps turning, and the listed connections belong to the run until
 * Finished. The tests check that results and errors come back through Error, and that Cancel stops
 * a statement quickly and leaves the connection usable. They also check that a cancel the server
 * never answers ends by cutting the run's connections, and that queries and scripts run in the
 * background can be used afterwards. Helpers poll pg_stat_activity through psql to learn when a
 * statement has really begun on the server.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "ByteCountingRelay.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"
#include "UPgScript.h"

namespace {

// Runs the event loop until the run has finished (at most limitMs); the
// time it took.
qint64 WaitFor(TPgBackgroundRun& run, int limitMs = 20000) {
  QElapsedTimer t;
  t.start();
  QEventLoop loop;
  QObject::connect(&run, &TPgBackgroundRun::Finished, &loop, &QEventLoop::quit);
  QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
  // Without this check, a run that had already ended before the connections were made would leave
  // the loop waiting out the full limit.
  if (run.Running())
    loop.exec();
  return t.elapsed();
}

// Waits, with the event loop running, until the server shows the sleep of
// that backend as active; false when it never did.
bool SleepIsActive(int pid, int limitMs = 5000) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < limitMs) {
    // The doubled % signs are passed to LIKE as they stand, where each still matches any run of
    // characters. The state filter counts the backend only while the sleep is executing.
    if (TTestEnv::Psql(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and "
                                      "state = 'active' and query like '%%pg_sleep%%'")
                           .arg(pid)) == "1")
      return true;
    // Events are processed between polls so the run's signals are not held back while this waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return false;
}

// A null pointer gives an empty string, which the tests read as success. Only std::exception types
// are caught, so any other exception escapes.
QString Message(const std::exception_ptr& error) {
  try {
    if (error)
      std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  }
  return QString();
}

} // namespace

TEST(PgBackgroundRun, StatementsRunWhileTheEventLoopGoesOnAndKeepTheirResult) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgBackgroundRun run;
  QVariant value;
  // The lambda captures by reference, so value and c must outlive the run. WaitFor below keeps
  // them alive until it ends.
  run.Start([&] { value = c->SelectValue("select 6 * 7 from pg_sleep(0.6)"); }, {c.get()});
  EXPECT_TRUE(run.Running());
  // The window's thread is free meanwhile: a timer fires many times.
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  // A 20 ms timer over the 0.6 s sleep ticks about 30 times if the loop is free. The check below
  // asks for at least 10.
  tick.start(20);
  // The connection is the run's while it runs: this thread cannot use it.
  try {
    c->ExecSQL("select 1");
    ADD_FAILURE() << "a busy connection must refuse another thread's statement";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The connection is busy: a statement is still running.");
  }
  // Nor can a second run: two threads would share one libpq connection.
  TPgBackgroundRun second;
  try {
    second.Start([&] { c->ExecSQL("select 1"); }, {c.get()});
    ADD_FAILURE() << "a second run must not take over a busy connection";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), TPgBackgroundRun::BusyMessage());
  }
  // The refused Start leaves the second run idle rather than half-started.
  EXPECT_FALSE(second.Running());
  WaitFor(run);
  EXPECT_FALSE(run.Running());
  EXPECT_GE(ticks, 10) << "the event loop stood still while the statement ran";
  EXPECT_EQ(value.toInt(), 42);
  EXPECT_EQ(Message(run.Error()), "");
  // ElapsedMs covers at least the 600 ms of the server-side sleep.
  EXPECT_GE(run.ElapsedMs(), 600);
  EXPECT_EQ(c->SelectValue("select 1").toInt(), 1) << "the connection is free after the run";
}

TEST(PgBackgroundRun, ErrorsOfTheWorkComeBackAsTheyWere) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgBackgroundRun run;
  run.Start([&] { c->ExecSQL("select 1/0"); }, {c.get()});
  WaitFor(run);
  // The server's text reaches the caller unchanged, and a failed statement is not reported as
  // cancelled.
  EXPECT_EQ(Message(run.Error()), "division by zero");
  EXPECT_FALSE(run.Cancelled());
}

TEST(PgBackgroundRun, CancelEndsTheStatementAtOnceAndTheConnectionIsUsable) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const int pid = c->SelectValue("select pg_backend_pid()").toInt();
  TPgBackgroundRun run;
  run.Start([&] { c->ExecSQL("select pg_sleep(30)"); }, {c.get()});
  // Cancel is sent only once the server shows the sleep running, so it hits the statement and not
  // the time before it.
  ASSERT_TRUE(SleepIsActive(pid));
  QElapsedTimer t;
  t.start();
  run.Cancel();
  WaitFor(run);
  // The 30 s sleep must end within one second of Cancel.
  EXPECT_LT(t.elapsed(), 1000) << "cancel to ready";
  EXPECT_TRUE(run.Cancelled());
  EXPECT_EQ(Message(run.Error()), TPgBackgroundRun::CancelMessage());
  try {
    std::rethrow_exception(run.Error());
  } catch (const std::exception& e) {
    // IsCancelError tells a cancel apart from other failures by the exception object alone.
    EXPECT_TRUE(run.IsCancelError(e));
  }
  // No statement remains active on that backend, so the cancel reached the server and did not just
  // stop the client waiting.
  EXPECT_EQ(TTestEnv::Psql(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 "
                                          "and state = 'active'")
                               .arg(pid)),
            "0");
  EXPECT_EQ(c->SelectValue("select 1").toInt(), 1);
}

// A network that died under a statement: the cancel request never reaches
// the server either, and the wait for the end must still end.
TEST(PgBackgroundRun, ACancelTheServerNeverAnswersEndsTheWaitByCuttingTheConnection) {
  SV_REQUIRE_PG();
  TByteCountingRelay relay(TTestEnv::PgPort());
  TPgConnection c;
  OpenAtLoopbackPort(c, relay.Port());
  const int pid = c.SelectValue("select pg_backend_pid()").toInt();
  auto other = OpenTestConnection();
  const int saved = TPgBackgroundRun::CancelGraceMs();
  // The grace period is shortened to 500 ms so the cut comes quickly. The setting is class-wide,
  // so the saved value is restored at the end.
  TPgBackgroundRun::SetCancelGraceMs(500);
  {
    TPgBackgroundRun run;
    // Both connections are reserved, though only c runs through the frozen relay. The checks below
    // show that the cut ends every connection the run holds.
    run.Start(
        [&] {
          other->ExecSQL("select 1");
          c.ExecSQL("select pg_sleep(20)");
        },
        {&c, other.get()});
    ASSERT_TRUE(SleepIsActive(pid));
    relay.SetFrozen(true);
    // This returns only after the run has ended. With no answer to the cancel, the run ends once
    // its connections are cut after the grace period.
    run.CancelAndWait();
    EXPECT_FALSE(run.Running());
    EXPECT_TRUE(run.ConnectionsCut());
    const QString error = Message(run.Error());
    EXPECT_FALSE(error.isEmpty());
    // The statement never saw the cancel, so its error is the lost connection's.
    EXPECT_NE(error, TPgBackgroundRun::CancelMessage()) << "it lost its connection instead";
    EXPECT_ANY_THROW(c.ExecSQL("select 1"));
    // Cut with the run: the other connection, on a live network, too.
    EXPECT_ANY_THROW(other->ExecSQL("select 1"));

    // A server that answers is cancelled as ever, and nothing is cut.
    auto live = OpenTestConnection();
    const int livePid = live->SelectValue("select pg_backend_pid()").toInt();
    // The same run object starts again after a cut, here on a fresh connection.
    run.Start([&] { live->ExecSQL("select pg_sleep(20)"); }, {live.get()});
    ASSERT_TRUE(SleepIsActive(livePid));
    run.CancelAndWait();
    EXPECT_FALSE(run.ConnectionsCut());
    EXPECT_EQ(Message(run.Error()), TPgBackgroundRun::CancelMessage());
    EXPECT_EQ(live->SelectValue("select 1").toInt(), 1);
  }
  TPgBackgroundRun::SetCancelGraceMs(saved);
  // The backend behind the frozen relay may still be sleeping, so it is terminated by pid rather
  // than left to run out its 20 s.
  TTestEnv::Psql(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
}

TEST(PgBackgroundRun, ACancelledRunStartsNothingNewButEndsWhatItBegan) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const QString schema = FreshSchema(*c, "bg_gate");
  c->ExecSQL("create table bg_gate.t (n int)");
  const int pid = c->SelectValue("select pg_backend_pid()").toInt();
  TPgBackgroundRun run;
  QString refused;
  run.Start(
      [&] {
        // The work opens a transaction and swallows the cancel error, so everything after it runs
        // inside a cancelled run.
        c->ExecSimple("begin");
        try {
          c->ExecSQL("select pg_sleep(30)");
        } catch (const EPgError&) {
          // The work goes on as careless code would.
        }
        try {
          // The cancelled run refuses this new statement with the cancel message, and refused
          // records it.
          c->ExecSQL("insert into bg_gate.t values (1)");
        } catch (const EPgError& e) {
          refused = e.Message();
        }
        // The rollback is still let through, so the work can end the transaction it began.
        c->ExecSimple("rollback");
      },
      {c.get()});
  ASSERT_TRUE(SleepIsActive(pid));
  run.Cancel();
  WaitFor(run);
  EXPECT_EQ(refused, TPgBackgroundRun::CancelMessage());
  EXPECT_EQ(Message(run.Error()), "") << "the rollback ran";
  // Idle means the transaction ended, not left open or in a failed state.
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(TTestEnv::Psql("select count(*) from bg_gate.t"), "0");
}

TEST(PgBackgroundRun, ACancelledScriptStatementLeavesTheUsersTransactionOpen) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "bg_tx");
  c->ExecSQL("create table bg_tx.t (n int)");
  const int pid = c->SelectValue("select pg_backend_pid()").toInt();
  c->ExecSimple("begin");
  c->ExecSQL("insert into bg_tx.t values (1)");
  TPgScript script(c.get());
  // With this flag set, the cancelled statement does not roll back the transaction the user opened
  // before the script.
  script.KeepTransactionOnCancel = true;
  script.SetSQL("insert into bg_tx.t values (2); insert into bg_tx.t select 3 from pg_sleep(30); "
                "insert into bg_tx.t values (4)");
  TPgBackgroundRun run;
  run.Start([&] { script.Execute(); }, {c.get()});
  ASSERT_TRUE(SleepIsActive(pid));
  run.Cancel();
  WaitFor(run);
  EXPECT_EQ(Message(run.Error()), TPgBackgroundRun::CancelMessage());
  // Open and usable: what ran before the cancelled statement is there.
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_INTRANS);
  // 1 was inserted before the script and 2 by its first statement. 3 was cancelled and 4 never
  // ran.
  EXPECT_EQ(c->SelectValue("select string_agg(n::text, ',' order by n) from bg_tx.t").toString(),
            "1,2");
  EXPECT_EQ(TTestEnv::Psql("select count(*) from bg_tx.t"), "0") << "nothing committed yet";
  c->ExecSimple("commit");
  EXPECT_EQ(TTestEnv::Psql("select string_agg(n::text, ',' order by n) from bg_tx.t"), "1,2");

  // A failure that is not a cancel still ends the transaction, as before.
  c->ExecSimple("begin");
  // The flag spares only cancels: the division by zero still ends the user's transaction and takes
  // 5 with it.
  script.SetSQL("insert into bg_tx.t values (5); select 1/0");
  run.Start([&] { script.Execute(); }, {c.get()});
  WaitFor(run);
  EXPECT_EQ(Message(run.Error()), "division by zero");
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(TTestEnv::Psql("select count(*) from bg_tx.t where n = 5"), "0");
}

TEST(PgBackgroundRun, AQueryOpenedInTheBackgroundIsTakenOverWithItsRows) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery shown(c.get());
  int opened = 0;
  shown.AfterOpen = [&](TPgQuery&) { ++opened; };
  TPgQuery background(c.get());
  // With 15 rows per fetch, the background Open reads only the first batch of the 40.
  background.SetFetchAll(false);
  background.SetFetchRows(15);
  background.SetSQL("select g as n, repeat('x', g) as s from generate_series(1, 40) g");
  TPgBackgroundRun run;
  run.Start([&] { background.Open(); }, {c.get()});
  WaitFor(run);
  ASSERT_EQ(Message(run.Error()), "");
  // Opening the other query object does not fire shown's AfterOpen.
  EXPECT_EQ(opened, 0);
  // TakeOver moves the open result with its rows and cursor into shown and closes background.
  // Shown's AfterOpen fires then, once.
  shown.TakeOver(background);
  EXPECT_FALSE(background.Active());
  ASSERT_TRUE(shown.Active());
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(shown.SQL(), background.SQL());
  EXPECT_EQ(shown.RecordCount(), 15);
  shown.Last();
  // Last reads the remaining 25 rows through the cursor that was taken over.
  EXPECT_EQ(shown.RecordCount(), 40) << "the cursor reads on from the taken-over rows";
  EXPECT_EQ(shown.FieldByName("s")->AsString(), QString(40, u'x'));
}

TEST(PgBackgroundRun, CancelReachesTheConnectionABrowsingQueryOpens) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery background(c.get());
  background.SetFetchAll(false);
  background.SetSQL("select pg_sleep(30)");
  TPgBackgroundRun run;
  run.Start([&] { background.Open(); }, {c.get()});
  QElapsedTimer t;
  t.start();
  // A browsing query runs its statement as fetches from a cursor, so the wait looks for an active
  // fetch rather than the select itself.
  while (TTestEnv::Psql("select count(*) from pg_stat_activity where state = 'active' and query "
                        "like 'fetch%'") != "1" &&
         t.elapsed() < 5000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  t.restart();
  run.Cancel();
  WaitFor(run);
  // The elapsed time here counts only from Cancel to the end of the run.
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(Message(run.Error()), TPgBackgroundRun::CancelMessage());
}
