// The window while the server works: a query window runs its statements off
// the window's thread. Measures, on the real query window (offscreen):
//  1. how late the event loop handles a timer and a key press while a 10 s
//     statement runs (target: 100 ms), against the window of before, which
//     ran the statement on its own thread;
//  2. cancel to ready: Stop pressed during a long statement until the window
//     takes the next one (target: 1 s), on loopback and through a relay that
//     delays each direction by 10 ms;
//  3. a 10,000-row result, read as before on the window's thread and as the
//     window reads it now (target: now / before <= 1.1);
//  4. the grid: scrolling page by page through 10,000 rows with a bytea, a
//     text and a large-object column, the longest the event loop stood still
//     per page (target: a frame, 16.7 ms).
//
//   bench_async [runs [part ...]]     parts 1 to 4; all when none is named
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "../common/DelayRelay.h"
#include "UDataSetGridModel.h"
#include "UException.h"
#include "UPgBackgroundRun.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "UPgScript.h"
#include "UPostgresDBClassInit.h"
#include "UQsci.h"
#include "USqlForm.h"

namespace {

constexpr int Rows = 10000;
constexpr double Frame = 1000.0 / 60;

std::unique_ptr<TPgConnection> Connect(int port = 0) {
  auto c = std::make_unique<TPgConnection>();
  c->SetServer(port ? QStringLiteral("127.0.0.1") : qEnvironmentVariable("PGHOST", "127.0.0.1"));
  c->SetPort(port ? port : qEnvironmentVariable("PGPORT", "5432").toInt());
  c->SetUsername(qEnvironmentVariable("PGUSER", "postgres"));
  c->SetPassword(qEnvironmentVariable("PGPASSWORD"));
  c->SetDatabase(qEnvironmentVariable("PGDATABASE", "postgres"));
  c->SetUseUnicode(true);
  c->Open();
  return c;
}

// The machine's load: other work on its cores makes every wait longer.
QString LoadAverage() {
  QFile f(QStringLiteral("/proc/loadavg"));
  return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(u' ', 0, 2)
                                     : QStringLiteral("unknown");
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Watches the event loop: a timer asks every 5 ms, and a key press posted
// every 50 ms to the editor is timed until the editor has it.
class TLatencyProbe : public QObject {
public:
  explicit TLatencyProbe(QWidget* keyTarget) : FTarget(keyTarget) {
    FTarget->installEventFilter(this);
    QObject::connect(&FTick, &QTimer::timeout, [this] {
      LongestGap = std::max(LongestGap, FGap.restart());
      if (FSince.isValid() || FKeyClock.elapsed() < 50)
        return;
      FKeyClock.restart();
      FSince.start();
      QCoreApplication::postEvent(FTarget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, {}));
    });
    FGap.start();
    FKeyClock.start();
    FTick.start(5);
  }
  ~TLatencyProbe() override { FTarget->removeEventFilter(this); }

  qint64 LongestGap = 0;
  qint64 LongestKey = 0;
  int Keys = 0;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && FSince.isValid()) {
      LongestKey = std::max(LongestKey, FSince.elapsed());
      ++Keys;
      FSince.invalidate();
    }
    return false;
  }

private:
  QWidget* FTarget;
  QTimer FTick;
  QElapsedTimer FGap, FSince, FKeyClock;
};

