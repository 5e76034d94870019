#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ModalWindow.h"
#include "TScriptedMessageHandler.h"
#include "TransferDb.h"
#include "UCryptUtil.h"
#include "ULobExportSession.h"
#include "ULogonBatchFileCreateDlg.h"
#include "ULogonBatchFileCreator.h"
#include "ULogonBatchOptions.h"
#include "UMyIniFile.h"
#include "UPostgresDBLogonOption.h"
#include "UTextEditorLauncher.h"

namespace {

const auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Owner, group and other bits.
int Mode(const QString& path) {
  return int(QFile::permissions(path) & 0x7077);
}

// The fixture's logon, as the logon dialog leaves it after a logon.
void FillLogon(TPostgresDBLogonOption& o) {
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
  void SetUp() override {
    TransferDb::SetUp();
    if (HasFatalFailure())
      return;
    Exec("create table \"" + Schema + "\".t (id int, name text, data bytea)");
    Exec("insert into \"" + Schema +
         "\".t values (1, 'one', '\\x0a0b'), (2, 'two', '\\x01'), (3, 'three', '')");
    FillLogon(Logon);
  }

  // The files go to a plain folder: a task file cannot hold a line break
  // in a value.
  QString ExportTask(const QString& folder, const QString& out) {
    QDir().mkpath(folder);
    QDir().mkpath(out);
    TLobExportSession s;
    s.Schema = Schema;
    s.Table = "t";
    s.LobField = "data";
    s.NameField = "name";
    s.ExtType = 1;
    s.Ext = "bin";
    s.UnloadFolder = out;
    s.SaveToFile(folder + "/nightly.elt");
    return folder + "/nightly.elt";
  }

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
    const QString out = base + QString("/out%1").arg(&c - cases);
    const QString task = ExportTask(folder, out);
    QFile::setPermissions(task, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther);
    TLogonBatchOptions options;
    options.ParamName = "task";
    options.ProgramFile = SV_PROGRAM;
    options.SourceLogonOption = &Logon;
    options.TargetLogonOption = &Logon;
    options.SessionFile = task;
    options.LogFile = folder + "/nightly.log";
    options.BatchFile = folder + "/nightly.sh";
    ASSERT_TRUE(options.Validate()) << qPrintable(options.ErrorMessage);
    options.WriteBatchFile();

    const QString quoted = base + "/" + QString::fromUtf8(c.Quoted);
    EXPECT_EQ(QString::fromUtf8(ReadAll(options.BatchFile)),
              "#!/bin/sh\n'" SV_PROGRAM "'  task='" + quoted + "/nightly.elt' logfile='" + quoted +
                  "/nightly.log'\n");
    EXPECT_EQ(Mode(options.BatchFile), int(OwnerOnly | QFileDevice::ExeOwner));
    // The logon went into the task, readable by its owner only.
    EXPECT_EQ(Mode(task), int(OwnerOnly));
    TMyIniFile ini(task);
    for (const char* section : {"SourceDB", "TargetDB"}) {
      const QString stored = ini.ReadString(section, "Password", "");
      EXPECT_EQ(ini.ReadInteger(section, "PasswordEncrypted", 0), int(pfKeyFile));
      EXPECT_FALSE(stored.contains(Logon.Password));
      EXPECT_EQ(DecryptPassword(stored, pfKeyFile), Logon.Password);
      EXPECT_EQ(ini.ReadString(section, "DBType", ""), "PostgreSQL");
      EXPECT_EQ(ini.ReadString(section, "Server", ""), Logon.Server);
    }
    EXPECT_EQ(ini.ReadString("Export", "Table", ""), "t");

    // Run as cron would: sh, another folder, no display, no password
    // variable.
    QProcess sh;
    QProcessEnvironment env;
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("HOME", TTestEnv::Home());
    // The key file of the saved password: cron sets no XDG_CONFIG_HOME, and
    // so finds it in ~/.config where this test's home has it elsewhere.
    env.insert("XDG_CONFIG_HOME", qEnvironmentVariable("XDG_CONFIG_HOME"));
    sh.setProcessEnvironment(env);
    sh.setWorkingDirectory("/");
    sh.start("sh", {options.BatchFile});
    ASSERT_TRUE(sh.waitForFinished(60000));
    EXPECT_EQ(sh.exitCode(), 0) << sh.readAllStandardError().constData();
    const auto files = FilesUnder(out);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files.at("one.bin"), QByteArray("\x0a\x0b"));
    EXPECT_EQ(files.at("two.bin"), QByteArray("\x01"));
    const QStringList log = LogLines(options.LogFile);
    ASSERT_FALSE(log.isEmpty());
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
  Logon.Password.clear();
  TLogonBatchOptions options;
  options.ParamName = "task";
  options.ProgramFile = SV_PROGRAM;
  options.SourceLogonOption = &Logon;
  options.SessionFile = task;
  options.LogFile = folder + "/nightly.log";
  options.BatchFile = folder + "/nightly.sh";
  ASSERT_TRUE(options.Validate()) << qPrintable(options.ErrorMessage);
  EXPECT_TRUE(options.GetSourceText().contains(" postgres_password=\"\" "))
      << qPrintable(options.GetSourceText());
  EXPECT_TRUE(options.GetPasswordNote().contains("~/.pgpass"));
  options.WriteBatchFile();
  EXPECT_EQ(TMyIniFile(task).ReadString("SourceDB", "Password", "x"), "");

