// Import benchmark: for two folders of incompressible files, 1,000 files of
// 256 KiB and 20,000 files of 2 KiB (made once per invocation), runs in turn
//   (a) sorvanto with an import task (names from the file names, insert),
//   (b) the bare libpq floor (bench_import_floor): one binary-parameter
//       INSERT per file in auto-commit, prepared once,
//   (c) the same with one unnamed statement per file,
//   (d) psql's binary \copy of a COPY file holding the same names and bytes,
//   (e) sorvanto with the same task in batched mode (BatchCommit=1),
// each as a process into an emptied bytea table (storage EXTERNAL), several
// times, checks every stored value, and prints the medians, the ratios of
// (a) to the others and the peak memory of (a). Logon from PGHOST, PGPORT, PGUSER,
// PGPASSWORD and PGDATABASE.
#include <QCryptographicHash>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <map>

#include "BenchSupport.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_import";

void Put16(QByteArray& out, qint16 v) {
  const char b[2] = {char((v >> 8) & 0xFF), char(v & 0xFF)};
  out.append(b, 2);
}
void Put32(QByteArray& out, qint32 v) {
  const char b[4] = {char((v >> 24) & 0xFF), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF),
                     char(v & 0xFF)};
  out.append(b, 4);
}

// Writes the data set's files "f<n>.bin" into folder and the same names and
// bytes as a binary COPY file; returns what the table's check query must
// give for them.
QString MakeFiles(const TDataSet& d, const QString& folder, const QString& copyFile) {
  std::printf("writing %d files of %d KiB ...\n", d.Count, d.Size / 1024);
  std::fflush(stdout);
  QDir().mkpath(folder);
  QFile copy(copyFile);
  if (!copy.open(QIODevice::WriteOnly))
    Fail("cannot write " + copyFile);
  QByteArray head("PGCOPY\n\377\r\n\0", 11);
  Put32(head, 0);
  Put32(head, 0);
  copy.write(head);
  std::map<QByteArray, QByteArray> digests; // name -> md5 in hex, in byte order
  QByteArray data(d.Size, Qt::Uninitialized);
  quint64 x = 88172645463325252ull + quint64(d.Size);
  for (int i = 1; i <= d.Count; ++i) {
    FillRandom(data, x);
    const QByteArray name = "f" + QByteArray::number(i);
    QFile f(folder + "/" + name + ".bin");
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
      Fail("cannot write " + f.fileName());
    QByteArray row;
    Put16(row, 2);
    Put32(row, qint32(name.size()));
    row += name;
    Put32(row, qint32(data.size()));
    copy.write(row);
    copy.write(data);
    digests[name] = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
  }
  QByteArray tail;
  Put16(tail, -1);
  copy.write(tail);
  return ValuesCheck(d, digests);
}

// Count, bytes and a digest over every value in name order.
QString TableCheck(TDb& db, const QString& table) {
  return db.Value("select count(*) || '/' || coalesce(sum(octet_length(data)), 0) || '/' || "
                  "md5(coalesce(string_agg(md5(data), '' order by name collate \"C\"), '')) "
                  "from " +
                  table);
}

// An empty table, and no checkpoint left over from the last run.
void ResetTable(TDb& db, const QString& table) {
  db.Value("truncate " + table);
  try {
    db.Value("checkpoint");
  } catch (const std::exception&) {
    // Only superusers may; the runs are then a little noisier.
  }
}

// extra: more task keys ("BatchCommit=1\r\n").
QString WriteTask(const QString& work, const TDataSet& d, const QString& folder,
                  const QString& extra = QString()) {
  return WriteTaskFile(
      work + "/" + d.Name + (extra.isEmpty() ? "" : "-x") + ".ilt",
      QString("[Import]\r\nSchema=%1\r\nTable=%2\r\nLobField=data\r\nLoadFolder=%3\r\n"
              "IncludeSubFolder=0\r\nNameField=name\r\nHasFolderField=0\r\nFolderField=\r\n"
              "IncludeNameExt=0\r\nImportType=0\r\nExtType=1\r\nExt=bin\r\n%4")
          .arg(Schema, d.Name, folder, extra));
}

