/*
 * Runs the built program as a child process and checks its exit codes, log lines, written files
 * and database changes. The program is started as a scheduler would start it: no display variables
 * and no PGPASSWORD. The fixture makes a schema named after the process id, holding a three-row
 * table, and drops it in TearDown. Its helpers write the password to an owner-only file for the
 * logon arguments, run the program, collect its log and save export tasks. Most tests run a table
 * of cases and compare logs with ExpectLines, where "*" lets times and server messages vary. In
 * these cases 1 marks a run refused before any work, 2 a failure during the work, and 3 a finished
 * run with some rows or files not done. A check run uses 2 whenever it cannot check.
 */
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "TransferDb.h"
#include "ULobExportSession.h"
#include "ULobImportSession.h"
#include "UMRUList.h"
#include "UMyIniFile.h"
#include "URegistry.h"
#include "UStorage.h"

namespace {

// Group 1 is the record count. Elapsed time is HH:MM:SS.mmm after four spaces. Group 2 is the rest
// of the line, which a clean run leaves empty.
const QString Summary = R"(^(\d+) records    Elapsed: \d\d:\d\d:\d\d\.\d{3}(.*)$)";

// The real program, run as a process with the test's home: the desktop
// program and the command-line one, the same cases for each.
class CmdLineTest : public ::testing::Test {
protected:
  void SetUp() override {
    SV_REQUIRE_PG();
    Dir = TTestEnv::Home() + "/cmd";
    QDir(Dir).removeRecursively();
    QDir().mkpath(Dir + "/out");
    Log = Dir + "/run.log";
    // The process id in the name keeps concurrent test processes out of each other's schema. The
    // drop first clears a schema left by an earlier run with the same id.
    Schema = QString("sv_cmd_%1").arg(QCoreApplication::applicationPid());
    // Row 2's name is 300 characters, too long for a file name, so an export named by name fails
    // on it ("a failed row"). Row 3's data is NULL.
    TTestEnv::Psql(QString("drop schema if exists %1 cascade; create schema %1;"
                           "create table %1.t (id int, name text, data bytea);"
                           "insert into %1.t values (1, 'one', '\\x0a0b'), (2, repeat('n', 300), "
                           "'\\x01'), (3, 'three', null)")
                       .arg(Schema));
  }
  void TearDown() override {
    // No schema name means SetUp stopped before making one, and a port of 0 leaves nothing to drop
    // from.
    if (!Schema.isEmpty() && TTestEnv::PgPort())
      TTestEnv::Psql("drop schema if exists " + Schema + " cascade");
  }

  // The password in a file only its owner reads, as a scheduled run gets it.
  static QStringList LogonArgs(const QString& password = TTestEnv::PgPassword()) {
    // The file is named after the MD5 of the password, so each password gets its own file and the
    // same password reuses the same file.
    const QString file =
        TTestEnv::Home() + "/pw-" +
        QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Md5).toHex();
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(password.toUtf8() + "\n");
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Five arguments in this order. Tests that number arguments count from 1, so the first
    // argument after these is argument 6.
    return {"server=" + TTestEnv::PgHost(), "port=" + QString::number(TTestEnv::PgPort()),
            "username=" + TTestEnv::PgUser(), "passwordfile=" + file,
            "database=" + TTestEnv::PgDatabase()};
  }

  struct TResult {
    // Stays -1 when the program did not end normally, which a wrong exit code check then also
    // shows.
    int ExitCode = -1;
    QString StdErr, StdOut;
    QStringList Log;
  };
  // The program as a scheduler starts it: no display, no password variable.
  static void Prepare(QProcess& p) {
    // Starts from the real environment and removes only the display variables, so no window can
    // open, and PGPASSWORD, so the password must come from the arguments, the task or a password
    // file.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* k : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PGPASSWORD"})
      env.remove(k);
    p.setProcessEnvironment(env);
  }
  TResult Sorvanto(const QStringList& args, const QString& workingFolder = QString()) {
    QProcess p;
    Prepare(p);
    if (!workingFolder.isEmpty())
      p.setWorkingDirectory(workingFolder);
    p.start(TTestEnv::Program(), args);
    TResult r;
    // A run longer than 60 seconds, or a crash, is a failure, and the result then holds no output
    // or log.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
      ADD_FAILURE() << qPrintable(TTestEnv::ProgramName()) << " did not end normally";
      return r;
    }
    r.ExitCode = p.exitCode();
    r.StdErr = QString::fromUtf8(p.readAllStandardError());
    r.StdOut = QString::fromUtf8(p.readAllStandardOutput());
    r.Log = TransferDb::LogLines(Log);
    // The log is removed after reading, so the next run's lines are not appended to this run's.
    QFile::remove(Log);
    return r;
  }

  // An export task of the table: names from "name", extension "bin".
  QString ExportTask(const QString& fileName, const QString& nameField = "name",
                     const QString& where = "") {
    // Saved into Dir and exporting to Dir/out. An empty where selects every row.
    TLobExportSession s;
    s.Schema = Schema;
    s.Table = "t";
    s.LobField = "data";
    s.NameField = nameField;
    s.ExtType = 1;
    s.Ext = "bin";
    s.Where = where;
    s.UnloadFolder = Dir + "/out";
    const QString path = Dir + "/" + fileName;
    s.SaveToFile(path);
    return path;
  }

  static void WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    // ASSERT_TRUE returns from this helper only. The calling test keeps running without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // A task run without failed records logs its task and its summary only.
  static void ExpectCleanRun(const TResult& r, const QString& task, int records) {
    EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.StdErr + r.Log.join('\n'));
    // Exactly two lines, so a warning or failed row in between fails the check.
    ASSERT_EQ(r.Log.size(), 2) << qPrintable(r.Log.join('\n'));
    EXPECT_EQ(r.Log[0], "[info]\t" + task);
    QRegularExpressionMatch m = QRegularExpression(Summary).match(r.Log[1]);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(r.Log[1]);
    EXPECT_EQ(m.captured(1), QString::number(records));
    // Nothing may follow the elapsed time, which is where failed-row counts would appear.
    EXPECT_EQ(m.captured(2), "");
  }

  // Only files, sorted by name, so the result can be compared with a fixed list.
  QStringList OutFiles() const { return QDir(Dir + "/out").entryList(QDir::Files, QDir::Name); }

  QString Dir, Log, Schema;
};

