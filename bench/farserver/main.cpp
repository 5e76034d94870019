// Far-server benchmark: the bulk paths across a slow link. For 2,000 values
// of 2 KiB of incompressible bytes (rows of a bytea table, large objects of
// an oid table, files of a folder), runs in turn, first directly and then
// through a relay that delays each direction by half the round trip,
//   (a) sorvanto exporting the bytea table,
//   (b) the bare libpq export floor (bench_export_floor): one query,
//   (c) sorvanto importing the folder, one transaction per file (default),
//   (d) the same with BatchCommit=1,
//   (e) the bare libpq import floor (bench_import_floor): one prepared
//       INSERT per file, each waiting for its answer,
//   (f) sorvanto exporting the large-object table,
//   (g) sorvanto importing the folder into large objects,
// checks every result and prints the medians and the ratios; then counts
// the exchanges (round trips) of an export of an empty table through the
// relay, the program's and the floor's. Logon from PGHOST, PGPORT, PGUSER,
// PGPASSWORD and PGDATABASE; the server must be on 127.0.0.1.
//   bench_farserver SORVANTO EXPORT_FLOOR IMPORT_FLOOR [runs] [round-trip-ms]
#include <QCryptographicHash>
#include <QFile>
#include <cstdio>
#include <map>

#include "BenchSupport.h"
#include "DelayRelay.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_far";
const TDataSet Values{"far", 2000, 2 * 1024};

struct TSetup {
  QString Sorvanto, ExportFloor, ImportFloor, Work;
  int Runs = 3;
  int RoundTripMs = 10;
};

QString Table(const char* name) {
  return QString("%1.%2").arg(Schema, name);
}

