// What the transfer benchmarks share: a libpq connection from libpq's
// environment, running and measuring a process, medians, random bytes and
// the program's logon arguments and home. Header only; each benchmark
// includes it from its main.cpp.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <libpq-fe.h>
#include <map>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace bench {

// The two data sets of the transfer benchmarks: few large values and many
// small ones.
struct TDataSet {
  const char* Name;
  int Count; // values (rows or files)
  int Size;  // bytes of each
};
inline constexpr TDataSet DataSets[] = {{"big", 1000, 256 * 1024}, {"small", 20000, 2 * 1024}};

[[noreturn]] inline void Fail(const QString& message) {
  throw std::runtime_error(message.toStdString());
}

// One connection with the logon of PGHOST, PGPORT, PGUSER, PGPASSWORD and
// PGDATABASE.
class TDb {
public:
  TDb() : FConn(PQconnectdb("")) {
    if (PQstatus(FConn) != CONNECTION_OK)
      Fail(QString::fromUtf8(PQerrorMessage(FConn)));
  }
  ~TDb() { PQfinish(FConn); }
  TDb(const TDb&) = delete;
  TDb& operator=(const TDb&) = delete;

  // Runs the statement; the first value of its first row, if any.
  QString Value(const QString& sql) {
    PGresult* r = PQexec(FConn, sql.toUtf8().constData());
    return Finish(r);
  }
  // Runs the statement with text ($1 ...) and binary values.
  void Exec(const QString& sql, const std::vector<QByteArray>& texts,
            const std::vector<QByteArray>& binaries = {}) {
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const QByteArray& t : texts) {
      values.push_back(t.constData());
      lengths.push_back(int(t.size()));
      formats.push_back(0);
    }
    for (const QByteArray& b : binaries) {
      values.push_back(b.constData());
      lengths.push_back(int(b.size()));
      formats.push_back(1);
    }
    Finish(PQexecParams(FConn, sql.toUtf8().constData(), int(values.size()), nullptr, values.data(),
                        lengths.data(), formats.data(), 0));
  }

private:
  QString Finish(PGresult* r) {
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    const QString v = ok && PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
    const QString error = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
      Fail(error);
    return v;
  }

  PGconn* FConn;
};

// Fills the bytes with the next values of a xorshift generator:
// incompressible, and the same for the same state.
inline void FillRandom(QByteArray& data, quint64& x) {
  auto* p = reinterpret_cast<quint64*>(data.data());
  for (qsizetype k = 0; k < data.size() / 8; ++k) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    p[k] = x;
  }
}