// Lines match exactly, or by their start where the expected line ends in
// "*", or by their end where it starts with "*".
void ExpectLines(const QStringList& actual, const QStringList& expected) {
  // The counts must match first, and ASSERT_EQ leaves ExpectLines if they differ.
  ASSERT_EQ(actual.size(), expected.size()) << qPrintable(actual.join('\n'));
  for (int i = 0; i < expected.size(); ++i) {
    // A trailing "*" is checked before a leading one, so "*" alone, chopped to an empty prefix,
    // matches any line, and a pattern with both is matched by its start only.
    if (expected[i].endsWith('*'))
      EXPECT_TRUE(actual[i].startsWith(expected[i].chopped(1))) << qPrintable(actual[i]);
    else if (expected[i].startsWith('*'))
      EXPECT_TRUE(actual[i].endsWith(expected[i].mid(1))) << qPrintable(actual[i]);
    else
      EXPECT_EQ(actual[i], expected[i]);
  }
}

} // namespace

TEST_F(CmdLineTest, FailuresAreLoggedWithTheirExitCodes) {
  // Three tasks of the same table: a good one, one whose name column does not exist, and one whose
  // where clause is not valid SQL.
  const QString task = ExportTask("good.elt");
  const QString missingColumn = ExportTask("column.elt", "nope");
  const QString badWhere = ExportTask("where.elt", "name", "id = = 1");
  // A default import session saves a task with no table, which the "import task without a table"
  // case expects to be refused.
  TLobImportSession import;
  import.SaveToFile(Dir + "/load.ilt");
  // An [Import] section in a .elt file, so the program finds no [Export] section.
  WriteFile(Dir + "/other.elt", "[Import]\r\nTable=t\r\n");
  // A named pipe, for the case that a task which is not a regular file is refused. The test stops
  // if it cannot be made.
  ASSERT_EQ(mkfifo(QFile::encodeName(Dir + "/pipe.elt").constData(), 0600), 0);
  // Three statements with a division by zero in the middle, so the final table count shows where
  // the run stopped.
  WriteFile(Dir + "/bad.sql", "create table " + Schema.toUtf8() +
                                  ".before (x int);\nselect 1/0;\ncreate table " + Schema.toUtf8() +
                                  ".after (x int);\n");
  const QString logFile = "logfile=" + Log;
  const QStringList logon = LogonArgs();
  // Each case runs with an empty out folder. Cases without logon arguments show that a folder as
  // task is refused before any logon, while a missing task file or an sql= script without logon
  // values is reported as a logon failure. With a logon, a missing file is named as such.
  struct {
    const char* what;
    QStringList args;
    int exitCode;
    QStringList lines;
  } cases[] = {
      {"no logon values",
       {"task=" + task, logFile},
       1,
       {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
      {"sql without task or logon values",
       {"sql=" + Dir + "/bad.sql", logFile},
       1,
       {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
      {"missing task without logon values",
       {"task=" + Dir + "/none.elt", logFile},
       1,
       {"[error]\tCan not logon Source DB, no cmd params, no ini values."}},
      {"wrong password",
       LogonArgs("wrong") << logFile << "task=" + task,
       1,
       {"[error]\tException on logon.",
        "[error]\tCan not via cmd login database " + TTestEnv::PgDatabase() + ". *"}},
      {"missing task",
       logon + QStringList{"task=" + Dir + "/none.elt", logFile},
       1,
       {"[error]\ttask file: " + Dir + "/none.elt not exists."}},
      {"a folder as task",
       {"task=" + Dir + "/out", logFile},
       1,
       {"[error]\ttask file: " + Dir + "/out is a folder."}},
      {"a pipe as task",
       logon + QStringList{"task=" + Dir + "/pipe.elt", logFile},
       1,
       {"[error]\ttask file: " + Dir + "/pipe.elt is not a regular file."}},
      {"task file without its section",
       logon + QStringList{"task=" + Dir + "/other.elt", logFile},
       1,
       {"[info]\t" + Dir + "/other.elt",
        "[error]\tInvalid task file \"" + Dir + "/other.elt\": it has no [Export] section."}},
      {"missing column",
       logon + QStringList{"task=" + missingColumn, logFile},
       2,
       {"[info]\t" + missingColumn, "column \"nope\" does not exist"}},
      {"rejected select",
       logon + QStringList{"task=" + badWhere, logFile},
       2,
       {"[info]\t" + badWhere, "syntax error at or near \"=\""}},
      {"import task without a table",
       logon + QStringList{"task=" + Dir + "/load.ilt", logFile},
       1,
       {"[info]\t" + Dir + "/load.ilt", "[error]\tInvalid task file \"" + Dir +
                                            "/load.ilt\": Table is empty; it names the table "
                                            "the files go into."}},
      {"failing statement",
       logon + QStringList{"sql=" + Dir + "/bad.sql", logFile},
       2,
       {"[info]\tstart execute sql.", "[info]\tcreate table *", "select 1/0;",
        "create table " + Schema + ".after (x int);", "[error]\tException on execute sql: *",
        "[info]\tend execute sql."}},
      {"missing sql file",
       logon + QStringList{"sql=" + Dir + "/none.sql", logFile},
       1,
       {"[info]\tstart execute sql.", "[error]\tException on execute sql: *",
        "[info]\tend execute sql."}},
      {"a failed row",
       logon + QStringList{"task=" + task, logFile},
       3,
       {"[info]\t" + task, "Serial: 2", "*: File name too long. On Save LOB to file.",
        "*.  1 rows can not convert."}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed and made again each time, so a case cannot see files written by an earlier one.
    QDir(Dir + "/out").removeRecursively();
    QDir().mkpath(Dir + "/out");
    TResult r = Sorvanto(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.StdErr);
    ExpectLines(r.Log, c.lines);
  }
  // The statements before the failing one took effect, the ones after not.
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_tables where schemaname = '" + Schema + "'"),
            "2");
  EXPECT_EQ(TTestEnv::Psql("select string_agg(tablename, ',' order by tablename) from pg_tables "
                           "where schemaname = '" +
                           Schema + "'"),
            "before,t");
}

// A task named in capitals runs; a port that is no number never becomes
// the default port of whatever server answers there.
TEST_F(CmdLineTest, TaskNamesInCapitalsRunAndPortsMustBeNumbers) {
  // Both tasks name files by id, so rows 1 to 3 give 1.bin to 3.bin.
  const QString upper = ExportTask("E2.ELT", "id");
  // A logon stored in the task without port or password, so the cases with a bad [SourceDB] Port
  // fail on the port before any connection.
  const QString stored = ExportTask("stored.elt", "id");
  TMyIniFile ini(stored);
  ini.WriteString("SourceDB", "Server", TTestEnv::PgHost());
  ini.WriteString("SourceDB", "Username", TTestEnv::PgUser());
  ini.WriteString("SourceDB", "Database", TTestEnv::PgDatabase());
  QStringList server = LogonArgs();
  // The logon arguments without port=, so each case can supply its own port key.
  server.removeIf([](const QString& a) { return a.startsWith("port="); });
  const QString logFile = "logfile=" + Log;
  struct {
    const char* what;
    const char* port; // [SourceDB] Port, nullptr to run E2.ELT
    QStringList args;
    int exitCode;
    QStringList lines;
  } cases[] = {
      {"extension in capitals",
       nullptr,
       LogonArgs() << "task=" + upper << logFile,
       0,
       {"[info]\t" + upper, "3 records    Elapsed: *"}},
      {"port= with a letter",
       nullptr,
       server << "port=56800x"
              << "task=" + upper << logFile,
       1,
       {"[error]\tException on logon.", "[error]\tport=56800x is not a port number (1 to 65535)."}},
      {"postgres_port= out of range",
       nullptr,
       server << "postgres_port=70000"
              << "task=" + upper << logFile,
       1,
       {"[error]\tException on logon.",
        "[error]\tpostgres_port=70000 is not a port number (1 to 65535)."}},
      {"[SourceDB] Port with a letter",
       "56800x",
       {"task=" + stored, logFile},
       1,
       {"[error]\tException on logon.",
        "[error]\t[SourceDB] Port=56800x is not a port number (1 to 65535)."}},
      {"[SourceDB] Port of 0",
       "0",
       {"task=" + stored, logFile},
       1,
       {"*Port=0 is not a port number (1 to 65535)."}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The port is written into the stored task just before its case runs.
    if (c.port)
      TMyIniFile(stored).WriteString("SourceDB", "Port", c.port);
    TResult r = Sorvanto(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.StdErr);
    // A refused logon may log other lines first, so only the last lines are compared.
    if (c.exitCode == 1)
      ExpectLines(r.Log.mid(r.Log.size() - c.lines.size()), c.lines);
    else
      ExpectLines(r.Log, c.lines);
  }
  // Only the first case got as far as exporting.
  EXPECT_EQ(OutFiles(), (QStringList{"1.bin", "2.bin", "3.bin"})) << "only E2.ELT ran";
}

// A task written on Windows names its folders C:\... or \\server\share:
// mapped in config.ini they go where the user meant, unmapped the task is
// refused. A relative folder is the task file's, wherever the run starts.
TEST_F(CmdLineTest, WindowsPathsAreMappedOrRefusedAndRelativeFoldersAreTheTasks) {
  QDir().mkpath(Dir + "/tasks");
  QDir().mkpath(Dir + "/elsewhere");
  // The task lives in Dir/tasks, so relative folders can be told apart from the working folder.
  const QString task = ExportTask("tasks/win.elt", "id");
  // The program reads [PathMap] from this file. Its folder is made so the writes below can create
  // it.
  const QString config = GetConfigIniFileName();
  QDir().mkpath(QFileInfo(config).path());
  // The refusal message, built for the task's path and the offending key and value.
  const auto refused = [&](const QString& key, const QString& value) {
    return "[error]\tInvalid task file \"" + task + "\": " + key + "=" + value +
           " is a Windows path; give a folder of this machine or map the drive in config.ini "
           "[PathMap].";
  };
  // The cases show that map keys match regardless of letter case and slash direction, that the
  // longest matching key wins over "C:\", that a trailing slash on a mapped folder gives no double
  // slash, and that a map for another drive or share does not stop a refusal.
  const QString mapped = Dir + "/mapped";
  const struct {
    const char* what;
    QString folder;  // UnloadFolder as the task file holds it
    QStringList map; // [PathMap] lines
    QString workingFolder;
    int exitCode;
    QStringList lines;
    QString landed; // where the files must be
  } cases[] = {
      {"C:\\ unmapped",
       "C:\\export\\docs",
       {},
       Dir,
       1,
       {"[info]\t" + task, refused("UnloadFolder", "C:\\export\\docs")},
       ""},
      {"c:/ unmapped",
       "c:/export/docs",
       {"D:\\export=" + mapped},
       Dir,
       1,
       {"[info]\t" + task, refused("UnloadFolder", "c:/export/docs")},
       ""},
      {"\\\\server\\share unmapped",
       "\\\\srv\\share\\x",
       {"\\\\srv\\other=" + mapped},
       Dir,
       1,
       {"[info]\t" + task, refused("UnloadFolder", "\\\\srv\\share\\x")},
       ""},
      {"C:\\ mapped, the longest prefix",
       "C:\\Export\\docs\\2020",
       {"C:\\=/nowhere", "c:\\export=" + mapped},
       Dir,
       0,
       {"[info]\t" + task,
        "UnloadFolder=C:\\Export\\docs\\2020 is " + mapped +
            "/docs/2020 (config.ini [PathMap] c:\\export).",
        "3 records    Elapsed: *"},
       mapped + "/docs/2020"},
      {"c:/ mapped",
       "c:/export/docs",
       {"C:\\export=" + mapped + "/"},
       Dir,
       0,
       {"[info]\t" + task,
        "UnloadFolder=c:/export/docs is " + mapped + "/docs (config.ini [PathMap] C:\\export).",
        "3 records    Elapsed: *"},
       mapped + "/docs"},
      {"\\\\server\\share mapped",
       "\\\\FileServer\\scans\\in",
       {"\\\\fileserver\\scans=" + mapped},
       Dir,
       0,
       {"[info]\t" + task,
        "UnloadFolder=\\\\FileServer\\scans\\in is " + mapped +
            "/in (config.ini [PathMap] \\\\fileserver\\scans).",
        "3 records    Elapsed: *"},
       mapped + "/in"},
      {"relative, from the tasks' folder",
       "out/rel",
       {},
       Dir + "/tasks",
       0,
       {"[info]\twin.elt",
        "UnloadFolder=out/rel is " + Dir + "/tasks/out/rel (relative to the task file's folder).",
        "3 records    Elapsed: *"},
       Dir + "/tasks/out/rel"},
      {"relative, from another folder",
       "out/rel",
       {},
       Dir + "/elsewhere",
       0,
       {"[info]\t../tasks/win.elt",
        "UnloadFolder=out/rel is " + Dir + "/tasks/out/rel (relative to the task file's folder).",
        "3 records    Elapsed: *"},
       Dir + "/tasks/out/rel"},
      {"relative, from the root",
       "out/rel",
       {},
       "/",
       0,
       {"[info]\t" + task,
        "UnloadFolder=out/rel is " + Dir + "/tasks/out/rel (relative to the task file's folder).",
        "3 records    Elapsed: *"},
       Dir + "/tasks/out/rel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Removed before each case, so its [PathMap] holds only that case's lines.
    QFile::remove(config);
    for (const QString& line : c.map)
      TMyIniFile(config).WriteString("PathMap", line.section('=', 0, 0), line.section('=', 1));
    TMyIniFile(task).WriteString("Export", "UnloadFolder", c.folder);
    QDir(mapped).removeRecursively();
    QDir(Dir + "/tasks/out").removeRecursively();
    // The task argument as a user in that working folder would type it, and it is also the path
    // the first log line shows.
    const QString taskArg = c.workingFolder == Dir + "/tasks"       ? "win.elt"
                            : c.workingFolder == Dir + "/elsewhere" ? "../tasks/win.elt"
                                                                    : task;
    TResult r = Sorvanto(LogonArgs() << "task=" + taskArg << "logfile=" + Log, c.workingFolder);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.StdErr + r.Log.join('\n'));
    ExpectLines(r.Log, c.lines);
    if (!c.landed.isEmpty())
      EXPECT_EQ(QDir(c.landed).entryList(QDir::Files, QDir::Name),
                (QStringList{"1.bin", "2.bin", "3.bin"}));
    // On this machine backslashes are ordinary name characters, so a run that took the Windows
    // path as a relative name would create such a folder. For example, Dir + "/C:\export\docs"
    // must not exist. For the relative case run from Dir/tasks, the literal path is the landing
    // folder, so the check is skipped.
    const QString literal = QDir::cleanPath(c.workingFolder + "/" + c.folder);
    if (literal != c.landed)
      EXPECT_FALSE(QFileInfo::exists(literal)) << "no folder of that name in the working folder";
    // Mapping happens only at run time and is never written back into the task.
    EXPECT_EQ(TMyIniFile(task).ReadString("Export", "UnloadFolder", ""), c.folder)
        << "the run leaves the task file as it was";
  }
  QFile::remove(config);
}

// Files named on the command line the Windows way go through the map too;
// a relative one stays relative to the working folder, as for any command.
TEST_F(CmdLineTest, WindowsPathsOnTheCommandLineAndAMappedImportFolder) {
  const QString mapped = Dir + "/share";
  QDir().mkpath(mapped + "/scans");
  WriteFile(mapped + "/scans/7.bin", "seven");
  TLobImportSession s;
  s.Schema = Schema;
  s.Table = "t";
  s.LobField = "data";
  s.NameField = "id";
  // A Windows-form load folder, reachable only through the map added later.
  s.LoadFolder = "S:\\scans";
  s.SaveToFile(mapped + "/load.ilt");
  const QString config = GetConfigIniFileName();
  QDir().mkpath(QFileInfo(config).path());
  // With no config file, both the task and the log file named the Windows way must be refused.
  QFile::remove(config);

  TResult r = Sorvanto(LogonArgs() << "task=S:\\load.ilt"
                                   << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 1);
  ExpectLines(r.Log, {"[error]\ttask=S:\\load.ilt is a Windows path; give a file of this machine "
                      "or map the drive in config.ini [PathMap]."});
  r = Sorvanto(LogonArgs() << "task=" + mapped + "/load.ilt"
                           << "logfile=L:\\run.log");
  EXPECT_EQ(r.ExitCode, 1);
  // A log file that cannot be mapped cannot be written, so the refusal appears on standard error,
  // prefixed with the program name.
  EXPECT_EQ(r.StdErr, TTestEnv::ProgramName() +
                          ": logfile=L:\\run.log is a Windows path; give a file of this "
                          "machine or map the drive in config.ini [PathMap].\n");

  // The key "s:" has no backslash and a lower-case letter, yet it maps both S:\load.ilt and
  // S:\scans.
  TMyIniFile(config).WriteString("PathMap", "s:", mapped);
  TMyIniFile(config).WriteString("PathMap", "L:\\", Dir);
  r = Sorvanto(LogonArgs() << "task=S:\\load.ilt"
                           << "logfile=L:\\run.log");
  EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.StdErr + r.Log.join('\n'));
  // The log file's mapping is logged first, then the task's, then the task, then the load folder's
  // mapping from inside the task.
  ExpectLines(r.Log,
              {"[info]\tlogfile=L:\\run.log is " + Log + " (config.ini [PathMap] L:\\).",
               "[info]\ttask=S:\\load.ilt is " + mapped + "/load.ilt (config.ini [PathMap] s:).",
               "[info]\t" + mapped + "/load.ilt",
               "LoadFolder=S:\\scans is " + mapped + "/scans (config.ini [PathMap] s:).",
               "1 records    Elapsed: *"});
  // The file 7.bin gives id 7, and its bytes become the row's data.
  EXPECT_EQ(TTestEnv::Psql("select encode(data, 'escape') from " + Schema + ".t where id = 7"),
            "seven");
  QFile::remove(config);
}

// A check exits 0 only when the folder and the column hold the same bytes,
// 3 when they do not, and 2 whenever it cannot check.
TEST_F(CmdLineTest, VerifyExitsZeroForTheSameBytesThreeForDifferencesTwoWhenItCannotRun) {
  // Row 2 is left out, because its over-long name cannot be a file name. The export is clean and
  // gives one.bin and three.bin.
  const QString task = ExportTask("v.elt", "name", "id <> 2");
  ExpectCleanRun(Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log), task, 2);
  // The same task saved with Verify set, so its run exports and then checks the folder.
  TLobExportSession withVerify;
  withVerify.LoadFromFile(task);
  withVerify.Verify = true;
  withVerify.SaveToFile(Dir + "/then.elt");
  const QString logFile = "logfile=" + Log;
  const QString one = Dir + "/out/one.bin";
  // The changes stay in place from case to case. The third case exports again, which restores
  // one.bin, but leaves old.bin from the second change as a file no row names.
  struct {
    const char* what;
    std::function<void()> change;
    QStringList args;
    int exitCode;
    QStringList lines;
  } cases[] = {
      {"the same bytes",
       [] {},
       LogonArgs() << "verify=" + task << logFile,
       0,
       {"[info]\tverify " + task, "*.  The folder and the column hold the same bytes."}},
      {"one byte changed",
       [&] { WriteFile(one, "\x0a\x0c"); },
       LogonArgs() << "verify=" + task << logFile,
       3,
       {"[info]\tverify " + task, "Serial: 1",
        "The file " + one + " differs from the value: it has its size but not its SHA-256.",
        "*1 rows have a file that differs from their value."}},
      {"an export that checks its folder and finds a file of another run",
       [&] { WriteFile(Dir + "/out/old.bin", "x"); },
       LogonArgs() << "task=" + Dir + "/then.elt" << logFile,
       3,
       {"[info]\t" + Dir + "/then.elt", "2 records    Elapsed: *",
        "Checking the folder against the column ...", Dir + "/out/old.bin",
        "No row names this file.", "*1 files are named by no row."}},
      {"no such task",
       [] {},
       LogonArgs() << "verify=" + Dir + "/none.elt" << logFile,
       2,
       {"[error]\ttask file: " + Dir + "/none.elt not exists."}},
      {"a task and a check at once",
       [] {},
       LogonArgs() << "verify=" + task << "task=" + task << logFile,
       2,
       {"[error]\ttask= and verify= do not go together: *"}},
      {"a refused logon",
       [] {},
       LogonArgs("wrong") << "verify=" + task << logFile,
       2,
       {"[error]\tException on logon.", "*"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs before the program, changing the folder the check reads.
    c.change();
    const TResult r = Sorvanto(c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.StdErr);
    ExpectLines(r.Log, c.lines);
  }
}

TEST_F(CmdLineTest, ExportsThatReplaceTheirOwnFilesOrCannotWriteDoNotExitZero) {
  // Every row then writes same.bin, so rows 2 and 3 each replace the file of a row before them.
  TTestEnv::Psql("update " + Schema + ".t set name = 'same'");
  const QString twice = ExportTask("twice.elt");
  const QString plain = Dir + "/plain";
  // A regular file where the task expects a folder, so the export cannot write and exits 2.
  WriteFile(plain, "");
  TLobExportSession s;
  s.LoadFromFile(twice);
  s.UnloadFolder = plain;
  s.SaveToFile(Dir + "/nofolder.elt");
  TResult r = Sorvanto(LogonArgs() << "task=" + twice << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 3) << "a row's file was replaced by a later row";
  ExpectLines(r.Log, {"[info]\t" + twice, "Serial: 2. *", "Serial: 3. *",
                      "2 files were written by more than one row; *", "3 records    Elapsed: *"});
  r = Sorvanto(LogonArgs() << "task=" + Dir + "/nofolder.elt"
                           << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 2);
  ExpectLines(r.Log, {"[info]\t" + Dir + "/nofolder.elt",
                      "\"" + plain + "\", the folder to export to, is not a folder."});
}

TEST_F(CmdLineTest, AnExportThatFindsAMissingLargeObjectDoesNotExitZero) {
  // An oid column: row 1 refers to a new large object and row 2 is NULL.
  TTestEnv::Psql("create table " + Schema + ".refs (id int, data oid); insert into " + Schema +
                 ".refs values (1, lo_from_bytea(0, 'one')), (2, null)");
  TLobExportSession s;
  s.Schema = Schema;
  s.Table = "refs";
  s.LobField = "data";
  s.NameField = "id";
  s.ExtType = 1;
  s.Ext = "bin";
  s.UnloadFolder = Dir + "/out";
  const QString task = Dir + "/refs.elt";
  s.SaveToFile(task);
  TResult r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 0) << "a NULL reference has no bytes to lose: "
                           << qPrintable(r.Log.join('\n'));
  EXPECT_TRUE(r.Log.filter("Serial: 2. The value is NULL").size() == 1)
      << qPrintable(r.Log.join('\n'));

  // The object of row 2 is gone: the task has to say the column holds
  // references, as the values no longer show it.
  TTestEnv::Psql("update " + Schema +
                 ".refs set data = (select lo_from_bytea(0, 'x')) where id = 2;"
                 "select lo_unlink(data) from " +
                 Schema + ".refs where id = 2");
  s.LargeObject = 1;
  s.SaveToFile(task);
  r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 3) << qPrintable(r.Log.join('\n'));
  EXPECT_TRUE(r.Log
                  .filter("1 files are empty: the large object their row refers to does not "
                          "exist.")
                  .size() == 1)
      << qPrintable(r.Log.join('\n'));
  // The row with the lost object still gets a file, of zero bytes, and the warning counts it.
  EXPECT_EQ(QFileInfo(Dir + "/out/2.bin").size(), 0);
  // Dropping the schema does not remove large objects, so row 1's object is unlinked here.
  TTestEnv::Psql("select lo_unlink(data) from " + Schema + ".refs where id = 1");
}

TEST_F(CmdLineTest, ImportTaskRunsWithItsExitCode) {
  QDir().mkpath(Dir + "/in/sub");
  // A file of 70003 bytes, compared after import by its MD5.
  WriteFile(Dir + "/in/4.bin", QByteArray(70000, 'x') + "end");
  WriteFile(Dir + "/in/sub/5.bin", "five");
  // Not a .bin file, so the extension filter skips it and counts it without making it a failure.
  WriteFile(Dir + "/in/skip.txt", "not a bin file");
  TLobImportSession s;
  s.Schema = Schema;
  s.Table = "t";
  s.LobField = "data";
  s.NameField = "id";
  s.LoadFolder = Dir + "/in";
  s.IncludeSubFolder = true;
  // FolderField receives the folder each file came from: Dir/in for 4.bin, Dir/in/sub for 5.bin.
  s.FolderField = "name";
  s.ExtType = 1;
  s.Ext = "bin";
  const QString task = Dir + "/load.ilt";
  s.SaveToFile(task);

  TResult r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  // The filter is the task's own choice: counted, and no failure.
  EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.Log.join('\n'));
  // Two lines. The summary is the second, and it must end with the count of skipped files.
  ExpectLines(r.Log, {"[info]\t" + task, "*.  1 files did not match the extension."});
  EXPECT_TRUE(r.Log.value(1).startsWith("2 records")) << qPrintable(r.Log.value(1));
  EXPECT_EQ(TTestEnv::Psql("select id || ':' || name || ':' || md5(data) from " + Schema +
                           ".t where id > 3 order by id"),
            "4:" + Dir + "/in:" +
                QCryptographicHash::hash(QByteArray(70000, 'x') + "end", QCryptographicHash::Md5)
                    .toHex() +
                "\n5:" + Dir +
                "/in/sub:" + QCryptographicHash::hash("five", QCryptographicHash::Md5).toHex());

  // Some files fail: the others are imported and the exit code says so.
  TTestEnv::Psql("delete from " + Schema + ".t where id > 3");
  // "six" cannot become an int id. That file fails, files 4 and 5 go in again, and the exit code
  // is 3.
  WriteFile(Dir + "/in/six.bin", "6");
  r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 3) << qPrintable(r.Log.join('\n'));
  ExpectLines(r.Log,
              {"[info]\t" + task, Dir + "/in/six.bin", "\"six\" can not insert to field \"id\"",
               "*.  1 rows can not convert.  1 files did not match the extension."});
  // The failing file adds two log lines, so the summary is the fourth line.
  EXPECT_TRUE(r.Log.value(3).startsWith("2 records")) << qPrintable(r.Log.value(3));
  EXPECT_EQ(TTestEnv::Psql("select string_agg(id::text, ',' order by id) from " + Schema + ".t"),
            "1,2,3,4,5");
}

// Arguments that do not say what to run run nothing: no logon, exit code 1,
// the problem and the usage line in the log and on standard error.
TEST_F(CmdLineTest, ArgumentsThatDoNotSayWhatToRunRunNothing) {
  const QString task = ExportTask("good.elt");
  const QString logFile = "logfile=" + Log;
  const QString name = TTestEnv::ProgramName();
  // The program's own name appears twice, which differs between the desktop and command-line
  // builds.
  const QString usage =
      QString("[error]\tUsage: %1 [key=value ...]  (%1 --help lists the keys)").arg(name);
  // Logged after the argument problem whenever no task=, verify= or sql= survives. In the last
  // case a good task survives, so it does not appear there.
  const QString nothing = "[error]\tNothing to run: give task=FILE, verify=FILE or sql=FILE.";
  const struct {
    const char* what;
    QStringList args;
    QStringList lines;
  } cases[] = {
      {"a mistyped key",
       QStringList{"tsk=" + task, logFile},
       {"[error]\tUnknown key \"tsk\" (argument 6).", nothing, usage}},
      {"a bare task file",
       QStringList{task, logFile},
       {"[error]\tArgument 6 has no \"=\": every argument is key=value.", nothing, usage}},
      {"an empty task",
       QStringList{"task=", logFile},
       {"[error]\tThe key \"task\" has no value (argument 6).", nothing, usage}},
      {"an empty script",
       QStringList{"sql= ", logFile},
       {"[error]\tThe key \"sql\" has no value (argument 6).", nothing, usage}},
      {"logon values alone", QStringList{logFile}, {nothing, usage}},
      {"a mistyped key next to a good task",
       QStringList{"task=" + task, "pasword=secret", logFile},
       {"[error]\tUnknown key \"pasword\" (argument 7).", usage}},
  };
  // The logon's five arguments come first.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The "sql= " case shows that a value of only a blank counts as no value.
    TResult r = Sorvanto(LogonArgs() + c.args);
    EXPECT_EQ(r.ExitCode, 1);
    ExpectLines(r.Log, c.lines);
    EXPECT_TRUE(r.StdErr.contains(QString("%1: Usage: %1 [key=value ...]").arg(name)))
        << qPrintable(r.StdErr);
    // The mistyped key is named, but its value never appears on standard error or in the log.
    EXPECT_FALSE(r.StdErr.contains("secret") || r.Log.join('\n').contains("secret"))
        << "a value is never repeated";
    EXPECT_TRUE(OutFiles().isEmpty()) << "nothing ran";
  }
  // Without a log file the problem still shows.
  TResult r = Sorvanto(LogonArgs() << "task=" + task << "logfile=");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.StdErr.contains(name + ": The key \"logfile\" has no value (argument 7)."))
      << qPrintable(r.StdErr);
  EXPECT_TRUE(OutFiles().isEmpty());
}