  const QString home = folder + "/home";
  QDir().mkpath(home);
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
  EXPECT_EQ(run(), 1) << "no password anywhere: the logon fails";
  QFile pgpass(home + "/.pgpass");
  ASSERT_TRUE(pgpass.open(QIODevice::WriteOnly));
  pgpass.write(
      QString("%1:%2:%3:%4:%5\n")
          .arg(Logon.Server, Logon.Port, Logon.Database, Logon.Username, TTestEnv::PgPassword())
          .toUtf8());
  pgpass.close();
  pgpass.setPermissions(OwnerOnly);
  EXPECT_EQ(run(), 0) << qPrintable(LogLines(options.LogFile).join('\n'));
  EXPECT_EQ(FilesUnder(folder + "/out").size(), 3u);
}

TEST(LogonBatchOptions, ChecksLogonThenFileNamesInOrder) {
  const QString dir = TTestEnv::Home() + "/validate";
  QDir().mkpath(dir);
  const QString task = dir + "/a.elt";
  TMyIniFile(task).WriteString("Export", "Table", "t");
  TPostgresDBLogonOption logon;
  TLogonBatchOptions options;
  options.SourceLogonOption = &logon;
  options.TargetLogonOption = &logon;
  const struct {
    QString* Field;
    QString Value;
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
  for (const auto& s : steps) {
    if (s.Field)
      *s.Field = s.Value;
    EXPECT_FALSE(options.Validate()) << qPrintable(s.Message);
    EXPECT_EQ(options.ErrorMessage, s.Message);
  }
  options.SessionFile = task;
  options.BatchFile = dir + "/a.sh";
  EXPECT_TRUE(options.Validate());
  // No logon at all: only the names count.
  TLogonBatchOptions bare;
  bare.SessionFile = task;
  bare.LogFile = "a.log";
  bare.BatchFile = "a.sh";
  EXPECT_TRUE(bare.Validate());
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
  for (const QString password : {"x", "a much longer secret", "se\"cr\"et", "password=\"p"}) {
    logon.Password = password;
    EXPECT_EQ(options.GetSourceText(),
              " postgres_username=\"bob\" postgres_password=\"******\" "
              "postgres_server=\"db.example\" postgres_database=\"sales\" postgres_port=\"5433\" "
              "postgres_unicode=\"True\"")
        << qPrintable(password);
    EXPECT_EQ(logon.Password, password);
  }
  EXPECT_EQ(options.GetSourceTypeName(), "PostgreSQL");
  EXPECT_EQ(TLogonBatchOptions::MaskPassword(" user=\"u\" password=\"abc\" port=\"1\""),
            " user=\"u\" password=\"******\" port=\"1\"");
  EXPECT_EQ(TLogonBatchOptions::MaskPassword("no password here"), "no password here");
}

namespace {

// The dialog as the program opens it, with the desktop's editor replaced.
class ScriptDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    Dir = TTestEnv::Home() + "/dlg";
    QDir(Dir).removeRecursively();
    QDir().mkpath(Dir);
    Logon.Username = "bob";
    Logon.Password = "secret";
    Logon.Server = "127.0.0.1";
    Logon.Port = "5432";
    Logon.Database = "db";
    Logon.UseUnicode = "True";
    Creator.SourceLogonOption = &Logon;
    Creator.TargetLogonOption = &Logon;
    TTextEditorLauncher::OnOpenFile = [this](const QString& f) {
      Opened << f;
      return EditorPresent;
    };
  }
  void TearDown() override { TTextEditorLauncher::OnOpenFile = nullptr; }

  template <class T> static T* Find(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  QString Dir;
  TPostgresDBLogonOption Logon;
  TLogonBatchFileCreator Creator;
  TScriptedMessageHandler Boxes;
  QStringList Opened;
  bool EditorPresent = true;
};

} // namespace