// One file of 1 GB into a bytea table, runs times: the program must hold
// the value about once. True when the peak RSS stays under the target. (A
// value of 1 GiB is over what one bytea can hold.)
bool MeasureOneHugeFile(TDb& db, const TBenchArgs& args, const QStringList& programEnv) {
  const qint64 size = 1000 * 1000 * 1000;
  const TDataSet d{"huge", 1, int(size)};
  const QString table = QString("%1.%2").arg(Schema, d.Name);
  db.Value("drop table if exists " + table);
  db.Value("create table " + table + " (name text, data bytea)");
  db.Value("alter table " + table + " alter column data set storage external");
  const QString folder = args.Work + "/" + d.Name;
  QDir().mkpath(folder);
  std::printf("writing 1 file of %lld bytes ...\n", size);
  std::fflush(stdout);
  QFile f(folder + "/f1.bin");
  if (!f.open(QIODevice::WriteOnly))
    Fail("cannot write " + f.fileName());
  QCryptographicHash md5(QCryptographicHash::Md5);
  QByteArray piece(64 << 20, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  for (qint64 done = 0; done < size; done += piece.size()) {
    if (size - done < piece.size())
      piece.truncate(size - done);
    FillRandom(piece, x);
    if (f.write(piece) != piece.size())
      Fail("cannot write " + f.fileName());
    md5.addData(piece);
  }
  f.close();
  const QString expected = QString("1/%1/%2").arg(size).arg(QString::fromLatin1(
      QCryptographicHash::hash(md5.result().toHex(), QCryptographicHash::Md5).toHex()));
  const QStringList program = ProgramCommand(args, WriteTask(args.Work, d, folder));
  const bool met =
      MeasureHugeRss(QString("%1: 1 file of %2 bytes").arg(table).arg(size), size, args.Runs, [&] {
        ResetTable(db, table);
        const TRun run = Spawn(program, programEnv);
        const QString have = TableCheck(db, table);
        if (have != expected)
          Fail(QString("sorvanto stored %1, expected %2").arg(have, expected));
        return run;
      });
  db.Value("drop table " + table);
  QDir(folder).removeRecursively();
  return met;
}

} // namespace

int main(int argc, char** argv) {
  return RunBenchmark(argc, argv, "bench_import", [](const TBenchArgs& args) {
    TDb db;
    db.Value(QString("create schema if not exists %1").arg(Schema));
    const QStringList programEnv = ProgramEnv(args.Work);
    bool allMet = true;
    // SV_BENCH_SETS=small (names separated by commas) runs only those sets.
    const QStringList only = qEnvironmentVariable("SV_BENCH_SETS").split(u',', Qt::SkipEmptyParts);
    const auto wanted = [&](const QString& set) { return only.isEmpty() || only.contains(set); };
    for (const TDataSet& d : DataSets) {
      if (!wanted(d.Name))
        continue;
      const QString table = QString("%1.%2").arg(Schema, d.Name);
      db.Value("drop table if exists " + table);
      db.Value("create table " + table + " (name text, data bytea)");
      db.Value("alter table " + table + " alter column data set storage external");
      const QString folder = args.Work + "/" + d.Name,
                    copyFile = args.Work + "/" + d.Name + ".copy";
      const QString expected = MakeFiles(d, folder, copyFile);
      const QString task = WriteTask(args.Work, d, folder);
      const QStringList program = ProgramCommand(args, task);
      const QStringList batched =
          ProgramCommand(args, WriteTask(args.Work, d, folder, "BatchCommit=1\r\n"));
      const QStringList bare{args.Floor, table, folder};
      const QStringList psql = PsqlCommand("\\copy " + table + " (name, data) from '" + copyFile +
                                           "' with (format binary)");
      const auto measure = [&](const QStringList& command, const QStringList& env,
                               const char* who) {
        ResetTable(db, table);
        const TRun run = Spawn(command, env);
        const QString have = TableCheck(db, table);
        if (have != expected)
          Fail(QString("%1 stored %2, expected %3").arg(who, have, expected));
        return run;
      };
      const QStringList unnamed = bare + QStringList{"unnamed"};
      const std::vector<TContender> contenders{
          {"sorvanto import task", [&] { return measure(program, programEnv, "sorvanto"); }, true},
          {"libpq floor, statement prepared once", [&] { return measure(bare, {}, "the floor"); }},
          {"libpq, one unnamed statement per file",
           [&] { return measure(unnamed, {}, "the unnamed floor"); }},
          {"psql \\copy binary", [&] { return measure(psql, {}, "psql"); }},
          {"sorvanto import task, BatchCommit=1",
           [&] { return measure(batched, programEnv, "sorvanto batched"); }, true}};
      const QString title =
          QString("%1: %2 files of %3 KiB").arg(table).arg(d.Count).arg(d.Size / 1024);
      allMet = Compare(title, d.Name, args.Runs, d.Size, contenders,
                       {{0, 1, 1.1}, {0, 2, 0}, {0, 3, 0}, {4, 3, d.Size < 65536 ? 2.0 : 1.2}}) &&
               allMet;
      db.Value("drop table " + table);
      QDir(folder).removeRecursively();
      QFile::remove(copyFile);
    }
    if (wanted("huge"))
      allMet = MeasureOneHugeFile(db, args, programEnv) && allMet;
    return allMet;
  });
}