// A task file that lacks what a run needs, or says what the program cannot
// do, fails as it loads (exit code 1), naming the key; a key the program
// does not know is named as a warning and the task runs.
TEST_F(CmdLineTest, TaskFileMistakesAreFoundAsTheTaskLoads) {
  // Named by id, so a successful run gives three files.
  const QString task = ExportTask("good.elt", "id");
  const struct {
    const char* key;
    const char* value;
    int exitCode;
    QString line; // the second line of the log
  } cases[] = {
      {"SubFolderCreateType", "1", 1,
       "[error]\tInvalid task file \"" + task +
           "\": SubCount=0, it must be at least 1 with SubFolderCreateType=1."},
      {"Table", "", 1,
       "[error]\tInvalid task file \"" + task +
           "\": Table is empty; FromType=0 exports the rows of a table."},
      {"UnloadFolder", "", 1,
       "[error]\tInvalid task file \"" + task +
           "\": UnloadFolder names no folder; it is the folder the files go to."},
      {"LargeObject", "2", 1,
       "[error]\tInvalid task file \"" + task +
           "\": LargeObject=2, it must be 1 or 0 (or true/false, yes/no)."},
      {"SkipSameSise", "1", 0,
       "[warn]\tThe task file has a key this program does not know, which is ignored: "
       "SkipSameSise"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    QDir(Dir + "/out").removeRecursively();
    const QString copy = Dir + "/case.elt";
    QFile::remove(copy);
    // A fresh copy each case, so exactly one key differs from the good task.
    QFile::copy(task, copy);
    TMyIniFile(copy).WriteString("Export", c.key, c.value);
    TResult r = Sorvanto(LogonArgs() << "task=" + copy << "logfile=" + Log);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.Log.join('\n'));
    // The first line names the task. The second is the refusal or, for the unknown key, a warning
    // before the run.
    EXPECT_EQ(r.Log.value(1), QString(c.line).replace(task, copy));
    // A refused task exports nothing. The run that only warns exports all three rows.
    EXPECT_EQ(OutFiles().size(), c.exitCode == 0 ? 3 : 0);
  }
}