TEST_F(ScriptDialogTest, SavedTaskGetsItsScriptAndOpensInTheEditor) {
  const QString task = Dir + "/jobs.elt.d/nightly.elt";
  QDir().mkpath(Dir + "/jobs.elt.d");
  TMyIniFile(task).WriteString("Export", "Table", "t");
  bool created = false;
  ASSERT_TRUE(WithModal(
      [&] { created = Creator.ShowDialogFor(task); },
      [&](QWidget* dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Create Batch File");
        EXPECT_EQ(Find<QLabel>(dlg, "lblSessionFile")->text(), "Task File");
        EXPECT_EQ(Find<QLabel>(dlg, "lblSourceDBType")->text(), "PostgreSQL (Source DB)");
        EXPECT_EQ(Find<QLabel>(dlg, "lblDestDBType")->text(), "PostgreSQL (Target DB)");
        EXPECT_TRUE(Find<QLabel>(dlg, "lblPasswordNote")->isHidden());
        const QString text = Find<QLabel>(dlg, "lblSourceDBOptionString")->text();
        EXPECT_TRUE(text.contains("postgres_password=\"******\""));
        EXPECT_FALSE(text.contains("secret"));
        EXPECT_EQ(Find<QLineEdit>(dlg, "edtSessionFile")->text(), task);
        EXPECT_EQ(Find<QLineEdit>(dlg, "edtLogFile")->text(), Dir + "/jobs.elt.d/nightly.log");
        EXPECT_EQ(Find<QLineEdit>(dlg, "edtBatchFile")->text(), Dir + "/jobs.elt.d/nightly.sh");
        QTest::mouseClick(Find<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        EXPECT_FALSE(dlg->isVisible());
      }));
  EXPECT_TRUE(created);
  const QString script = Dir + "/jobs.elt.d/nightly.sh";
  EXPECT_EQ(Boxes.Texts(), QStringList{"File " + script + " Created."});
  EXPECT_EQ(Opened, QStringList{script});
  EXPECT_TRUE(ReadAll(script).startsWith("#!/bin/sh\n'"));
  EXPECT_EQ(TMyIniFile(task).ReadString("SourceDB", "Username", ""), "bob");
  EXPECT_EQ(TMyIniFile(task).ReadString("Export", "Table", ""), "t");
}

TEST_F(ScriptDialogTest, ALogonWithoutPasswordSaysWhereTheRunFindsIt) {
  Logon.Password.clear();
  const QString task = Dir + "/nightly.elt";
  TMyIniFile(task).WriteString("Export", "Table", "t");
  ASSERT_TRUE(WithModal([&] { Creator.ShowDialogFor(task); },
                        [&](QWidget* dlg) {
                          QLabel* note = Find<QLabel>(dlg, "lblPasswordNote");
                          EXPECT_FALSE(note->isHidden());
                          EXPECT_EQ(note->text(), "No password is stored: the run takes it from "
                                                  "~/.pgpass, or from the file PGPASSFILE names.");
                          QTest::mouseClick(Find<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
                          EXPECT_FALSE(dlg->isVisible());
                        }));
  EXPECT_TRUE(QFile::exists(Dir + "/nightly.sh")) << qPrintable(Boxes.Texts().join('\n'));
}

TEST_F(ScriptDialogTest, MissingNamesKeepTheDialogOpenAndWriteNothing) {
  EditorPresent = false;
  TMyIniFile(Dir + "/typed.elt").WriteString("Export", "Table", "t");
  bool created = true;
  ASSERT_TRUE(WithModal([&] { created = Creator.ShowDialog(); },
                        [&](QWidget* dlg) {
                          QTest::mouseClick(Find<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
                          EXPECT_TRUE(dlg->isVisible());
                          EXPECT_EQ(Boxes.Texts(), QStringList{"Please enter sessoin file name."});
                          // Typed names, as a user would: the log name is missing.
                          QTest::keyClicks(Find<QLineEdit>(dlg, "edtSessionFile"),
                                           Dir + "/typed.elt");
                          QTest::keyClicks(Find<QLineEdit>(dlg, "edtBatchFile"), Dir + "/typed.sh");
                          QTest::mouseClick(Find<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
                          EXPECT_TRUE(dlg->isVisible());
                          EXPECT_EQ(Boxes.Texts().last(), "Please enter log file name.");
                          EXPECT_FALSE(QFile::exists(Dir + "/typed.sh"));
                          QTest::keyClicks(Find<QLineEdit>(dlg, "edtLogFile"), Dir + "/typed.log");
                          QTest::keyClick(Find<QLineEdit>(dlg, "edtLogFile"), Qt::Key_Return);
                          EXPECT_FALSE(dlg->isVisible());
                        }));
  EXPECT_TRUE(created);
  // Without a text editor on the desktop the user is told.
  EXPECT_EQ(
      Boxes.Texts().mid(2),
      (QStringList{"File " + Dir + "/typed.sh Created.",
                   "No text editor is set up on this computer to open\n" + Dir + "/typed.sh"}));
  // Cancel writes nothing and reports nothing created.
  ASSERT_TRUE(WithModal([&] { created = Creator.ShowDialog(); },
                        [&](QWidget* dlg) {
                          QTest::keyClicks(Find<QLineEdit>(dlg, "edtBatchFile"), Dir + "/c.sh");
                          QTest::mouseClick(Find<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
                        }));
  EXPECT_FALSE(created);
  EXPECT_FALSE(QFile::exists(Dir + "/c.sh"));
}

TEST(ScriptNames, ProposedFromTheTaskFileName) {
  const struct {
    const char* Task;
    const char* Log;
    const char* Script;
  } cases[] = {
      {"/jobs/nightly.elt", "/jobs/nightly.log", "/jobs/nightly.sh"},
      {"/x.elt.d/t.elt", "/x.elt.d/t.log", "/x.elt.d/t.sh"},
      {"/jobs.d/noext", "/jobs.d/noext.log", "/jobs.d/noext.sh"},
      {"/jobs/.hidden", "/jobs/.hidden.log", "/jobs/.hidden.sh"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    TLogonBatchFileCreateDlg dlg;
    dlg.SetSessionFile(c.Task);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edtLogFile")->text(), c.Log) << c.Task;
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edtBatchFile")->text(), c.Script) << c.Task;
  }
}