void WaitIdle(TSqlForm& form, int limitMs = 120000) {
  QElapsedTimer t;
  t.start();
  while (form.Running() && t.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void Run(TSqlForm& form, const QString& sql) {
  form.SetSql(sql);
  form.actRunSqlExecute();
}

QWidget* Editor(TSqlForm& form) {
  return form.findChild<QsciScintilla*>(QStringLiteral("edtSql"));
}

// 1. The event loop during a 10 s statement.
void Latency(TPgConnection& conn) {
  TSqlForm form(&conn);
  form.resize(900, 600);
  form.show();
  QElapsedTimer t;
  t.start();
  TLatencyProbe probe(Editor(form));
  Run(form, QStringLiteral("select pg_sleep(10)"));
  WaitIdle(form);
  const qint64 took = t.elapsed();
  const qint64 gap = probe.LongestGap, key = probe.LongestKey;
  const int keys = probe.Keys;
  // Before: the statement ran on the window's thread. A 2 s statement shows
  // it well enough.
  QElapsedTimer before;
  qint64 stood = 0;
  {
    TLatencyProbe old(Editor(form));
    QCoreApplication::processEvents();
    TPgQuery q(&conn);
    q.SetFetchAll(false);
    q.SetSQL(QStringLiteral("select pg_sleep(2)"));
    before.start();
    q.Open();
    QCoreApplication::processEvents();
    stood = std::max(old.LongestGap, before.elapsed());
  }
  std::printf("\n1. the event loop during a 10 s statement (%lld ms)\n",
              static_cast<long long>(took));
  std::printf("   longest the loop stood still: %lld ms; key presses handled: %d, the latest after "
              "%lld ms\n",
              static_cast<long long>(gap), keys, static_cast<long long>(key));
  std::printf("   before (statement on the window's thread, 2 s): stood still %lld ms\n",
              static_cast<long long>(stood));
  std::printf("   target: a key press within 100 ms: %s\n",
              keys > 0 && key < 100 && gap < 100 ? "met" : "MISSED");
}

// 2. Stop to ready, for a select (read through a cursor on a connection of
// its own) and for another statement (on the shared connection).
std::vector<double> CancelTimes(TPgConnection& conn, const QString& sql, int runs) {
  std::vector<double> times;
  TSqlForm form(&conn);
  form.show();
  for (int i = 0; i < runs; ++i) {
    Run(form, sql);
    QElapsedTimer warm;
    warm.start();
    while (warm.elapsed() < 1000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QElapsedTimer t;
    t.start();
    form.findChild<QAction*>(QStringLiteral("actStop"))->trigger();
    WaitIdle(form);
    times.push_back(double(t.elapsed()));
    if (!form.MessageText().contains(QLatin1String("Cancelled by the user.")))
      std::fprintf(stderr, "a run was not cancelled: %s\n", qPrintable(form.MessageText()));
  }
  return times;
}

void Cancel(int runs) {
  std::printf("\n2. cancel to ready (ms, median / worst of %d)\n", runs);
  const int port = qEnvironmentVariable("PGPORT", "5432").toInt();
  bench::TDelayRelay relay(port, 10);
  bool met = true;
  for (const auto& [route, via] :
       {std::pair{"loopback", 0}, std::pair{"10 ms relay", relay.Port()}}) {
    auto conn = Connect(via);
    for (const auto& [what, sql] :
         {std::pair{"select", QStringLiteral("select pg_sleep(60)")},
          std::pair{"script", QStringLiteral("do $$ begin perform pg_sleep(60); end $$")}}) {
      const std::vector<double> t = CancelTimes(*conn, sql, runs);
      const double worst = *std::max_element(t.begin(), t.end());
      met = met && worst < 1000;
      std::printf("   %-12s %-7s %8.0f / %.0f\n", route, what, Median(t), worst);
    }
  }
  std::printf("   target: under 1000 ms: %s\n", met ? "met" : "MISSED");
}

// Runs work off the window's thread as the window does, the event loop
// waiting meanwhile; one run object (one worker thread) for all, as a
// window keeps one.
void InBackground(TPgConnection& conn, const std::function<void()>& work) {
  static TPgBackgroundRun run;
  QEventLoop loop;
  QObject::connect(&run, &TPgBackgroundRun::Finished, &loop, &QEventLoop::quit);
  run.Start(work, {&conn});
  loop.exec();
  if (run.Error())
    std::rethrow_exception(run.Error());
}

// 3. A 10,000-row result: read on the window's thread, as before, and off
// it, as the window reads it now (a background run whose rows the shown
// dataset takes over). What the window then does with the rows (the grid,
// its columns) is the same either way; its whole time is shown as well.
void Result(TPgConnection& conn, int runs) {
  conn.ExecSQL(QStringLiteral("create table if not exists sv_bench_rows as select i as id, "
                              "'row ' || i as name, i * 1.5 as amount, now() as at from "
                              "generate_series(1, %1) i")
                   .arg(Rows));
  const QString select = QStringLiteral("select * from sv_bench_rows");
  const QString other = QStringLiteral("table sv_bench_rows");
  const auto browsing = [&](TPgQuery& q) {
    q.SetFetchAll(false);
    q.SetFetchRows(15);
    q.SetSQL(select);
  };
  TSqlForm form(&conn);
  form.resize(900, 600);
  form.show();
  std::vector<double> oldSelect, newSelect, oldScript, newScript, winSelect, winScript;
  const auto ms = [](const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; };
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer t;
    t.start();
    {
      TPgQuery q(&conn);
      browsing(q);
      q.Open();
      q.Last();
      oldSelect.push_back(ms(t));
    }
    t.restart();
    {
      TPgQuery shown(&conn), opened(&conn);
      browsing(opened);
      InBackground(conn, [&] { opened.Open(); });
      shown.TakeOver(opened);
      shown.Last();
      newSelect.push_back(ms(t));
    }
    t.restart();
    {
      TPgQuery rows(&conn);
      TPgScript script(&conn);
      script.SetDataSet(&rows);
      script.SetSQL(other);
      script.Execute();
      oldScript.push_back(ms(t));
    }
    t.restart();
    {
      TPgQuery shown(&conn), rows(&conn);
      TPgScript script(&conn);
      script.SetDataSet(&rows);
      script.SetSQL(other);
      script.KeepTransactionOnCancel = true;
      InBackground(conn, [&] { script.Execute(); });
      shown.TakeOver(rows);
      newScript.push_back(ms(t));
    }
    t.restart();
    Run(form, select);
    WaitIdle(form);
    form.DataSetSql->Last();
    winSelect.push_back(ms(t));
    t.restart();
    Run(form, other);
    WaitIdle(form);
    winScript.push_back(ms(t));
    if (form.DataSetSql->RecordCount() != Rows)
      std::fprintf(stderr, "the window holds %lld rows\n",
                   static_cast<long long>(form.DataSetSql->RecordCount()));
  }
  std::printf("\n3. a %d-row result (ms, median of %d)\n", Rows, runs);
  bool met = true;
  for (const auto& [what, before, now, window] :
       {std::tuple{"select, every row fetched", oldSelect, newSelect, winSelect},
        std::tuple{"other statement returning rows", oldScript, newScript, winScript}}) {
    const double ratio = Median(now) / std::max(0.001, Median(before));
    met = met && ratio <= 1.1;
    std::printf("   %-31s before %7.1f   now %7.1f   now / before %.2f   (fastest: %.1f, %.1f; "
                "in the window, grid arranged: %.1f)\n",
                what, Median(before), Median(now), ratio,
                *std::min_element(before.begin(), before.end()),
                *std::min_element(now.begin(), now.end()), Median(window));
  }
  // What the trip to the other thread and back costs by itself.
  std::vector<double> empty;
  for (int i = 0; i < 50; ++i) {
    QElapsedTimer t;
    t.start();
    InBackground(conn, [] {});
    empty.push_back(ms(t));
  }
  std::printf("   a run that does nothing: median %.3f ms, worst %.3f ms\n", Median(empty),
              *std::max_element(empty.begin(), empty.end()));
  std::printf("   target: now / before <= 1.1: %s\n", met ? "met" : "MISSED");
}

struct TGridTimes {
  std::vector<double> Pages;   // a PageDown with its repaint
  std::vector<double> Fetches; // the next rows, as the grid asks for them
  std::vector<double> Sizes;   // the large-object sizes of those rows
  int Rows = 0;
};

double Worst(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

double Percentile99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

// Pages through the query's rows in the grid with PageDown, then reads the
// rows again in a second window the way the grid does, timing what waits
// for the server.
TGridTimes ScrollTimes(TPgConnection& conn, const QString& sql) {
  TGridTimes r;
  const auto ms = [](const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; };
  {
    TSqlForm form(&conn);
    form.resize(1000, 700);
    form.show();
    Run(form, sql);
    WaitIdle(form);
    auto* grid = form.findChild<QTableView*>(QStringLiteral("grdData"));
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 0));
    QCoreApplication::processEvents();
    while (r.Pages.size() < 5000) {
      const int before = grid->currentIndex().row();
      QElapsedTimer t;
      t.start();
      // The key as the window system delivers it: through the event loop.
      QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyPress, Qt::Key_PageDown, {}));
      QCoreApplication::postEvent(grid, new QKeyEvent(QEvent::KeyRelease, Qt::Key_PageDown, {}));
      QCoreApplication::processEvents();
      grid->viewport()->repaint();
      r.Pages.push_back(ms(t));
      if (grid->currentIndex().row() == before && !grid->model()->canFetchMore(QModelIndex()))
        break;
    }
    r.Rows = grid->model()->rowCount();
  }
  TSqlForm form(&conn);
  form.show();
  Run(form, sql);
  WaitIdle(form);
  TDataSetGridModel* model = form.GridModel;
  std::vector<int> objects;
  for (int c = 0; c < model->columnCount(); ++c)
    if (form.DataSetSql->IsLargeObjectColumn(c))
      objects.push_back(c);
  int from = 0;
  while (model->canFetchMore(QModelIndex())) {
    QElapsedTimer t;
    t.start();
    model->fetchMore(QModelIndex());
    r.Fetches.push_back(ms(t));
    if (!objects.empty()) {
      t.restart();
      for (int row = from; row < model->rowCount(); ++row)
        for (int c : objects)
          model->LobSize(row, c);
      r.Sizes.push_back(ms(t));
    }
    from = model->rowCount();
  }
  return r;
}