// A task says exactly what to do or runs nothing: "update" is no insert.
TEST_F(CmdLineTest, TaskValuesAreCheckedBeforeTheRun) {
  QDir().mkpath(Dir + "/in/sub");
  WriteFile(Dir + "/in/1.bin", "new one");
  WriteFile(Dir + "/in/sub/2.bin", "new two");
  const QString task = Dir + "/update.ilt";
  // Written by hand with CRLF line ends. ImportType holds a word instead of a number.
  WriteFile(task, "[Import]\r\nSchema=" + Schema.toUtf8() +
                      "\r\nTable=t\r\nLobField=data\r\nLoadFolder=" + Dir.toUtf8() +
                      "/in\r\nNameField=id\r\nImportType=update\r\nExt=bin\r\n");
  const QString table = "select string_agg(id || ':' || coalesce(encode(data, 'escape'), ''), ',' "
                        "order by id) from " +
                        Schema + ".t";
  // The table before the run, so "nothing ran" can be compared exactly.
  const QString rows = TTestEnv::Psql(table);
  TResult r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 1);
  ExpectLines(r.Log, {"[info]\t" + task, "[error]\tInvalid task file \"" + task +
                                             "\": ImportType=update, it must be 0 (insert) "
                                             "or 1 (update)."});
  EXPECT_EQ(TTestEnv::Psql(table), rows) << "nothing ran";

  // Written by hand in the usual words, the same task updates both rows.
  TMyIniFile(task).WriteString("Import", "ImportType", "1");
  TMyIniFile(task).WriteString("Import", "IncludeSubFolder", "true");
  r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  ExpectCleanRun(r, task, 2);
  // Row 3 had no file and keeps its NULL, shown as empty by the coalesce.
  EXPECT_EQ(TTestEnv::Psql(table), "1:new one,2:new two,3:");
}

