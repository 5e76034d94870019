/*
 * Runs the built program as a scheduler would, against a live PostgreSQL role and an SSH tunnel,
 * and checks that the password never appears in readable files, in any process's command line or
 * in the log. A fixture creates a role with a random password and a schema holding one row, and
 * drops them again afterwards. Each run is inspected while it is still going, once the log shows a
 * line written mid-run, and again after it ends. Two further tests check that a crash while the
 * password is awaited writes no core file, and that the help text names ways to pass a password
 * that others cannot read.
 */
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "TestEnv.h"
#include "ULobExportSession.h"
#include "UPostgresDBLogonOption.h"
#include "USSHConnection.h"

namespace {

// Returns empty when the file cannot be opened, so a missing log or process entry reads as holding
// nothing.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text);
  // Permissions are narrowed to the owner after writing, so the script and the password file are
  // readable only by the test user.
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// The program as a scheduler starts it: no display, no password variable.
void Prepare(QProcess& p) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // PGPASSWORD is dropped so the password can reach the program only in the way each case chooses.
  for (const char* k : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PGPASSWORD"})
    env.remove(k);
  p.setProcessEnvironment(env);
}

// Waits until the file exists and holds the text; false when the process
// ends first or the time is up.
bool WaitForText(const QString& file, const QByteArray& text, const QProcess& p) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 60000) {
    // With an empty text, contains always succeeds, so the call then only waits for the file to
    // appear; the tests use this to wait until the log is open.
    if (QFile::exists(file) && ReadAll(file).contains(text))
      return true;
    // A process that has already ended can no longer write the text, so the wait stops early
    // instead of using the full 60 seconds.
    if (p.state() == QProcess::NotRunning)
      return false;
    QThread::msleep(20);
  }
  return false;
}

// Where one of the secrets can be read: files under the folder (but the
// given ones, which the user made to hold a password) and the command lines
// of every process.
QStringList PlacesHolding(const QList<QByteArray>& secrets, const QString& folder,
                          const QStringList& inputs) {
  QStringList found;
  auto check = [&](const QString& place, const QByteArray& data) {
    // A place is added once for each secret it contains, so a file holding both passwords appears
    // twice in the result.
    for (const QByteArray& s : secrets)
      if (data.contains(s))
        found << place;
  };
  QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString f = files.next();
    // The inputs are left out because the user put the password there on purpose; the isFile check
    // drops entries that are not regular files.
    if (!inputs.contains(f) && files.fileInfo().isFile())
      check(f, ReadAll(f));
  }
  for (const QString& pid : QDir("/proc").entryList(QDir::Dirs))
    if (pid.toInt() > 0)
      check("/proc/" + pid + "/cmdline", ReadAll("/proc/" + pid + "/cmdline"));
  return found;
}

class SecretsTest : public ::testing::Test {
protected:
  void SetUp() override {
    SV_REQUIRE_SSHD();
    const auto pid = QCoreApplication::applicationPid();
    Role = QString("sv_secret_%1").arg(pid);
    Schema = QString("sv_secret_s%1").arg(pid);
    // The random base-36 suffix makes the password unique to this run, so any hit found later can
    // only come from this test.
    Password = "Pw-" + QString::number(QRandomGenerator::global()->generate64(), 36);
    Dir = TTestEnv::Home() + "/secrets";
    QDir().mkpath(Dir + "/out");
    Log = Dir + "/run.log";
    // The role is a login superuser so the script can change its own password; the row with id 1
    // and the two bytes 01 02 is what the export case must write out.
    TTestEnv::Psql(QString("drop role if exists %1; create role %1 login superuser password '%2';"
                           "drop schema if exists %3 cascade; create schema %3;"
                           "create table %3.t (id int, data bytea);"
                           "insert into %3.t values (1, '\\x0102')")
                       .arg(Role, Password, Schema));
  }
  void TearDown() override {
    // The guard skips the cleanup when SetUp did not get as far as naming the schema, or when no
    // database port is known.
    if (!Schema.isEmpty() && TTestEnv::PgPort())
      TTestEnv::Psql("drop schema if exists " + Schema + " cascade; drop role if exists " + Role);
  }

  QStringList LogonArgs() const {
    return {"server=" + TTestEnv::PgHost(), "port=" + QString::number(TTestEnv::PgPort()),
            "username=" + Role, "database=" + TTestEnv::PgDatabase()};
  }

