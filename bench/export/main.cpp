// Export benchmark: for two tables of incompressible bytea (storage
// EXTERNAL), 2,000 rows of 256 KiB and 50,000 rows of 2 KiB, runs in turn
//   (a) sorvanto with an export task (names from a column, fixed extension),
//   (b) the bare libpq floor (bench_export_floor), one file per row,
//   (c) psql's binary \copy of the same values to /dev/null,
// each as a process, several times, and prints the medians, the ratios a/b
// and a/c and the peak memory of (a). Logon from PGHOST, PGPORT, PGUSER,
// PGPASSWORD and PGDATABASE.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libpq-fe.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const Schema = "sv_bench_export";

struct TTable {
  const char* Name;
  int Rows;
  int ValueSize;
};
const TTable Tables[] = {{"big", 2000, 256 * 1024}, {"small", 50000, 2 * 1024}};

[[noreturn]] void Fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

class TDb {
public:
  TDb() : FConn(PQconnectdb("")) {
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail(QString::fromUtf8(PQerrorMessage(FConn)));
  }
  ~TDb() { PQfinish(FConn); }
  QString Value(const QString& sql) {
    PGresult* r = PQexec(FConn, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString v = ok && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    const QString error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
      Fail(error);
    return v;
  }
  void Insert(const QString& sql, const QByteArray& name, const QByteArray& data) {
    const char* values[] = {name.constData(), data.constData()};
    const int lengths[] = {int(name.size()), int(data.size())};
    const int formats[] = {0, 1};
    PGresult* r =
        PQexecParams(FConn, sql.toUtf8().constData(), 2, nullptr, values, lengths, formats, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
      Fail(error);
  }

private:
  PGconn* FConn;
};

// Creates the table unless it already holds the right rows.
void EnsureTable(TDb& db, const TTable& t) {
  const QString q = QString("%1.%2").arg(Schema, t.Name);
  const QString expected = QString("%1/%2").arg(t.Rows).arg(t.ValueSize);
  QString have;
  try {
    have = db.Value("select count(*) || '/' || min(octet_length(data)) from " + q +
                    " having min(octet_length(data)) = max(octet_length(data))");
  } catch (const std::exception&) {
  }
  if (have == expected)
    return;
  std::printf("creating %s: %d rows of %d KiB ...\n", qPrintable(q), t.Rows, t.ValueSize / 1024);
  std::fflush(stdout);
  db.Value(QString("create schema if not exists %1").arg(Schema));
  db.Value("drop table if exists " + q);
  db.Value("create table " + q + " (id serial primary key, name text, data bytea)");
  db.Value("alter table " + q + " alter column data set storage external");
  db.Value("begin");
  QByteArray data(t.ValueSize, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  for (int i = 1; i <= t.Rows; ++i) {
    auto* p = reinterpret_cast<quint64*>(data.data());
    for (int k = 0; k < t.ValueSize / 8; ++k) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      p[k] = x;
    }
    db.Insert("insert into " + q + " (name, data) values ($1, $2)", "f" + QByteArray::number(i),
              data);
  }
  db.Value("commit");
  db.Value("vacuum analyze " + q);
}

struct TRun {
  double Ms = 0;
  long MaxRssKiB = 0;
};

// Runs the program with its arguments (and extra environment values), waits
// for it and measures it; a non-zero exit fails the benchmark.
TRun Spawn(const QStringList& command, const QStringList& env = {}) {
  std::vector<QByteArray> args;
  for (const QString& a : command)
    args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid == 0) {
    for (const QString& e : env) {
      const int eq = e.indexOf('=');
      setenv(e.left(eq).toLocal8Bit().constData(), e.mid(eq + 1).toLocal8Bit().constData(), 1);
    }
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
    Fail("cannot run " + command.first());
  clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail(QString("%1 failed (exit %2)").arg(command.first()).arg(WEXITSTATUS(status)));
  return {(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6, usage.ru_maxrss};
}

void EmptyFolder(const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  sync(); // earlier runs' writes must not slow the next one
}

void CheckFolder(const QString& folder, const TTable& t, const char* who) {
  qint64 files = 0, bytes = 0;
  for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
    it.next();
    ++files;
    bytes += it.fileInfo().size();
  }
  if (files != t.Rows || bytes != qint64(t.Rows) * t.ValueSize)
    Fail(QString("%1 wrote %2 files, %3 bytes").arg(who).arg(files).arg(bytes));
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

QString WriteTask(const QString& dir, const TTable& t, const QString& out) {
  const QString path = dir + "/" + t.Name + ".elt";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    Fail("cannot write " + path);
  f.write(QString("[Export]\r\nFromType=0\r\nSchema=%1\r\nTable=%2\r\nWhere=\r\nQuery=\r\n"
                  "LobField=data\r\nNameType=0\r\nNameField=name\r\nExtType=1\r\nExtField=\r\n"
                  "Ext=bin\r\nUnloadFolder=%3\r\nSubFolderCreateType=0\r\nSubCount=0\r\n"
                  "SubField=\r\n")
              .arg(Schema, t.Name, out)
              .toUtf8());
  return path;
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_export SORVANTO FLOOR [runs]\n");
    return 2;
  }
  const QString sorvanto = argv[1], floor = argv[2];
  const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 3;
  QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/sv-bench-export.XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "bench_export: cannot make a work folder\n");
    return 1;
  }
  const QString work = QString::fromLocal8Bit(tmpl);
  int rc = 0;
  try {
    TDb db;
    for (const TTable& t : Tables)
      EnsureTable(db, t);
    // The program keeps its settings in a home of its own here.
    const QString home = work + "/home";
    const QStringList programEnv{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config",
                                 "XDG_DATA_HOME=" + home + "/data"};
    const QStringList logon{"server=" + qEnvironmentVariable("PGHOST"),
                            "port=" + qEnvironmentVariable("PGPORT", "5432"),
                            "username=" + qEnvironmentVariable("PGUSER"),
                            "password=" + qEnvironmentVariable("PGPASSWORD"),
                            "database=" + qEnvironmentVariable("PGDATABASE")};
    const QString out = work + "/out";
    bool allMet = true;
    for (const TTable& t : Tables) {
      const QString table = QString("%1.%2").arg(Schema, t.Name);
      const QString task = WriteTask(work, t, out);
      const QStringList program =
          QStringList{sorvanto, "task=" + task, "logfile=" + work + "/run.log"} + logon;
      const QStringList bare{floor, table, out};
      const QStringList psql{"psql",
                             "-X",
                             "-q",
                             "-v",
                             "ON_ERROR_STOP=1",
                             "-c",
                             "\\copy (select data from " + table +
                                 ") to '/dev/null' with (format binary)"};
      // One untimed round warms the server's cache and the file system.
      EmptyFolder(out);
      Spawn(program, programEnv);
      EmptyFolder(out);
      Spawn(bare);
      Spawn(psql);
      std::vector<double> a, b, c;
      long rss = 0;
      for (int r = 1; r <= runs; ++r) {
        EmptyFolder(out);
        TRun ra = Spawn(program, programEnv);
        CheckFolder(out, t, "sorvanto");
        EmptyFolder(out);
        TRun rb = Spawn(bare);
        CheckFolder(out, t, "the floor");
        TRun rc = Spawn(psql);
        a.push_back(ra.Ms);
        b.push_back(rb.Ms);
        c.push_back(rc.Ms);
        rss = std::max(rss, ra.MaxRssKiB);
        std::printf(
            "%-5s run %d: sorvanto %8.1f ms (%ld KiB peak), floor %8.1f ms, psql %8.1f ms\n",
            t.Name, r, ra.Ms, ra.MaxRssKiB, rb.Ms, rc.Ms);
        std::fflush(stdout);
      }
      const double ma = Median(a), mb = Median(b), mc = Median(c);
      const double rssLimitKiB = 64 * 1024 + t.ValueSize / 1024.0;
      const bool met = ma / mb <= 1.25 && rss < rssLimitKiB;
      allMet = allMet && met;
      std::printf("%s: %d rows of %d KiB, median of %d runs\n", qPrintable(table), t.Rows,
                  t.ValueSize / 1024, runs);
      std::printf("  (a) sorvanto export task : %9.1f ms, peak RSS %.1f MiB (target < %.2f MiB)\n",
                  ma, rss / 1024.0, rssLimitKiB / 1024.0);
      std::printf("  (b) libpq floor          : %9.1f ms\n", mb);
      std::printf("  (c) psql \\copy binary    : %9.1f ms\n", mc);
      std::printf("  a/b = %.2f (target <= 1.25), a/c = %.2f  %s\n", ma / mb, ma / mc,
                  met ? "targets met" : "TARGET MISSED");
      std::fflush(stdout);
    }
    rc = allMet ? 0 : 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_export: %s\n", e.what());
    rc = 1;
  }
  QDir(work).removeRecursively();
  return rc;
}