// Eight tasks started together (a scheduler's batch) are all listed for
// the start-task dialog, by their absolute paths.
TEST_F(CmdLineTest, ParallelRunsKeepEveryRecentTask) {
  QStringList tasks;
  for (int i = 0; i < 8; ++i) {
    // Each task exports only row 1 into its own folder, so the parallel runs never write the same
    // file.
    tasks << ExportTask(QString("p%1.elt").arg(i), "id", "id = 1");
    TMyIniFile(tasks.last()).WriteString("Export", "UnloadFolder", Dir + QString("/out%1").arg(i));
    QDir().mkpath(Dir + QString("/out%1").arg(i));
  }
  // The registry key of the recent export-task list, emptied first so only these runs fill it.
  const QString key = "Software\\Quarnel\\Sorvanto\\ExportLobTasks";
  TRegistry().DeleteKey(key);
  std::vector<std::unique_ptr<QProcess>> runs;
  // The password file is written once: rewritten for each start, a run
  // could find it empty.
  const QStringList logon = LogonArgs();
  for (int i = 0; i < 8; ++i) {
    runs.push_back(std::make_unique<QProcess>());
    Prepare(*runs.back());
    // Relative task paths, from the tasks' folder.
    runs.back()->setWorkingDirectory(Dir);
    // The task and log names are relative, resolved against Dir.
    runs.back()->start(TTestEnv::Program(), QStringList(logon)
                                                << QString("task=p%1.elt").arg(i)
                                                << QString("logfile=p%1.log").arg(i));
  }
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(runs[i]->waitForFinished(60000));
    EXPECT_EQ(runs[i]->exitCode(), 0)
        << qPrintable(TransferDb::LogLines(Dir + QString("/p%1.log").arg(i)).join('\n'));
  }
  // Read after every run has ended. Both lists are sorted because the runs finish in any order.
  // ExportTask returns absolute paths, so each entry must have been stored absolute.
  QStringList listed = TMRUList(key).Items();
  listed.sort();
  tasks.sort();
  EXPECT_EQ(listed, tasks);
}

