// Export benchmark: for two tables of incompressible bytea (storage
// EXTERNAL), 1,000 rows of 256 KiB and 20,000 rows of 2 KiB, runs in turn
//   (a) sorvanto-cli with an export task (names from a column, fixed
//       extension),
//   (b) the bare libpq floor (bench_export_floor), one file per row,
//   (c) psql's binary \copy of the same values to /dev/null,
// each as a process, several times, and prints the medians, the ratios a/b
// and a/c and the peak memory of (a); then exports one value of 1 GB and
// checks the program's peak memory against the value's size, and runs an
// empty task with sorvanto-cli and the desktop program to compare their
// peak memory. Logon from PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_export";

// The table's export task; with query, the task exports the rows of that
// query instead.
QString WriteTask(const QString& dir, const TDataSet& t, const QString& out,
                  const QString& query = QString()) {
  return WriteTaskFile(
      dir + "/" + t.Name + (query.isEmpty() ? ".elt" : "-query.elt"),
      QString("[Export]\r\nFromType=%4\r\nSchema=%1\r\nTable=%2\r\nWhere=\r\nQuery=%5\r\n"
              "LobField=data\r\nNameType=0\r\nNameField=name\r\nExtType=1\r\nExtField=\r\n"
              "Ext=bin\r\nUnloadFolder=%3\r\nSubFolderCreateType=0\r\nSubCount=0\r\n"
              "SubField=\r\n")
          .arg(Schema, t.Name, out, query.isEmpty() ? "0" : "1", query));
}

// One value of 1 GB in a bytea table (storage EXTERNAL), exported runs
// times from the table and as many from a query of it: the program must
// hold the value about once at most. True when the peak RSS stays under the
// target. (A value of 1 GiB is over what one bytea can hold.)
bool MeasureOneHugeValue(TDb& db, const TBenchArgs& args, const QStringList& programEnv) {
  const qint64 size = 1000 * 1000 * 1000;
  const TDataSet d{"huge", 1, int(size)};
  const QString table = QString("%1.%2").arg(Schema, d.Name);
  QString expected;
  {
    std::printf("creating %s: 1 row of %lld bytes ...\n", qPrintable(table), size);
    std::fflush(stdout);
    db.Value("drop table if exists " + table);
    db.Value("create table " + table + " (name text, data bytea)");
    db.Value("alter table " + table + " alter column data set storage external");
    QByteArray value(size, Qt::Uninitialized);
    quint64 x = 88172645463325252ull;
    FillRandom(value, x);
    expected =
        QString::fromLatin1(QCryptographicHash::hash(value, QCryptographicHash::Md5).toHex());
    // On a connection of its own, closed at once: libpq keeps the 1 GB it
    // sent in its buffer, and a forked child's peak RSS counts the parent's
    // pages until exec.
    TDb sender;
    sender.Exec("insert into " + table + " (name, data) values ('f1', $1)", {}, {value});
  }
  const QString out = args.Work + "/out";
  bool met = true;
  for (const QString& query : {QString(), "select name, data from " + table}) {
    const QStringList program = ProgramCommand(args, WriteTask(args.Work, d, out, query));
    const QString title = QString("%1%2: 1 value of %3 bytes")
                              .arg(table, query.isEmpty() ? QString() : QString(" by a query"))
                              .arg(size);
    met =
        MeasureHugeRss(title, size, args.Runs,
                       [&] {
                         EmptyFolder(out);
                         const TRun run = Spawn(program, programEnv);
                         QFile f(out + "/f1.bin");
                         QCryptographicHash md5(QCryptographicHash::Md5);
                         if (!f.open(QIODevice::ReadOnly) || f.size() != size || !md5.addData(&f) ||
                             QString::fromLatin1(md5.result().toHex()) != expected)
                           Fail(QString("sorvanto wrote %1 bytes, not the value").arg(f.size()));
                         return run;
                       }) &&
        met;
  }
  db.Value("drop table " + table);
  QDir(out).removeRecursively();
  return met;
}

