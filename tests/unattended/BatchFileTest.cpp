/*
 * Tests that a logon and a saved export task become a shell script that runs unattended. The
 * fixture, derived from TransferDb, adds a three-row table to its schema and fills a PostgreSQL
 * logon from the test environment, and ExportTask saves an export task of that table. Each script
 * test fills a TLogonBatchOptions, needs Validate to succeed before WriteBatchFile, then checks
 * the script text, the file modes and the task's stored logon, and runs the script under a bare
 * sh. Two plain tests pin down the order of Validate's messages and how the logon text hides a
 * password.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include "TransferDb.h"
#include "UCryptUtil.h"
#include "ULobExportSession.h"
#include "ULogonBatchOptions.h"
#include "UMyIniFile.h"
#include "UPostgresDBLogonOption.h"

namespace {

// Read and write for the owner and nothing else. It is compared through Mode, so only the bits
// Mode keeps take part.
const auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  // A file that cannot be opened gives an empty array, so the comparison that uses it fails and
  // the test keeps running.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Owner, group and other bits.
int Mode(const QString& path) {
  // The mask keeps the 0x7000 owner, 0x0070 group and 0x0007 other flags of QFileDevice and drops
  // the 0x0700 user flags. Those describe the user running the test, so leaving them in would make
  // the result depend on who runs it.
  return int(QFile::permissions(path) & 0x7077);
}

// The fixture's logon, as the logon dialog leaves it after a logon.
void FillLogon(TPostgresDBLogonOption& o) {
  // The environment gives the port as a number, but the logon option holds it as text, as the
  // dialog does.
  o.Username = TTestEnv::PgUser();
  o.Password = TTestEnv::PgPassword();
  o.Server = TTestEnv::PgHost();
  o.Port = QString::number(TTestEnv::PgPort());
  o.Database = TTestEnv::PgDatabase();
  o.UseUnicode = QStringLiteral("True");
}

// A table of three rows and export tasks of it.
class ScriptTest : public TransferDb {
protected:
  // Each test gets a fresh table in the schema that TransferDb::SetUp provides.
  void SetUp() override {
    TransferDb::SetUp();
    // After a fatal failure in the base SetUp, the table is not made and the logon is not filled.
    if (HasFatalFailure())
      return;
    Exec("create table \"" + Schema + "\".t (id int, name text, data bytea)");
    // Row 3's bytea is empty, so its exported file is empty. The run check counts it among the
    // three files but reads only rows 1 and 2.
    Exec("insert into \"" + Schema +
         "\".t values (1, 'one', '\\x0a0b'), (2, 'two', '\\x01'), (3, 'three', '')");
    FillLogon(Logon);
  }

  // The files go to a plain folder: a task file cannot hold a line break
  // in a value.
  QString ExportTask(const QString& folder, const QString& out) {
    // The task file is saved into folder and the run writes into out, so both must exist first.
    QDir().mkpath(folder);
    QDir().mkpath(out);
    TLobExportSession s;
    s.Schema = Schema;
    s.Table = "t";
    s.LobField = "data";
    s.NameField = "name";
    // With ExtType 1 and Ext "bin", each file is named from the name column plus ".bin", as
    // one.bin and two.bin show later.
    s.ExtType = 1;
    s.Ext = "bin";
    s.UnloadFolder = out;
    s.SaveToFile(folder + "/nightly.elt");
    return folder + "/nightly.elt";
  }

  // Filled by SetUp. Tests pass its address to TLogonBatchOptions, so it must outlive every
  // options object, which a fixture member does.
  TPostgresDBLogonOption Logon;
};

} // namespace

TEST_F(ScriptTest, ScriptQuotesEveryPathAndRunsTheExportUnderSh) {
  const QString base = TTestEnv::Home() + "/scripts";
  QDir(base).removeRecursively();
  // Folder names that a shell would split, expand, substitute or end.
  const struct {
    const char* Folder;
    const char* Quoted; // the folder as the script must spell it
  } cases[] = {
      {"with blanks  here", "with blanks  here"},
      {"it's", "it'\\''s"},
      {"$HOME and ${PATH}", "$HOME and ${PATH}"},
      {"`id` $(id)", "`id` $(id)"},
      {"two\nlines", "two\nlines"},
      {"\"double\" \\ back", "\"double\" \\ back"},
      {"''", "'\\'''\\''"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Folder);
    const QString folder = base + "/" + QString::fromUtf8(c.Folder);
    // &c - cases is the case index, so the cases export to out0, out1 and so on. The file count of
    // one case then never includes files from an earlier one.
    const QString out = base + QString("/out%1").arg(&c - cases);
    const QString task = ExportTask(folder, out);
    // Group and other read bits are added on purpose, so the later Mode check shows that
    // WriteBatchFile narrows the task to its owner.
    QFile::setPermissions(task, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TLogonBatchOptions options;
    options.ParamName = "task";
    options.ProgramFile = SV_PROGRAM;
    options.SourceLogonOption = &Logon;
    // The same logon serves as source and target, and the loop below checks both stored sections.
    options.TargetLogonOption = &Logon;
    options.SessionFile = task;
    options.LogFile = folder + "/nightly.log";
    options.BatchFile = folder + "/nightly.sh";
    // WriteBatchFile is only called after Validate succeeds. ErrorMessage says which value stopped
    // it.
    ASSERT_TRUE(options.Validate()) << qPrintable(options.ErrorMessage);
    options.WriteBatchFile();

    const QString quoted = base + "/" + QString::fromUtf8(c.Quoted);
    // The script must match exactly, so it carries no password or logon value: only the quoted
    // program, task= and logfile=, each value single-quoted under the base folder.
    EXPECT_EQ(QString::fromUtf8(ReadAll(options.BatchFile)),
              "#!/bin/sh\n'" SV_PROGRAM "'  task='" + quoted + "/nightly.elt' logfile='" + quoted +
                  "/nightly.log'\n");
    // The script is readable, writable and executable by its owner alone.
    EXPECT_EQ(Mode(options.BatchFile), int(OwnerOnly | QFileDevice::ExeOwner));
    // The logon went into the task, readable by its owner only.
    EXPECT_EQ(Mode(task), int(OwnerOnly));
    TMyIniFile ini(task);
    for (const char* section : {"SourceDB", "TargetDB"}) {
      const QString stored = ini.ReadString(section, "Password", "");
      // ReadInteger returns an int, so the enum is converted before comparing.
      EXPECT_EQ(ini.ReadInteger(section, "PasswordEncrypted", 0), int(pfKeyFile));
      // The stored text must not contain the plain password, yet deciphering it with the same
      // key-file mode must give it back.
      EXPECT_FALSE(stored.contains(Logon.Password));
      EXPECT_EQ(DecryptPassword(stored, pfKeyFile), Logon.Password);
      EXPECT_EQ(ini.ReadString(section, "DBType", ""), "PostgreSQL");
      EXPECT_EQ(ini.ReadString(section, "Server", ""), Logon.Server);
    }
    EXPECT_EQ(ini.ReadString("Export", "Table", ""), "t");

    // Run as cron would: sh, another folder, no display, no password
    // variable.
    QProcess sh;
    // An empty environment, not the system one, so only PATH, HOME and XDG_CONFIG_HOME reach sh
    // and the program.
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", TTestEnv::Home());
    // The key file of the saved password: cron sets no XDG_CONFIG_HOME, and
    // so finds it in ~/.config where this test's home has it elsewhere.
    env.insert("XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME"));
    sh.setProcessEnvironment(env);
    // With "/" as the working folder, only the absolute paths written into the script can lead to
    // the task, the log and the output.
    sh.setWorkingDirectory("/");
    sh.start("sh", {options.BatchFile});
    // Waits 60 seconds at most. A run still going by then stops this case, because nothing after
    // it can be checked.
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().constData();
    const auto files = FilesUnder(out);
    // Three rows give three files, including the empty one of row 3.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("one.bin"), QByteArray("\x0a\x0b"));
    EXPECT_EQ(files.at("two.bin"), QByteArray("\x01"));
    const QStringList log = LogLines(options.LogFile);
    ASSERT_FALSE(log.isEmpty());
    // The log opens with the task path behind "[info]\t" and closes with the summary, which starts
    // with the record count.
    EXPECT_EQ(log.first(), "[info]\t" + task);
    EXPECT_TRUE(log.last().startsWith("3 records")) << qPrintable(log.join('\n'));
  }
}

// A logon whose password lives in ~/.pgpass makes a script too: the task
// stores no password and the run finds it where libpq looks.
TEST_F(ScriptTest, ALogonWithoutPasswordRunsWithThePasswordFile) {
  const QString folder = TTestEnv::Home() + "/pgpass";
  QDir(folder).removeRecursively();
  const QString task = ExportTask(folder, folder + "/out");
  // Cleared after ExportTask and before Validate, so the logon has a user but no password when the
  // script is made.
  Logon.Password.clear();
  TLogonBatchOptions options;
  options.ParamName = "task";
  options.ProgramFile = SV_PROGRAM;
  // Only a source logon is given, so only [SourceDB] is checked.
  options.SourceLogonOption = &Logon;
  options.SessionFile = task;
  options.LogFile = folder + "/nightly.log";
  options.BatchFile = folder + "/nightly.sh";
  ASSERT_TRUE(options.Validate()) << qPrintable(options.ErrorMessage);
  // An empty password shows as empty quotes, not as the six asterisks the last test expects for
  // any real password.
  EXPECT_TRUE(options.GetSourceText().contains(" postgres_password=\"\" "))
      << qPrintable(options.GetSourceText());
  EXPECT_TRUE(options.GetPasswordNote().contains("~/.pgpass"));
  options.WriteBatchFile();
  // The default "x" would come back for an absent key, so this requires the key to exist with an
  // empty value.
  EXPECT_EQ(TMyIniFile(task).ReadString("SourceDB", "Password", "x"), "");

  // A home of its own, so the first run can find no .pgpass at all.
  const QString home = folder + "/home";
  QDir().mkpath(home);
  // Each run gets only PATH and HOME, so a password can come only from that home's files.
  const auto run = [&] {
    QProcess sh;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", home);
    sh.setProcessEnvironment(env);
    sh.start("sh", {options.BatchFile});
    EXPECT_TRUE(sh.waitForFinished(60000));
    return sh.exitCode();
  };
  // The first run comes before any .pgpass exists and must fail at logon with exit code 1.
  EXPECT_EQ(run(), 1) << "no password anywhere: the logon fails";
  QFile pgpass(home + "/.pgpass");
  ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
  // The libpq password-file format is host:port:database:username:password. The password comes
  // from the environment because Logon.Password was cleared.
  pgpass.write(
      QString("%1:%2:%3:%4:%5\n")
          .arg(Logon.Server, Logon.Port, Logon.Database, Logon.Username, TTestEnv::PgPassword())
          .toUtf8());
  pgpass.close();
  // libpq ignores a .pgpass that group or others can read, so owner-only mode is needed for the
  // second run to log on.
  pgpass.setPermissions(OwnerOnly);
  EXPECT_EQ(run(), 0) << qPrintable(LogLines(options.LogFile).join('\n'));
  EXPECT_EQ(FilesUnder(folder + "/out").size(), 3u);
}

// Fields are set one step at a time and stay set. Each step must fail with the next message, which
// fixes the order: user name, server, port, task name, log name, batch name, batch equal to task,
// then task existence. The database is never set and never asked for.
TEST(LogonBatchOptions, ChecksLogonThenFileNamesInOrder) {
  const QString dir = TTestEnv::Home() + "/validate";
  QDir().mkpath(dir);
  const QString task = dir + "/a.elt";
  // Writing one key creates the task file, so the existence check can pass once the other names
  // are right.
  TMyIniFile(task).WriteString("Export", "Table", "t");
  TPostgresDBLogonOption logon;
  TLogonBatchOptions options;
  options.SourceLogonOption = &logon;
  options.TargetLogonOption = &logon;
  const struct {
    QString* Field;
    QString Value;
    // The sixth step sets BatchFile to the task itself. The next two steps change SessionFile, so
    // batch and task differ again and the existence check speaks: a missing file and a folder give
    // the same message.
    QString Message; // with this value and the ones before it set
  } steps[] = {
      {nullptr, "", "Please enter Username."},
      {&logon.Username, "u", "Please enter Server (hostname or ip)."},
      {&logon.Server, "s", "Please enter Port."},
      {&logon.Port, "5432", "Please enter sessoin file name."},
      {&options.SessionFile, task, "Please enter log file name."},
      {&options.LogFile, dir + "/a.log", "Please enter batch file name."},
      {&options.BatchFile, task, "The batch file must not be the task file."},
      {&options.SessionFile, dir + "/missing.elt",
       "The task file \"" + dir + "/missing.elt\" does not exist."},
      {&options.SessionFile, dir, "The task file \"" + dir + "\" does not exist."},
  };
  // A step with no Field only checks the message for the state as it stands.
  for (const auto& s : steps) {
    if (s.Field)
      *s.Field = s.Value;
    EXPECT_FALSE(options.Validate()) << qPrintable(s.Message);
    EXPECT_EQ(options.ErrorMessage, s.Message);
  }
  // A present task and a batch name of its own make every check pass.
  options.SessionFile = task;
  options.BatchFile = dir + "/a.sh";
  EXPECT_TRUE(options.Validate());
  // No logon at all: only the names count.
  TLogonBatchOptions bare;
  bare.SessionFile = task;
  bare.LogFile = "a.log";
  bare.BatchFile = "a.sh";
  EXPECT_TRUE(bare.Validate());
  // With no source logon, both the logon text and its type name are empty.
  EXPECT_EQ(bare.GetSourceText(), "");
  EXPECT_EQ(bare.GetSourceTypeName(), "");
}

TEST(LogonBatchOptions, LogonTextShowsSixAsterisksForAnyPassword) {
  TPostgresDBLogonOption logon;
  logon.Username = "bob";
  logon.Server = "db.example";
  logon.Database = "sales";
  logon.Port = "5433";
  logon.UseUnicode = "True";
  TLogonBatchOptions options;
  options.SourceLogonOption = &logon;
  // The passwords include quotes and a fake password=" inside the value, so the mask must not
  // depend on what the password holds.
  for (const QString password : {"x", "a much longer secret", "se\"cr\"et", "password=\"p"}) {
    logon.Password = password;
    EXPECT_EQ(options.GetSourceText(),
              " postgres_username=\"bob\" postgres_password=\"******\" "
              "postgres_server=\"db.example\" postgres_database=\"sales\" postgres_port=\"5433\" "
              "postgres_unicode=\"True\"")
        << qPrintable(password);
    // The masking works on the returned text and leaves the logon's password unchanged.
    EXPECT_EQ(logon.Password, password);
  }
  EXPECT_EQ(options.GetSourceTypeName(), "PostgreSQL");
  // MaskPassword replaces the value between the quotes after password= with six asterisks and
  // leaves the other pairs as they are.
  EXPECT_EQ(TLogonBatchOptions::MaskPassword(" user=\"u\" password=\"abc\" port=\"1\""),
            " user=\"u\" password=\"******\" port=\"1\"");
  // Text without a password pair comes back unchanged.
  EXPECT_EQ(TLogonBatchOptions::MaskPassword("no password here"), "no password here");
}