TEST_F(CmdLineTest, ALogFileThatCannotBeWrittenStopsTheRun) {
  const QString task = ExportTask("good.elt");
  // The log's folder does not exist.
  TResult r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Dir + "/missing/run.log");
  EXPECT_EQ(r.ExitCode, 1);
  EXPECT_TRUE(r.StdErr.startsWith(TTestEnv::ProgramName() + ": cannot write the log file \"" + Dir +
                                  "/missing/run.log\": "))
      << qPrintable(r.StdErr);
  // The run stops before exporting anything.
  EXPECT_TRUE(OutFiles().isEmpty()) << "nothing runs without its log";
}

TEST_F(CmdLineTest, TaskWithAStoredLogonRunsAndLogsItsSummary) {
  // A role whose password is stored in the task file's logon section in
  // the enciphered form task files have always used.
  const QString role = "sv_cmd_role_" + QString::number(QCoreApplication::applicationPid());
  // A login role created with a known password, dropped at the end of the test.
  TTestEnv::Psql("drop role if exists " + role + "; create role " + role +
                 " login superuser password 'secret'");
  const QString task = ExportTask("nightly.elt", "id", "id <> 2");
  TMyIniFile ini(task);
  ini.WriteString("SourceDB", "Server", TTestEnv::PgHost());
  ini.WriteString("SourceDB", "Port", QString::number(TTestEnv::PgPort()));
  ini.WriteString("SourceDB", "Username", role);
  ini.WriteString("SourceDB", "PasswordEncrypted", "1");
  ini.WriteString("SourceDB", "Password", "1C60FFF7FD537A70");
  ini.WriteString("SourceDB", "Database", TTestEnv::PgDatabase());
  ini.WriteString("SourceDB", "UseUnicode", "True");

  // The key names are given in other letter cases. An sql= naming a missing file beside task=
  // still leaves a clean two-line log, so only the task ran.
  TResult r = Sorvanto({"TASK=" + task, "LogFile=" + Log, "sql=" + Dir + "/none.sql"});
  ExpectCleanRun(r, task, 2);
  EXPECT_EQ(OutFiles(), (QStringList{"1.bin", "3.bin"}));
  QFile one(Dir + "/out/1.bin");
  ASSERT_TRUE(one.open(QIODevice::ReadOnly));
  EXPECT_EQ(one.readAll(), QByteArray("\x0a\x0b"));
  // Row 3's NULL data gives an empty 3.bin, not a missing file.
  EXPECT_EQ(QFileInfo(Dir + "/out/3.bin").size(), 0) << "a NULL value gives an empty file";

  // Command-line logon values win over the section, which here is wrong.
  ini.WriteString("SourceDB", "Password", "B0EDCA41B7026D87");
  QDir(Dir + "/out").removeRecursively();
  QDir().mkpath(Dir + "/out");
  // The full logon arguments, including their password file.
  r = Sorvanto(LogonArgs() << "task=" + task << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.Log.join('\n'));
  EXPECT_EQ(OutFiles(), (QStringList{"1.bin", "3.bin"}));

  // A password alone on the command line is the section's logon's: a
  // stored task is run with a password kept apart from it.
  for (const bool stored : {false, true}) {
    SCOPED_TRACE(stored ? "a wrong password in the section" : "no password in the section");
    if (!stored)
      ini.DeleteKey("SourceDB", "Password");
    QDir(Dir + "/out").removeRecursively();
    QDir().mkpath(Dir + "/out");
    const QStringList logon = LogonArgs("secret");
    // Only passwordfile= is passed, so server, user and database come from [SourceDB].
    r = Sorvanto({"task=" + task, "logfile=" + Log, logon.filter("passwordfile=").value(0)});
    EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.Log.join('\n'));
    EXPECT_EQ(OutFiles(), (QStringList{"1.bin", "3.bin"}));
    // Puts the wrong stored password in place for the second pass.
    ini.WriteString("SourceDB", "Password", "B0EDCA41B7026D87");
  }
  TTestEnv::Psql("drop role " + role);
}