// An export task of a table without rows: what starting the program costs.
// sorvanto-cli links no window library, so its peak memory stays below the
// desktop program's running the same task. True when it does.
bool MeasureEmptyTask(TDb& db, const TBenchArgs& args, const QStringList& programEnv) {
  const TDataSet d{"empty", 0, 0};
  const QString table = QString("%1.%2").arg(Schema, d.Name);
  db.Value("create table if not exists " + table +
           " (id serial primary key, name text, data bytea)");
  const QString out = args.Work + "/out";
  const QString task = WriteTask(args.Work, d, out);
  const QString desktop = QFileInfo(args.Sorvanto).dir().filePath("sorvanto");
  TBenchArgs desktopArgs = args;
  desktopArgs.Sorvanto = desktop;
  const QStringList programs[] = {ProgramCommand(args, task), ProgramCommand(desktopArgs, task)};
  const char* const labels[] = {"sorvanto-cli", "sorvanto"};
  std::vector<double> ms[2];
  long rss[2] = {0, 0};
  for (int r = 0; r <= args.Runs; ++r)
    for (int i = 0; i < 2; ++i) {
      EmptyFolder(out);
      const TRun run = Spawn(programs[i], programEnv);
      // The first round warms the caches and is not counted.
      if (r == 0)
        continue;
      ms[i].push_back(run.Ms);
      rss[i] = std::max(rss[i], run.MaxRssKiB);
    }
  const bool met = rss[0] < rss[1];
  std::printf("%s: an empty export task, median of %d runs\n", qPrintable(table), args.Runs);
  for (int i = 0; i < 2; ++i)
    std::printf("  (%c) %-40s : %9.1f ms, peak RSS %.1f MiB\n", char('a' + i), labels[i],
                Median(ms[i]), rss[i] / 1024.0);
  std::printf("  peak RSS a/b = %.2f (target < 1) %s\n", double(rss[0]) / double(rss[1]),
              met ? "met" : "MISSED");
  std::fflush(stdout);
  db.Value("drop table " + table);
  return met;
}

} // namespace

int main(int argc, char** argv) {
  return RunBenchmark(argc, argv, "bench_export", [](const TBenchArgs& args) {
    TDb db;
    for (const TDataSet& t : DataSets)
      EnsureByteaTable(db, Schema, t);
    const QStringList programEnv = ProgramEnv(args.Work);
    const QString out = args.Work + "/out";
    bool allMet = true;
    for (const TDataSet& t : DataSets) {
      const QString table = QString("%1.%2").arg(Schema, t.Name);
      const QString task = WriteTask(args.Work, t, out);
      const QStringList program = ProgramCommand(args, task);
      const QStringList bare{args.Floor, table, out};
      const QStringList unnamed{args.Floor, table, out, "unnamed"};
      const QStringList psql = PsqlCommand("\\copy (select data from " + table +
                                           ") to '/dev/null' with (format binary)");
      const std::vector<TContender> contenders{{"sorvanto-cli export task",
                                                [&] {
                                                  EmptyFolder(out);
                                                  const TRun run = Spawn(program, programEnv);
                                                  CheckFolder(out, t, "sorvanto-cli");
                                                  return run;
                                                },
                                                true},
                                               {"libpq floor",
                                                [&] {
                                                  EmptyFolder(out);
                                                  const TRun run = Spawn(bare);
                                                  CheckFolder(out, t, "the floor");
                                                  return run;
                                                }},
                                               {"psql \\copy binary", [&] { return Spawn(psql); }},
                                               {"libpq floor, unnamed files", [&] {
                                                  EmptyFolder(out);
                                                  const TRun run = Spawn(unnamed);
                                                  CheckFolder(out, t, "the floor");
                                                  return run;
                                                }}};
      const QString title =
          QString("%1: %2 rows of %3 KiB").arg(table).arg(t.Count).arg(t.Size / 1024);
      // Many small values: the floor with final names leaves no room for the
      // unnamed files of the program; that one (d) does.
      const bool many = t.Count > 1000;
      const std::vector<TRatioTarget> targets =
          many ? std::vector<TRatioTarget>{{0, 1, 1.25}, {0, 2, 0}, {0, 3, 1.1}}
               : std::vector<TRatioTarget>{{0, 1, 1.1}, {0, 2, 0}, {0, 3, 0}};
      allMet = Compare(title, t.Name, args.Runs, t.Size, contenders, targets) && allMet;
    }
    allMet = MeasureOneHugeValue(db, args, programEnv) && allMet;
    allMet = MeasureEmptyTask(db, args, programEnv) && allMet;
    return allMet;
  });
}