// The rows, the objects and the files, all of the same bytes; returns the
// check every imported table must give (count/bytes/md5 of the md5s in name
// order).
QString MakeData(TDb& db, const QString& folder) {
  std::printf("making %d values of %d KiB ...\n", Values.Count, Values.Size / 1024);
  std::fflush(stdout);
  db.Value(QString("drop schema if exists %1 cascade").arg(Schema));
  db.Value(QString("create schema %1").arg(Schema));
  db.Value("create table " + Table("rows") + " (id serial primary key, name text, data bytea)");
  db.Value("create table " + Table("objs") + " (id serial primary key, name text, data oid)");
  db.Value("create table " + Table("empty") + " (name text, data bytea)");
  db.Value("create table " + Table("imp") + " (name text, data bytea)");
  db.Value("create table " + Table("impobj") + " (name text, data oid)");
  QDir().mkpath(folder);
  std::map<QByteArray, QByteArray> digests;
  QByteArray data(Values.Size, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  db.Value("begin");
  for (int i = 1; i <= Values.Count; ++i) {
    FillRandom(data, x);
    const QByteArray name = "f" + QByteArray::number(i);
    db.Exec("insert into " + Table("rows") + " (name, data) values ($1, $2)", {name}, {data});
    db.Exec("insert into " + Table("objs") + " (name, data) values ($1, lo_from_bytea(0, $2))",
            {name}, {data});
    QFile f(folder + "/" + name + ".bin");
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
      Fail("cannot write " + f.fileName());
    digests[name] = QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
  }
  db.Value("commit");
  db.Value("vacuum analyze " + Table("rows"));
  db.Value("vacuum analyze " + Table("objs"));
  return ValuesCheck(Values, digests);
}

QString Check(TDb& db, const QString& table, const QString& value) {
  return db.Value(QString("select count(*) || '/' || coalesce(sum(octet_length(%1)), 0) || '/' || "
                          "md5(coalesce(string_agg(md5(%1), '' order by name collate \"C\"), "
                          "'')) from %2")
                      .arg(value, table));
}

QString ExportTask(const TSetup& s, const char* table, const QString& out) {
  return WriteTaskFile(s.Work + "/export-" + table + ".elt", ExportTaskText(Schema, table, out));
}

QString ImportTask(const TSetup& s, const char* table, const QString& folder,
                   const QString& extra = QString()) {
  return WriteTaskFile(s.Work + "/import-" + table + (extra.isEmpty() ? "" : "-x") + ".ilt",
                       ImportTaskText(Schema, table, folder, false, extra));
}

// The program's command with its logon going to port.
QStringList Program(const TSetup& s, const QString& task, int port) {
  QStringList c{s.Sorvanto, "task=" + task, "logfile=" + s.Work + "/run.log"};
  for (QString a : LogonArgs())
    c << (a.startsWith("port=") ? "port=" + QString::number(port) : a);
  return c;
}

// The medians of every contender on one route; the ratios asked for.
struct TRoute {
  QString Name;
  int Port;
};

bool RunRoute(TDb& db, const TSetup& s, const TRoute& route, const QString& expected,
              const std::vector<TRatioTarget>& targets) {
  const QString in = s.Work + "/in", out = s.Work + "/out";
  const QStringList env = ProgramEnv(s.Work);
  const QStringList floorEnv{"PGHOST=127.0.0.1", "PGPORT=" + QString::number(route.Port)};
  const auto exported = [&](const QStringList& command, const QStringList& e, const char* who) {
    EmptyFolder(out);
    const TRun run = Spawn(command, e);
    CheckFolder(out, Values, who);
    return run;
  };
  const auto imported = [&](const QStringList& command, const QStringList& e, const char* table,
                            const QString& value, const char* who) {
    if (value != "data")
      db.Value("select lo_unlink(data) from " + Table(table));
    db.Value("truncate " + Table(table));
    const TRun run = Spawn(command, e);
    const QString have = Check(db, Table(table), value);
    if (have != expected)
      Fail(QString("%1 stored %2, expected %3").arg(who, have, expected));
    return run;
  };
  const QStringList exportRows = Program(s, ExportTask(s, "rows", out), route.Port);
  const QStringList exportObjs = Program(s, ExportTask(s, "objs", out), route.Port);
  const QStringList importRows = Program(s, ImportTask(s, "imp", in), route.Port);
  const QStringList importBatched =
      Program(s, ImportTask(s, "imp", in, "BatchCommit=1\r\n"), route.Port);
  const QStringList importObjs = Program(s, ImportTask(s, "impobj", in), route.Port);
  const QStringList exportFloor{s.ExportFloor, Table("rows"), out};
  const QStringList importFloor{s.ImportFloor, Table("imp"), in};
  const std::vector<TContender> contenders{
      {"sorvanto export, bytea", [&] { return exported(exportRows, env, "sorvanto"); }, true},
      {"libpq export floor, one query",
       [&] { return exported(exportFloor, floorEnv, "the export floor"); }},
      {"sorvanto import, commit per file",
       [&] { return imported(importRows, env, "imp", "data", "sorvanto"); }, true},
      {"sorvanto import, BatchCommit=1",
       [&] { return imported(importBatched, env, "imp", "data", "sorvanto batched"); }, true},
      {"libpq import floor, INSERT per file",
       [&] { return imported(importFloor, floorEnv, "imp", "data", "the import floor"); }},
      {"sorvanto export, large objects",
       [&] { return exported(exportObjs, env, "sorvanto (objects)"); }, true},
      {"sorvanto import, large objects",
       [&] { return imported(importObjs, env, "impobj", "lo_get(data)", "sorvanto (objects)"); },
       true}};
  return Compare(QString("%1: %2 values of %3 KiB, %4")
                     .arg(Schema)
                     .arg(Values.Count)
                     .arg(Values.Size / 1024)
                     .arg(route.Name),
                 "far", s.Runs, Values.Size, contenders, targets);
}

// The exchanges of an export of an empty table: everything a run does
// before its first row, and its ending.
bool CountStartUp(const TSetup& s, TDelayRelay& relay) {
  const QString out = s.Work + "/out";
  EmptyFolder(out);
  const QStringList program = Program(s, ExportTask(s, "empty", out), relay.Port());
  const QStringList floor{s.ExportFloor, Table("empty"), out};
  relay.ResetCount();
  Spawn(program, ProgramEnv(s.Work));
  const long mine = relay.Exchanges();
  relay.ResetCount();
  Spawn(floor, {"PGHOST=127.0.0.1", "PGPORT=" + QString::number(relay.Port())});
  const long bare = relay.Exchanges();
  relay.ResetCount();
  Spawn(Program(s, ImportTask(s, "imp", s.Work + "/none"), relay.Port()), ProgramEnv(s.Work));
  const long import = relay.Exchanges();
  const bool met = mine - bare <= 5;
  std::printf("%s: round trips of a run of no rows, through the relay\n", Schema);
  std::printf("  sorvanto export %ld, libpq export floor %ld: %ld more (target <= 5) %s\n", mine,
              bare, mine - bare, met ? "met" : "MISSED");
  std::printf("  sorvanto import of an empty folder: %ld\n", import);
  std::fflush(stdout);
  return met;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: bench_farserver SORVANTO EXPORT_FLOOR IMPORT_FLOOR [runs] "
                         "[round-trip-ms]\n");
    return 2;
  }
  TSetup s{argv[1],
           argv[2],
           argv[3],
           MakeWorkFolder("bench_farserver"),
           argc > 4 ? std::max(1, atoi(argv[4])) : 3,
           argc > 5 ? std::max(0, atoi(argv[5])) : 10};
  if (s.Work.isEmpty())
    return 1;
  int rc = 0;
  try {
    TDb db;
    QDir().mkpath(s.Work + "/none");
    const QString expected = MakeData(db, s.Work + "/in");
    TDelayRelay relay(qEnvironmentVariableIntValue("PGPORT"), s.RoundTripMs / 2);
    std::printf("relay on port %d: %d ms each way\n", relay.Port(), relay.DelayMs());
    // SV_BENCH_FAR_STARTUP=1 counts the round trips of a run's start only.
    const bool startUpOnly = qEnvironmentVariableIntValue("SV_BENCH_FAR_STARTUP") == 1;
    bool met =
        startUpOnly || RunRoute(db, s, {"directly", qEnvironmentVariableIntValue("PGPORT")},
                                expected, {{0, 1, 0}, {2, 4, 0}, {3, 4, 0}, {5, 0, 0}, {6, 2, 0}});
    // c/d: the default mode next to the batched one; c/e: at least 15 x
    // faster than one statement per file; f/a and g/c: large objects next
    // to bytea.
    met = (startUpOnly ||
           RunRoute(db, s, {QString("round trip %1 ms").arg(s.RoundTripMs), relay.Port()}, expected,
                    {{0, 1, 0}, {2, 3, 2.0}, {2, 4, 1.0 / 15}, {5, 0, 2.0}, {6, 2, 2.0}})) &&
          met;
    met = CountStartUp(s, relay) && met;
    rc = met ? 0 : 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_farserver: %s\n", e.what());
    rc = 1;
  }
  QDir(s.Work).removeRecursively();
  return rc;
}