// single=1 runs a script as one transaction: all of it or nothing.
TEST_F(CmdLineTest, ASingleTransactionScriptIsDoneWholeOrNotAtAll) {
  const QByteArray s = Schema.toUtf8();
  // Four scripts: one that fails in its middle, one that succeeds, one that commits part way, and
  // one that uses a savepoint.
  const QByteArray failing =
      "create table " + s + ".a (x int);\nselect 1/0;\ncreate table " + s + ".b (x int);\n";
  const QByteArray good = "create table " + s + ".a (x int);\ncreate table " + s + ".b (x int);\n";
  const QByteArray committing =
      "create table " + s + ".a (x int);\n-- done\ncommit;\ncreate table " + s + ".b (x int);\n";
  const QByteArray savepoints = "create table " + s + ".a (x int);\nsavepoint p;\ncreate table " +
                                s + ".b (x int);\nrollback to savepoint p;\n";
  // The committing script is refused before any statement runs. Its message shows the statement
  // with its comment and line break folded to one line. A savepoint and its rollback stay allowed
  // and undo only table b.
  const struct {
    const char* what;
    QStringList args;
    QByteArray script;
    int exitCode;
    const char* tables; // made in the schema besides t
    QString line;       // a line the log must hold
  } cases[] = {
      {"failing, as one transaction",
       {"single=1"},
       failing,
       2,
       "",
       "[info]\tthe script was rolled back: none of its statements took effect."},
      {"failing, the long key",
       {"SingleTransaction=true"},
       failing,
       2,
       "",
       "[info]\tthe script was rolled back: none of its statements took effect."},
      {"failing, statement by statement",
       {"single=0"},
       failing,
       2,
       "a",
       "[info]\tend execute sql."},
      {"good, as one transaction", {"single=1"}, good, 0, "a,b", "[info]\tend execute sql."},
      {"a script that commits itself",
       {"single=1"},
       committing,
       1,
       "",
       "[error]\tsingle=1: the script ends the transaction itself (\"-- done commit\"); nothing "
       "was run."},
      {"savepoints stay inside", {"single=1"}, savepoints, 0, "a", "[info]\tend execute sql."},
      {"not a switch", {"single=maybe"}, good, 1, "", "[error]\tsingle=maybe must be 1 or 0."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both tables are dropped first, so each case's table list shows only what that run left.
    TTestEnv::Psql("drop table if exists " + Schema + ".a, " + Schema + ".b");
    WriteFile(Dir + "/run.sql", c.script);
    TResult r = Sorvanto(LogonArgs() << "sql=" + Dir + "/run.sql"
                                     << "logfile=" + Log << c.args);
    EXPECT_EQ(r.ExitCode, c.exitCode) << qPrintable(r.Log.join('\n'));
    EXPECT_TRUE(r.Log.contains(c.line)) << qPrintable(r.Log.join('\n'));
    // coalesce turns "no tables" into an empty string, to match the cases that expect none.
    EXPECT_EQ(TTestEnv::Psql("select coalesce(string_agg(tablename, ',' order by tablename), '') "
                             "from pg_tables where schemaname = '" +
                             Schema + "' and tablename <> 't'"),
              c.tables);
  }
}

TEST_F(CmdLineTest, SqlScriptsAndHelp) {
  // The file starts with a UTF-8 byte-order mark, which must not reach the server. The non-ASCII
  // text must survive the round trip.
  WriteFile(Dir + "/ok.sql", "\xEF\xBB\xBF"
                             "create table " +
                                 Schema.toUtf8() + ".made (x text);\ninsert into " +
                                 Schema.toUtf8() + ".made values ('Grüße');\n");
  TResult r = Sorvanto(LogonArgs() << "sql=" + Dir + "/ok.sql"
                                   << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.Log.join('\n'));
  EXPECT_EQ(r.Log.first(), "[info]\tstart execute sql.");
  EXPECT_EQ(r.Log.last(), "[info]\tend execute sql.");
  EXPECT_EQ(TTestEnv::Psql("select x from " + Schema + ".made"), QString::fromUtf8("Grüße"));

  // Literals and bodies keep the file's own line breaks, whichever they are.
  WriteFile(Dir + "/breaks.sql", "insert into " + Schema.toUtf8() +
                                     ".made values ('a\nb'), ('c\r\nd');\ncreate function " +
                                     Schema.toUtf8() +
                                     ".f() returns text language sql as $$\nselect 'e\nf'\n$$;\n");
  r = Sorvanto(LogonArgs() << "sql=" + Dir + "/breaks.sql"
                           << "logfile=" + Log);
  EXPECT_EQ(r.ExitCode, 0) << qPrintable(r.Log.join('\n'));
  // Compared as hex, so an LF or CRLF inside a literal is seen exactly as the file held it.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(encode(convert_to(x, 'UTF8'), 'hex'), ',' order by "
                           "x) from " +
                           Schema + ".made where x <> 'Grüße'"),
            QString::fromLatin1(QByteArray("a\nb").toHex() + "," + QByteArray("c\r\nd").toHex()));
  EXPECT_EQ(TTestEnv::Psql("select encode(convert_to(" + Schema + ".f(), 'UTF8'), 'hex')"),
            QString::fromLatin1(QByteArray("e\nf").toHex()));

  // A transaction the script leaves open is rolled back: nothing is kept.
  WriteFile(Dir + "/open.sql",
            "begin;\ninsert into " + Schema.toUtf8() + ".made values ('not kept');\n");
  r = Sorvanto(LogonArgs() << "sql=" + Dir + "/open.sql"
                           << "logfile=" + Log);
  // A script that leaves a transaction open fails with 2, and the log still ends with the end
  // line.
  EXPECT_EQ(r.ExitCode, 2);
  EXPECT_TRUE(r.Log.contains("[error]\tException on execute sql: the script ended inside a "
                             "transaction; its work was rolled back"))
      << qPrintable(r.Log.join('\n'));
  EXPECT_EQ(r.Log.last(), "[info]\tend execute sql.");
  EXPECT_EQ(TTestEnv::Psql("select count(*) from " + Schema + ".made where x = 'not kept'"), "0");

  for (const char* help : {"--help", "-h"}) {
    // A help flag wins over task=: the program prints the usage and exits 0 without running the
    // task.
    r = Sorvanto({"task=x.elt", help});
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_TRUE(r.StdOut.startsWith("Usage: " + TTestEnv::ProgramName() + " [key=value ...]"))
        << help;
    // Only the desktop program has a window to open without arguments.
    EXPECT_EQ(r.StdOut.contains("Without arguments Sorvanto opens its window."),
              TTestEnv::ProgramName() == "sorvanto")
        << help;
    // The help text lists exit code 3, the single= switch and the LargeObject task key.
    EXPECT_TRUE(r.StdOut.contains("  3  the task finished, but some rows or files were not done"));
    EXPECT_TRUE(r.StdOut.contains("  single=1 ")) << "the switch of sql= scripts is listed";
    EXPECT_TRUE(
        r.StdOut.contains("  LargeObject=1|0      export and import: LobField refers to large"))
        << "the task key of large-object columns is listed";
  }
}