// 4. Scrolling the grid of a table with large values, page by page: the
// rows come as the grid asks, with the values' lengths and the starts of
// the texts; the large objects' sizes are read for the rows shown. The
// target is for what waits for the server; a page's time with its
// painting is shown beside it, with plain columns as the baseline.
void Grid(TPgConnection& conn) {
  const QVariant have = [&] {
    try {
      return conn.SelectValue(QStringLiteral("select count(*) from sv_bench_grid"));
    } catch (const Exception&) {
      return QVariant();
    }
  }();
  if (have.toInt() != Rows) {
    conn.ExecSQL(QStringLiteral("drop table if exists sv_bench_grid"));
    conn.ExecSQL(
        QStringLiteral("create table sv_bench_grid as select i as id, 'document ' || i as name, "
                       "decode(repeat(lpad(to_hex(i), 8, '0'), 1024), 'hex') as body, "
                       "repeat('text ' || i || E'\\n', 200) as note, "
                       "lo_from_bytea(0, decode(lpad(to_hex(i), 8, '0'), 'hex')) as doc "
                       "from generate_series(1, %1) i")
            .arg(Rows));
    conn.ExecSQL(QStringLiteral("alter table sv_bench_grid add primary key (id)"));
  }
  std::printf("\n4. the grid through %d rows, page by page (ms: median / 99th / worst)\n", Rows);
  std::printf("   %-26s %-22s %-22s %-22s\n", "columns", "next 15 rows", "their objects' sizes",
              "a page, painted");
  bool met = true;
  for (const auto& [what, sql] :
       {std::pair{"plain (baseline)",
                  QStringLiteral("select id, name from sv_bench_grid order by id")},
        std::pair{"bytea and text", QStringLiteral("select id, name, body, note from "
                                                   "sv_bench_grid order by id")},
        std::pair{"and a large-object column",
                  QStringLiteral("select * from sv_bench_grid order by id")}}) {
    const TGridTimes t = ScrollTimes(conn, sql);
    const auto cell = [](const std::vector<double>& v) {
      return v.empty() ? QStringLiteral("-")
                       : QStringLiteral("%1 / %2 / %3")
                             .arg(Median(v), 0, 'f', 1)
                             .arg(Percentile99(v), 0, 'f', 1)
                             .arg(Worst(v), 0, 'f', 1);
    };
    met = met && Percentile99(t.Fetches) <= Frame && Percentile99(t.Sizes) <= Frame;
    std::printf("   %-26s %-22s %-22s %-22s\n", what, qPrintable(cell(t.Fetches)),
                qPrintable(cell(t.Sizes)), qPrintable(cell(t.Pages)));
  }
  std::printf("   target: what waits for the server within a frame (%.1f ms) at the 99th "
              "percentile: %s\n",
              Frame, met ? "met" : "MISSED");
  std::printf("   (load average while it ran: %s)\n", qPrintable(LoadAverage()));
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  RegisterPostgresClasses();
  const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  // Further arguments pick parts by number; none runs them all.
  const auto part = [&](const char* n) {
    if (argc <= 2)
      return true;
    for (int i = 2; i < argc; ++i)
      if (strcmp(argv[i], n) == 0)
        return true;
    return false;
  };
  try {
    auto conn = Connect();
    if (part("1"))
      Latency(*conn);
    if (part("2"))
      Cancel(runs);
    if (part("3"))
      Result(*conn, runs);
    if (part("4"))
      Grid(*conn);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_async: %s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
}