// Creates schema.<t.Name> (id serial, name "f<i>", data bytea with storage
// EXTERNAL) of t.Count values of t.Size bytes, unless it holds such rows
// already. fill makes the i-th value (1-based) from the generator state;
// incompressible random bytes by default.
inline void EnsureByteaTable(TDb& db, const char* schema, const TDataSet& t,
                             const std::function<void(int, QByteArray&, quint64&)>& fill = {}) {
  const QString q = QString("%1.%2").arg(schema, t.Name);
  const QString expected = QString("%1/%2").arg(t.Count).arg(t.Size);
  QString have;
  try {
    have = db.Value("select count(*) || '/' || min(octet_length(data)) from " + q +
                    " having min(octet_length(data)) = max(octet_length(data))");
  } catch (const std::exception&) {
  }
  if (have == expected)
    return;
  std::printf("creating %s: %d rows of %d KiB ...\n", qPrintable(q), t.Count, t.Size / 1024);
  std::fflush(stdout);
  db.Value(QString("create schema if not exists %1").arg(schema));
  db.Value("drop table if exists " + q);
  db.Value("create table " + q + " (id serial primary key, name text, data bytea)");
  db.Value("alter table " + q + " alter column data set storage external");
  db.Value("begin");
  QByteArray data(t.Size, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  for (int i = 1; i <= t.Count; ++i) {
    if (fill)
      fill(i, data, x);
    else
      FillRandom(data, x);
    db.Exec("insert into " + q + " (name, data) values ($1, $2)", {"f" + QByteArray::number(i)},
            {data});
  }
  db.Value("commit");
  db.Value("vacuum analyze " + q);
}

struct TRun {
  double Ms = 0;
  long MaxRssKiB = 0;
  int ExitCode = 0;
};

// Runs the program with its arguments (and extra environment values), waits
// for it and measures it. An exit code other than 0 or one of allowedExits
// fails the benchmark.
inline TRun Spawn(const QStringList& command, const QStringList& env = {},
                  const std::vector<int>& allowedExits = {}) {
  std::vector<QByteArray> args;
  for (const QString& a : command)
    args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  // A child forked from this process counts this process's memory in its
  // peak until it runs the program: the peak it reports can be no lower.
  long ownRssKiB = 0;
  if (QFile status("/proc/self/status"); status.open(QIODevice::ReadOnly))
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:"))
        ownRssKiB = line.mid(6).trimmed().split(' ').first().toLong();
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
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code != 0 && std::find(allowedExits.begin(), allowedExits.end(), code) == allowedExits.end())
    Fail(QString("%1 failed (exit %2)").arg(command.first()).arg(code));
  // Below 64 MiB it hides no miss of a memory target.
  if (ownRssKiB > 64 * 1024 && usage.ru_maxrss <= ownRssKiB + 1024)
    std::fprintf(stderr,
                 "note: the peak memory of %s (%ld KiB) is no more than the benchmark's own (%ld "
                 "KiB): it says nothing of the program\n",
                 qPrintable(command.first()), usage.ru_maxrss, ownRssKiB);
  return {(end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6, usage.ru_maxrss,
          code};
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A new folder under the temp folder; empty when it cannot be made.
inline QString MakeWorkFolder(const char* name) {
  QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/" + name + ".XXXXXX";
  return mkdtemp(tmpl.data()) ? QString::fromLocal8Bit(tmpl) : QString();
}

// Writes a task file (INI text with CR LF line ends); returns its path.
inline QString WriteTaskFile(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
    Fail("cannot write " + path);
  return path;
}

// The text of a task exporting the column data of schema.table into files
// named by the column name with the extension bin, in sub-folders of
// perFolder files when it is above 0.
inline QString ExportTaskText(const QString& schema, const QString& table, const QString& out,
                              int perFolder = 0) {
  return QString("[Export]\r\nFromType=0\r\nSchema=%1\r\nTable=%2\r\nWhere=\r\nQuery=\r\n"
                 "LobField=data\r\nNameType=0\r\nNameField=name\r\nExtType=1\r\nExtField=\r\n"
                 "Ext=bin\r\nUnloadFolder=%3\r\nSubFolderCreateType=%4\r\nSubCount=%5\r\n"
                 "SubField=\r\n")
      .arg(schema, table, out)
      .arg(perFolder > 0 ? 1 : 0)
      .arg(perFolder);
}

// The text of a task importing the .bin files of a folder (and of its
// sub-folders when recursive) into schema.table's columns name and data;
// extra: further keys, each line ending in CR LF.
inline QString ImportTaskText(const QString& schema, const QString& table, const QString& folder,
                              bool recursive = false, const QString& extra = QString()) {
  return QString("[Import]\r\nSchema=%1\r\nTable=%2\r\nLobField=data\r\nLoadFolder=%3\r\n"
                 "IncludeSubFolder=%4\r\nNameField=name\r\nHasFolderField=0\r\nFolderField=\r\n"
                 "IncludeNameExt=0\r\nImportType=0\r\nExtType=1\r\nExt=bin\r\n%5")
      .arg(schema, table, folder)
      .arg(recursive ? 1 : 0)
      .arg(extra);
}

// The program keeps its settings in a home of its own under the work folder.
inline QStringList ProgramEnv(const QString& work) {
  const QString home = work + "/home";
  return {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/config", "XDG_DATA_HOME=" + home + "/data"};
}

// The program's logon arguments for the server of libpq's environment.
inline QStringList LogonArgs() {
  return {"server=" + qEnvironmentVariable("PGHOST"),
          "port=" + qEnvironmentVariable("PGPORT", "5432"),
          "username=" + qEnvironmentVariable("PGUSER"),
          "password=" + qEnvironmentVariable("PGPASSWORD"),
          "database=" + qEnvironmentVariable("PGDATABASE")};
}

struct TBenchArgs {
  QString Sorvanto, Floor, Work;
  int Runs = 3;
};

// The frame of a benchmark's main: the arguments SORVANTO FLOOR [runs], a
// work folder that is removed at the end, failures reported. body returns
// whether every target was met. Exit code 0, 3 when a target was missed, 1
// when the benchmark failed, 2 for wrong arguments.
inline int RunBenchmark(int argc, char** argv, const char* name,
                        const std::function<bool(const TBenchArgs&)>& body) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SORVANTO FLOOR [runs]\n", name);
    return 2;
  }
  TBenchArgs args{argv[1], argv[2], MakeWorkFolder(name),
                  argc > 3 ? std::max(1, atoi(argv[3])) : 3};
  if (args.Work.isEmpty()) {
    std::fprintf(stderr, "%s: cannot make a work folder\n", name);
    return 1;
  }
  int rc = 0;
  try {
    rc = body(args) ? 0 : 3;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", name, e.what());
    rc = 1;
  }
  QDir(args.Work).removeRecursively();
  return rc;
}

// The program running a task file, logged on to the server of libpq's
// environment, with its log in the work folder.
inline QStringList ProgramCommand(const TBenchArgs& args, const QString& task) {
  return QStringList{args.Sorvanto, "task=" + task, "logfile=" + args.Work + "/run.log"} +
         LogonArgs();
}

// psql running one meta-command (a \copy) and stopping at an error.
inline QStringList PsqlCommand(const QString& metaCommand) {
  return {"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-c", metaCommand};
}

// The peak memory a run may take: 64 MiB beyond 1.1 x its largest value.
inline double RssLimitKiB(qint64 largestValue) {
  return 64 * 1024 + 1.1 * double(largestValue) / 1024.0;
}

// Runs the program runs times on one value of the given size (check
// verifies each run's result) and prints the peak RSS against the target
// for a single large value: 1.1 x the value + 64 MiB. True when it is met.
inline bool MeasureHugeRss(const QString& title, qint64 size, int runs,
                           const std::function<TRun()>& runOnce) {
  long rss = 0;
  for (int r = 1; r <= runs; ++r) {
    const TRun run = runOnce();
    rss = std::max(rss, run.MaxRssKiB);
    std::printf("huge  run %d: sorvanto %8.1f ms (%ld KiB peak)\n", r, run.Ms, run.MaxRssKiB);
    std::fflush(stdout);
  }
  const double limitKiB = RssLimitKiB(size);
  const bool met = rss < limitKiB;
  std::printf("%s, %d runs\n", qPrintable(title), runs);
  std::printf("  peak RSS %.1f MiB = %.3f x the value (target < 1.1 x the value + 64 MiB = %.1f "
              "MiB)  %s\n",
              rss / 1024.0, rss * 1024.0 / double(size), limitKiB / 1024.0,
              met ? "target met" : "TARGET MISSED");
  std::fflush(stdout);
  return met;
}

// One process a benchmark measures: the program or a baseline. Each run
// prepares, runs and checks one run and returns its measure. The program's
// own contenders have their peak memory checked.
struct TContender {
  QString Label; // "sorvanto import task"
  std::function<TRun()> Run;
  bool IsProgram = false;
};

// A target on the ratio of two contenders' medians: Of / Over <= Max.
struct TRatioTarget {
  int Of, Over;
  double Max;
};

// Runs each contender once untimed (to warm the server's cache and the file
// system), then runs times in turn; prints every run, the medians, the
// ratios asked for and the peak RSS of the program's runs. True when every
// ratio meets its target and every program run stays under RssLimitKiB.
inline bool Compare(const QString& title, const char* name, int runs, qint64 largestValue,
                    const std::vector<TContender>& c, const std::vector<TRatioTarget>& targets) {
  for (const TContender& one : c)
    one.Run();
  std::vector<std::vector<double>> times(c.size());
  std::vector<long> rss(c.size(), 0);
  for (int r = 1; r <= runs; ++r) {
    std::printf("%-5s run %d:", name, r);
    for (size_t i = 0; i < c.size(); ++i) {
      const TRun run = c[i].Run();
      times[i].push_back(run.Ms);
      rss[i] = std::max(rss[i], run.MaxRssKiB);
      std::printf(" (%c) %.1f ms", char('a' + i), run.Ms);
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::vector<double> median;
  for (const auto& t : times)
    median.push_back(Median(t));
  const double rssLimitKiB = RssLimitKiB(largestValue);
  bool met = true;
  std::printf("%s, median of %d runs\n", qPrintable(title), runs);
  for (size_t i = 0; i < c.size(); ++i) {
    std::printf("  (%c) %-40s : %9.1f ms", char('a' + i), qPrintable(c[i].Label), median[i]);
    if (c[i].IsProgram) {
      const bool ok = rss[i] < rssLimitKiB;
      met = met && ok;
      std::printf(", peak RSS %.1f MiB (target < %.1f MiB) %s", rss[i] / 1024.0,
                  rssLimitKiB / 1024.0, ok ? "met" : "MISSED");
    }
    std::printf("\n");
  }
  // The ratio of the fastest runs too: on a busy machine it shows what the
  // programs cost when nothing else ran (the targets go by the medians).
  const auto fastest = [&](size_t i) {
    return *std::min_element(times[i].begin(), times[i].end());
  };
  for (const TRatioTarget& t : targets) {
    const double ratio = median[t.Of] / median[t.Over];
    const double best = fastest(t.Of) / fastest(t.Over);
    const bool ok = t.Max <= 0 || ratio <= t.Max;
    met = met && ok;
    if (t.Max > 0)
      std::printf("  %c/%c = %.2f (target <= %.2f) %s   [fastest runs: %.2f]\n", char('a' + t.Of),
                  char('a' + t.Over), ratio, t.Max, ok ? "met" : "MISSED", best);
    else
      std::printf("  %c/%c = %.2f   [fastest runs: %.2f]\n", char('a' + t.Of), char('a' + t.Over),
                  ratio, best);
  }
  std::fflush(stdout);
  return met;
}

// An empty folder, with earlier runs' writes on disk so they do not slow
// the next one.
inline void EmptyFolder(const QString& folder) {
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  sync();
}

// What a table check gives for the data set's values: count, bytes and
// the md5 of their md5s (hex, by name in byte order).
inline QString ValuesCheck(const TDataSet& d, const std::map<QByteArray, QByteArray>& md5ByName) {
  QByteArray all;
  for (const auto& [name, md5] : md5ByName)
    all += md5;
  return QString("%1/%2/%3")
      .arg(d.Count)
      .arg(qint64(d.Count) * d.Size)
      .arg(QString::fromLatin1(QCryptographicHash::hash(all, QCryptographicHash::Md5).toHex()));
}

// Fails unless the folder holds one file of the data set's size per value.
inline void CheckFolder(const QString& folder, const TDataSet& t, const char* who) {
  qint64 files = 0, bytes = 0;
  for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
    it.next();
    ++files;
    bytes += it.fileInfo().size();
  }
  if (files != t.Count || bytes != qint64(t.Count) * t.Size)
    Fail(QString("%1 wrote %2 files, %3 bytes").arg(who).arg(files).arg(bytes));
}

} // namespace bench