  QString Role, Schema, Password, Dir, Log;
};

} // namespace

TEST_F(SecretsTest, NoPasswordIsInTheClearInLogsFilesOrTheProcessList) {
  // A script that sets the password (the log must not show it) and then
  // runs long enough to be looked at.
  const QString script = Dir + "/script.sql";
  // pg_sleep(1.5) keeps the process running after the log line, leaving time to search the files
  // and the process list mid-run.
  WriteFile(script, QString("alter role %1 password '%2';\nselect pg_sleep(1.5);\n")
                        .arg(Role, Password)
                        .toUtf8());
  const QString passwordFile = Dir + "/password";
  WriteFile(passwordFile, Password.toUtf8() + "\n");
  // A task whose logon, tunnel included, is stored in it, and whose rows
  // take a while to read.
  TLobExportSession export_;
  export_.Schema = Schema;
  export_.Table = "t";
  export_.LobField = "data";
  export_.NameField = "id";
  export_.ExtType = 1;
  export_.Ext = "bin";
  // The sleep inside the subquery delays reading the row by about a second, so the tunnel run is
  // still alive when it is inspected.
  export_.Where = "id in (select 1 from pg_sleep(1))";
  export_.UnloadFolder = Dir + "/out";
  const QString task = Dir + "/tunnel.elt";
  export_.SaveToFile(task);
  TPostgresDBLogonOption logon;
  logon.Username = Role;
  logon.Password = Password;
  logon.Server = TTestEnv::PgHost();
  logon.Port = QString::number(TTestEnv::PgPort());
  logon.Database = TTestEnv::PgDatabase();
  logon.UseUnicode = "True";
  logon.UseSSH = true;
  logon.SSHOption()->SSHHost = TSshEnv::Host();
  logon.SSHOption()->SSHPort = TSshEnv::Port();
  logon.SSHOption()->SSHUserName = TSshEnv::User();
  logon.SSHOption()->SSHPassword = TSshEnv::Password();
  // The logon, with both the database and the SSH password, goes into the task file; that file is
  // under Home and not among the inputs, so it is searched and must not hold either secret in the
  // clear.
  logon.SaveToIni(task, "SourceDB");
  {
    // The known-hosts file gets the test server's line so the tunnel can check the host key
    // without asking.
    QDir().mkpath(QFileInfo(TSSHConnection::KeyStorageFile()).path());
    QFile known(TSSHConnection::KeyStorageFile());
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(TSshEnv::KnownHostLine().toUtf8() + '\n');
  }

  const QByteArray sqlStarted = "[info]\tstart execute sql.";
  // Each case passes the password in another way; only the plain argument is expected to produce
  // the warning in the log.
  const struct {
    const char* what;
    QStringList args;
    bool fromInput;
    QByteArray started; // a log line written while the run goes on
    bool warned;
  } cases[] = {
      {"password argument", LogonArgs() << "password=" + Password << "sql=" + script, false,
       sqlStarted, true},
      {"password file", LogonArgs() << "passwordfile=" + passwordFile << "sql=" + script, false,
       sqlStarted, false},
      {"standard input",
       LogonArgs() << "password=-"
                   << "sql=" + script,
       true, sqlStarted, false},
      {"task file with a tunnel", {"task=" + task}, false, "[info]\t" + task.toUtf8(), false},
  };
  const QList<QByteArray> secrets = {Password.toUtf8(), TSshEnv::Password().toUtf8()};
  const QStringList inputs = {script, passwordFile};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QFile::remove(Log);
    QProcess p;
    Prepare(p);
    // Every case writes to the same log, removed beforehand, so each search sees only this run's
    // output.
    p.start(TTestEnv::Program(), c.args + QStringList{"logfile=" + Log});
    ASSERT_TRUE(p.waitForStarted());
    if (c.fromInput) {
      // Waiting for the password, with the log open.
      ASSERT_TRUE(WaitForText(Log, "", p));
      EXPECT_EQ(PlacesHolding(secrets, TTestEnv::Home(), inputs), QStringList());
      p.write(Password.toUtf8() + "\n");
      p.waitForBytesWritten();
      // Closing the write channel ends standard input after the one line.
      p.closeWriteChannel();
    }
    ASSERT_TRUE(WaitForText(Log, c.started, p)) << ReadAll(Log).constData();
    EXPECT_EQ(p.state(), QProcess::Running) << "the run ended before it was looked at";
    EXPECT_EQ(PlacesHolding(secrets, TTestEnv::Home(), inputs), QStringList()) << "during the run";
    // For the argument case the program must overwrite its own argument, leaving one asterisk per
    // password character in /proc cmdline; for example, a 15-character password becomes 15
    // asterisks.
    if (c.args.contains("password=" + Password))
      EXPECT_TRUE(ReadAll(QString("/proc/%1/cmdline").arg(p.processId()))
                      .contains("password=" + QByteArray(Password.size(), '*')));

    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << ReadAll(Log).constData() << p.readAllStandardError().constData();
    EXPECT_EQ(PlacesHolding(secrets, TTestEnv::Home(), inputs), QStringList()) << "after the run";
    // The mask keeps the owner, group and other bits of Qt's permission flags and ignores the user
    // bits; the result must be owner read and write only, so the log is neither executable nor
    // open to others.
    EXPECT_EQ(QFile::permissions(Log) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray log = ReadAll(Log);
    EXPECT_EQ(log.contains("[warn]\tThe password was given as an argument"), c.warned)
        << log.constData();
    // Only the SQL cases run the script, whose alter role statement must appear in the log with
    // the password replaced by three asterisks.
    if (c.started == sqlStarted)
      EXPECT_TRUE(log.contains("alter role " + Role.toUtf8() + " password ***;"))
          << log.constData();
  }
  // The export names its file after id 1 with the bin extension, and the file must hold the two
  // bytes inserted in SetUp.
  EXPECT_EQ(ReadAll(Dir + "/out/1.bin"), QByteArray("\x01\x02"));
}

