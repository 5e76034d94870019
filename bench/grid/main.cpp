// Opens a table of 10,000 rows whose bytea values are 1 MiB each with the
// frame's View/Edit Data, as a user does, and scrolls the grid through every
// row; then a table of 1 MiB text values, whose cells show the start of each
// text. Prints the time until the first rows are on screen, the time to
// scroll through, and the peak memory of the process; the same run on a
// table of the same rows with 16-byte values is the baseline.
//
//   bench_grid [rows]            both scenarios, each in a process of its own
//   bench_grid --scenario TABLE  one scenario (used by the above)
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>
#include <QTreeWidget>
#include <cstdio>

#include "../common/BenchChild.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "UMainForm.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "USqlForm.h"
#include "UStringList.h"

namespace {

constexpr int DefaultRows = 10000;
constexpr int BigValue = 1024 * 1024;
constexpr int SmallValue = 16;
const char* const Schema = "sv_bench_grid";

// Peak resident memory of this process so far, in KiB.
long PeakRssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

TStringList LogonParams() {
  return TStringList({"server=" + qEnvironmentVariable("PGHOST", "127.0.0.1"),
                      "port=" + qEnvironmentVariable("PGPORT", "5432"),
                      "username=" + qEnvironmentVariable("PGUSER", "postgres"),
                      "password=" + qEnvironmentVariable("PGPASSWORD"),
                      "database=" + qEnvironmentVariable("PGDATABASE", "postgres"),
                      "unicode=true"});
}

// The tables, made once: values repeat a pattern per row (4 bytes, or a
// 16-byte line of text) but are stored uncompressed (storage external),
// 1 MiB each on disk as well.
void EnsureTable(TPgConnection& c, const QString& table, int rows, int valueSize,
                 bool text = false) {
  const QString name = QStringLiteral("%1.%2").arg(QLatin1String(Schema), table);
  const QVariant have = [&] {
    try {
      return c.SelectValue(QStringLiteral("select count(*) filter (where octet_length(body) = "
                                          "$1) || '/' || count(*) from ") +
                               name,
                           {valueSize});
    } catch (const Exception&) {
      return QVariant();
    }
  }();
  if (have.toString() == QStringLiteral("%1/%1").arg(rows))
    return;
  std::printf("creating %s: %d rows of %d bytes (once) ...\n", qPrintable(name), rows, valueSize);
  std::fflush(stdout);
  c.ExecSQL(QStringLiteral("create schema if not exists ") + QLatin1String(Schema));
  c.ExecSQL(QStringLiteral("drop table if exists ") + name);
  c.ExecSQL(QStringLiteral("create unlogged table %1 (id int primary key, name text, body %2)")
                .arg(name, text ? QStringLiteral("text") : QStringLiteral("bytea")));
  c.ExecSQL(QStringLiteral("alter table %1 alter column body set storage external").arg(name));
  const int batch = 250;
  for (int from = 1; from <= rows; from += batch) {
    const QString value =
        text ? QStringLiteral("repeat('text ' || lpad(to_hex(i), 10, '0') || "
                              "E'\\n', $3)")
             : QStringLiteral("decode(repeat(lpad(to_hex(i), 8, '0'), $3), 'hex')");
    c.ExecSQL(QStringLiteral("insert into %1 select i, 'document ' || i, %2 "
                             "from generate_series($1::int, $2::int) i")
                  .arg(name, value),
              {from, qMin(rows, from + batch - 1), valueSize / (text ? 16 : 4)});
    if (valueSize == BigValue) {
      std::printf("  %d rows\r", qMin(rows, from + batch - 1));
      std::fflush(stdout);
    }
  }
  c.ExecSQL(QStringLiteral("vacuum analyze ") + name);
  std::printf("\n");
}

void Pump() {
  QCoreApplication::processEvents();
}

// One scenario in this process: log on, select the table in the tree, View/
// Edit Data, then scroll the grid to the last row.
int RunScenario(const QString& table) {
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
  TMainForm form(&factory);
  form.OnLogon = [&] { return factory.GetDBLogon()->LogonFromParams(LogonParams()); };
  form.resize(1200, 800);
  form.show();
  QElapsedTimer wait;
  wait.start();
  while (!factory.GetConnection()->IsOpen() && wait.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (!factory.GetConnection()->IsOpen()) {
    std::fprintf(stderr, "logon failed\n");
    return 2;
  }
  auto* schema = form.findChild<QComboBox*>(QStringLiteral("cbbSchema"));
  schema->setCurrentIndex(schema->findText(QLatin1String(Schema)));
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("tvDB"));
  const QList<QTreeWidgetItem*> found =
      tree->findItems(table, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) {
    std::fprintf(stderr, "table %s not in the tree\n", qPrintable(table));
    return 2;
  }
  tree->setCurrentItem(found.first());
  Pump();
  const long before = PeakRssKiB();

  QElapsedTimer t;
  t.start();
  form.findChild<QAction*>(QStringLiteral("actEditData"))->trigger();
  auto* area = form.findChild<QMdiArea*>(QStringLiteral("MDIArea"));
  QTableView* grid = area->currentSubWindow()->findChild<QTableView*>(QStringLiteral("grdData"));
  QAbstractItemModel* model = grid->model();
  // The statement runs off the window's thread: the rows come when it ends.
  auto* query = qobject_cast<TSqlForm*>(area->currentSubWindow()->widget());
  while (query && query->Running())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  Pump();
  grid->viewport()->repaint();
  const qint64 firstRows = t.elapsed();
  const int shownFirst = model->rowCount();

  t.restart();
  int stuck = 0;
  while (model->canFetchMore(QModelIndex()) && stuck < 3) {
    const int rows = model->rowCount();
    grid->scrollToBottom();
    Pump();
    grid->viewport()->repaint();
    if (model->rowCount() == rows) {
      model->fetchMore(QModelIndex()); // the view did not ask: ask for it
      stuck = model->rowCount() == rows ? stuck + 1 : 0;
    }
  }
  grid->scrollToBottom();
  grid->viewport()->repaint();
  const qint64 scrolled = t.elapsed();
  std::printf("RESULT first_rows_ms=%lld first_rows=%d scroll_ms=%lld rows=%d "
              "peak_kib_before=%ld peak_kib=%ld\n",
              static_cast<long long>(firstRows), shownFirst, static_cast<long long>(scrolled),
              model->rowCount(), before, PeakRssKiB());
  return model->rowCount() > 0 ? 0 : 1;
}

struct TResult {
  double FirstRowsMs = 0, ScrollMs = 0, PeakMiB = 0;
  int Rows = 0, FirstRows = 0;
};

TResult RunChild(const QString& table) {
  const TChildResult c = RunSelf({QStringLiteral("--scenario"), table});
  TResult r;
  r.FirstRowsMs = c.Values.value("first_rows_ms");
  r.ScrollMs = c.Values.value("scroll_ms");
  r.PeakMiB = c.Values.value("peak_kib") / 1024;
  r.Rows = int(c.Values.value("rows"));
  r.FirstRows = int(c.Values.value("first_rows"));
  if (c.ExitCode != 0 || r.Rows == 0)
    std::fprintf(stderr, "scenario %s failed (exit %d)\n", qPrintable(table), c.ExitCode);
  return r;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  try {
    if (args.value(1) == QLatin1String("--scenario"))
      return RunScenario(args.value(2));

    const int rows = args.size() > 1 ? qMax(1, args[1].toInt()) : DefaultRows;
    {
      TPgConnection c;
      const TStringList p = LogonParams();
      c.SetServer(p.Value("server"));
      c.SetPort(p.Value("port").toInt());
      c.SetUsername(p.Value("username"));
      c.SetPassword(p.Value("password"));
      c.SetDatabase(p.Value("database"));
      c.Open();
      EnsureTable(c, QStringLiteral("docs_small"), rows, SmallValue);
      EnsureTable(c, QStringLiteral("docs_1mib"), rows, BigValue);
      EnsureTable(c, QStringLiteral("texts_1mib"), rows, BigValue, true);
    }
    const TResult base = RunChild(QStringLiteral("docs_small"));
    const TResult big = RunChild(QStringLiteral("docs_1mib"));
    const TResult texts = RunChild(QStringLiteral("texts_1mib"));
    if (big.Rows == 0 || base.Rows == 0 || texts.Rows == 0)
      return 1;
    std::printf("\nView/Edit Data on %d rows, grid scrolled through every row\n", rows);
    std::printf("%-28s %16s %14s %14s\n", "table", "first rows (ms)", "scroll (ms)", "peak (MiB)");
    std::printf("%-28s %16.0f %14.0f %14.1f\n", "16-byte values (baseline)", base.FirstRowsMs,
                base.ScrollMs, base.PeakMiB);
    std::printf("%-28s %16.0f %14.0f %14.1f\n", "1 MiB values", big.FirstRowsMs, big.ScrollMs,
                big.PeakMiB);
    std::printf("%-28s %16.0f %14.0f %14.1f\n", "1 MiB texts (start shown)", texts.FirstRowsMs,
                texts.ScrollMs, texts.PeakMiB);
    bool met = true;
    for (const auto& [label, r] :
         {std::pair{"1 MiB values", big}, std::pair{"1 MiB texts", texts}}) {
      std::printf("%s / baseline: first rows %.2f, scroll %.2f, peak memory %.2f\n", label,
                  r.FirstRowsMs / qMax(1.0, base.FirstRowsMs),
                  r.ScrollMs / qMax(1.0, base.ScrollMs), r.PeakMiB / base.PeakMiB);
      std::printf("  targets: first rows < 1000 ms (%s), peak memory < 200 MiB (%s); "
                  "%d rows shown first, %d after scrolling\n",
                  r.FirstRowsMs < 1000 ? "met" : "MISSED", r.PeakMiB < 200 ? "met" : "MISSED",
                  r.FirstRows, r.Rows);
      met = met && r.FirstRowsMs < 1000 && r.PeakMiB < 200;
    }
    return met ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_grid: %s\n", qPrintable(ExceptionMessage(e)));
    return 1;
  }
}
