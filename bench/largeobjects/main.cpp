// Large-object benchmark. For a table of 2,000 large objects of 256 KiB of
// incompressible bytes (referred to from an oid column), runs in turn
//   (a) sorvanto with an export task (names from a column, fixed extension),
//   (b) the bare libpq floor (bench_largeobjects_floor): one snapshot, a
//       loop of lo_read calls of 1 MiB per object, one file per object,
// each as a process, several times, and prints the medians, the ratio a/b
// (target <= 1.25) and the peak memory of (a).
// With SV_BENCH_LO_GIB=N it then makes one object of N GiB with lo_create
// and lo_write from a generated stream, exports it with the program and
// imports the file back into a new object, checks both against the stream's
// md5 and each run's peak memory against 64 MiB. Logon from PGHOST,
// PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <cstdio>
#include <libpq/libpq-fs.h>

#include "BenchSupport.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_lo";
const TDataSet Objects{"objs", 2000, 256 * 1024};
const qint64 Piece = qint64(1) << 20;
const double HugeRssLimitKiB = 64 * 1024;

void EnsureTable(TDb& db, const TDataSet& t) {
  const QString q = QString("%1.%2").arg(Schema, t.Name);
  QString have;
  try {
    have = db.Value("select count(*) from " + q);
  } catch (const std::exception&) {
  }
  if (have == QString::number(t.Count))
    return;
  std::printf("creating %s: %d objects of %d KiB ...\n", qPrintable(q), t.Count, t.Size / 1024);
  std::fflush(stdout);
  db.Value(QString("create schema if not exists %1").arg(Schema));
  try {
    // Only the objects of an earlier table of ours go.
    db.Value("select lo_unlink(data) from " + q);
  } catch (const std::exception&) {
  }
  db.Value("drop table if exists " + q);
  db.Value("create table " + q + " (id serial primary key, name text, data oid)");
  db.Value("begin");
  QByteArray data(t.Size, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  for (int i = 1; i <= t.Count; ++i) {
    FillRandom(data, x);
    db.Exec("insert into " + q + " (name, data) values ($1, lo_from_bytea(0, $2))",
            {"f" + QByteArray::number(i)}, {data});
  }
  db.Value("commit");
  db.Value("vacuum analyze " + q);
  db.Value("vacuum analyze pg_largeobject");
}

QString ExportTask(const QString& dir, const QString& table, const QString& out) {
  return WriteTaskFile(dir + "/" + table + ".elt", ExportTaskText(Schema, table, out));
}

QString ImportTask(const QString& dir, const QString& table, const QString& folder) {
  return WriteTaskFile(dir + "/" + table + ".ilt", ImportTaskText(Schema, table, folder));
}

// A raw connection for the large-object calls.
class TLoConn {
public:
  TLoConn() : FConn(PQconnectdb("")) {
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail(QString::fromUtf8(PQerrorMessage(FConn)));
  }
  ~TLoConn() { PQfinish(FConn); }
  void Sql(const char* sql) {
    PGresult* r = PQexec(FConn, sql);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    if (!ok)
      Fail(QString::fromUtf8(PQerrorMessage(FConn)));
  }
  PGconn* Handle() const { return FConn; }

private:
  PGconn* FConn;
};

// Makes an object of size bytes from the generator, a piece at a time;
// returns its oid and the stream's md5.
std::pair<Oid, QByteArray> MakeHugeObject(qint64 size) {
  TLoConn c;
  c.Sql("begin");
  const Oid oid = lo_create(c.Handle(), 0);
  const int fd = lo_open(c.Handle(), oid, INV_WRITE);
  if (oid == 0 || fd < 0)
    Fail(QString::fromUtf8(PQerrorMessage(c.Handle())));
  QByteArray piece(Piece, Qt::Uninitialized);
  QCryptographicHash md5(QCryptographicHash::Md5);
  quint64 x = 88172645463325252ull;
  for (qint64 done = 0; done < size; done += Piece) {
    FillRandom(piece, x);
    const qint64 n = std::min(Piece, size - done);
    md5.addData(QByteArrayView(piece.constData(), n));
    if (lo_write(c.Handle(), fd, piece.constData(), size_t(n)) != n)
      Fail(QString::fromUtf8(PQerrorMessage(c.Handle())));
  }
  lo_close(c.Handle(), fd);
  c.Sql("commit");
  return {oid, md5.result().toHex()};
}

QByteArray ObjectMd5(Oid oid) {
  TLoConn c;
  c.Sql("begin");
  const int fd = lo_open(c.Handle(), oid, INV_READ);
  if (fd < 0)
    Fail(QString::fromUtf8(PQerrorMessage(c.Handle())));
  QByteArray piece(Piece, Qt::Uninitialized);
  QCryptographicHash md5(QCryptographicHash::Md5);
  for (int n; (n = lo_read(c.Handle(), fd, piece.data(), size_t(Piece))) > 0;)
    md5.addData(QByteArrayView(piece.constData(), n));
  lo_close(c.Handle(), fd);
  c.Sql("commit");
  return md5.result().toHex();
}

QByteArray FileMd5(const QString& path) {
  QFile f(path);
  QCryptographicHash md5(QCryptographicHash::Md5);
  if (!f.open(QIODevice::ReadOnly) || !md5.addData(&f))
    Fail("cannot read " + path);
  return md5.result().toHex();
}

bool ReportHuge(const char* what, const TRun& run, qint64 size, bool same) {
  const bool met = same && run.MaxRssKiB < HugeRssLimitKiB;
  std::printf("  %s: %.1f s, %.0f MiB/s, peak RSS %.1f MiB (target < 64 MiB), md5 %s  %s\n", what,
              run.Ms / 1e3, double(size) / (1 << 20) / (run.Ms / 1e3), run.MaxRssKiB / 1024.0,
              same ? "equal" : "DIFFERS", met ? "met" : "MISSED");
  std::fflush(stdout);
  return met;
}

// One object of gib GiB exported to a file and imported back.
bool MeasureHugeObject(TDb& db, const TBenchArgs& args, const QStringList& programEnv, int gib) {
  const qint64 size = qint64(gib) << 30;
  const QString table = QString("%1.huge").arg(Schema);
  const QString back = QString("%1.back").arg(Schema);
  db.Value("drop table if exists " + table);
  db.Value("drop table if exists " + back);
  db.Value("create table " + table + " (name text, data oid)");
  db.Value("create table " + back + " (name text, data oid)");
  std::printf("creating one object of %d GiB from a generated stream ...\n", gib);
  std::fflush(stdout);
  const auto [oid, expected] = MakeHugeObject(size);
  db.Value(QString("insert into %1 values ('huge', %2)").arg(table).arg(oid));
  const QString out = args.Work + "/out";
  EmptyFolder(out);
  std::printf("sv_bench_lo: one object of %d GiB exported and imported back\n", gib);
  const TRun exported = Spawn(ProgramCommand(args, ExportTask(args.Work, "huge", out)), programEnv);
  const QString file = out + "/huge.bin";
  bool met =
      ReportHuge("export", exported, size, QFile(file).size() == size && FileMd5(file) == expected);
  const TRun imported = Spawn(ProgramCommand(args, ImportTask(args.Work, "back", out)), programEnv);
  const Oid newOid = Oid(db.Value("select data from " + back + " where name = 'huge'").toUInt());
  met = ReportHuge("import", imported, size, newOid != 0 && ObjectMd5(newOid) == expected) && met;
  db.Value("select lo_unlink(data) from " + table);
  db.Value("select lo_unlink(data) from " + back);
  db.Value("drop table " + table);
  db.Value("drop table " + back);
  QDir(out).removeRecursively();
  return met;
}

} // namespace