TEST_F(SecretsTest, ACrashLeavesNoCoreFile) {
  // The program waits for its password; a crash then must not write the
  // memory of the process to disk, where a plain program would.
  const QString cwd = Dir + "/cores";
  QDir().mkpath(cwd);
  auto start = [&](QProcess& p, const QString& program, const QStringList& args) {
    Prepare(p);
    p.setWorkingDirectory(cwd);
    // The modifier runs in the child before exec and lifts the core size limit, so a missing core
    // can only come from the program itself.
    p.setChildProcessModifier([] {
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      ::setrlimit(RLIMIT_CORE, &unlimited);
    });
    p.start(program, args);
    ASSERT_TRUE(p.waitForStarted());
  };
  auto crash = [&](QProcess& p) {
    ::kill(pid_t(p.processId()), SIGSEGV);
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::CrashExit);
  };
  auto cores = [&] { return QDir(cwd).entryList({"core*"}, QDir::Files); };

  QProcess plain;
  // sleep serves as the plain program; if its crash leaves no core in the working folder, the
  // machine cannot show the difference and the test is skipped.
  start(plain, "/bin/sleep", {"60"});
  QThread::msleep(200);
  crash(plain);
  if (cores().isEmpty())
    GTEST_SKIP() << "this machine writes no core files into the working folder ("
                 << ReadAll("/proc/sys/kernel/core_pattern").trimmed().constData() << ")";
  // Its cores are removed so the later check sees only files from the second crash.
  for (const QString& f : cores())
    QFile::remove(cwd + "/" + f);

  // A job to run, or the command line is refused before the password is read.
  const QString script = Dir + "/crash.sql";
  WriteFile(script, "select 1;\n");
  QProcess sorvanto;
  start(sorvanto, TTestEnv::Program(),
        LogonArgs() << "password=-"
                    << "sql=" + script << "logfile=" + Log);
  // Once the log exists, the program is waiting for the password on standard input.
  ASSERT_TRUE(WaitForText(Log, "", sorvanto));
  crash(sorvanto);
  EXPECT_EQ(cores(), QStringList());
}

TEST(CommandLineHelp, ShowsWaysToPassThePasswordThatOthersCannotRead) {
  QProcess p;
  p.start(TTestEnv::Program(), {"--help"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString help = QString::fromUtf8(p.readAllStandardOutput());
  for (const char* part : {"passwordfile=FILE", "password=-", "~/.pgpass (PGPASSFILE)"})
    EXPECT_TRUE(help.contains(part)) << part << "\n" << qPrintable(help);
  // Only the text after Examples: is checked, so password= may appear in the option list above it,
  // but no example may put a password on the command line.
  const QString examples = help.mid(help.indexOf("Examples:"));
  ASSERT_FALSE(examples.isEmpty());
  EXPECT_FALSE(examples.contains("password=")) << qPrintable(examples);
}