int main(int argc, char** argv) {
  return RunBenchmark(argc, argv, "bench_largeobjects", [](const TBenchArgs& args) {
    TDb db;
    const QStringList programEnv = ProgramEnv(args.Work);
    const QString out = args.Work + "/out";
    bool allMet = true;
    EnsureTable(db, Objects);
    const QString table = QString("%1.%2").arg(Schema, Objects.Name);
    const QStringList program = ProgramCommand(args, ExportTask(args.Work, Objects.Name, out));
    const QStringList bare{args.Floor, table, out};
    const std::vector<TContender> contenders{{"sorvanto export task",
                                              [&] {
                                                EmptyFolder(out);
                                                const TRun run = Spawn(program, programEnv);
                                                CheckFolder(out, Objects, "sorvanto");
                                                return run;
                                              },
                                              true},
                                             {"libpq lo_read floor", [&] {
                                                EmptyFolder(out);
                                                const TRun run = Spawn(bare);
                                                CheckFolder(out, Objects, "the floor");
                                                return run;
                                              }}};
    allMet = Compare(QString("%1: %2 large objects of %3 KiB")
                         .arg(table)
                         .arg(Objects.Count)
                         .arg(Objects.Size / 1024),
                     "lo", args.Runs, Objects.Size, contenders, {{0, 1, 1.25}}) &&
             allMet;
    const int gib = qEnvironmentVariableIntValue("SV_BENCH_LO_GIB");
    if (gib > 0)
      allMet = MeasureHugeObject(db, args, programEnv, gib) && allMet;
    return allMet;
  });
}
