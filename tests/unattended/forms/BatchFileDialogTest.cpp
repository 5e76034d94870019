/*
 * Drives the dialog that writes a shell script for a saved task, checking its labels, the names it
 * proposes, the masked password, and what it writes and reports. The fixture fills one PostgreSQL
 * logon that serves as both source and target. It replaces the editor launcher with a hook that
 * records each opened file and returns EditorPresent. Message boxes are captured by a scripted
 * handler, so each test compares their texts in order. A last test checks the log and script names
 * derived from task file names without showing the dialog.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "ModalWindow.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "ULogonBatchFileCreateDlg.h"
#include "ULogonBatchFileCreator.h"
#include "UMyIniFile.h"
#include "UPostgresDBLogonOption.h"
#include "UTextEditorLauncher.h"

namespace {

// Returns empty when the file cannot be opened, so a script that was never written reads as empty.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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
    // The hook returns EditorPresent, letting a test choose whether an editor is found without
    // starting one.
    TTextEditorLauncher::OnOpenFile = [this](const QString& f) {
      Opened << f;
      return EditorPresent;
    };
  }
  // Cleared so that later tests do not call a hook that captures a destroyed fixture.
  void TearDown() override { TTextEditorLauncher::OnOpenFile = nullptr; }

  template <class T> static T* Find(QWidget* w, const char* name) {
    // A missing child records a failure naming it but is still returned, and the test carries on.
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
  // The folder ends in .elt.d to show that only the file's own .elt is replaced: nightly.elt gives
  // nightly.log and nightly.sh in the same folder.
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
        // Hidden because this logon stores a password.
        EXPECT_TRUE(Find<QLabel>(dlg, "lblPasswordNote")->isHidden());
        const QString text = Find<QLabel>(dlg, "lblSourceDBOptionString")->text();
        // The stored password is shown as six asterisks, and the real one does not appear anywhere
        // in the option string.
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
  // Exactly one box appears, reporting the written script; there is no box about a missing editor,
  // since the hook returns true.
  EXPECT_EQ(Boxes.Texts(), QStringList{"File " + script + " Created."});
  EXPECT_EQ(Opened, QStringList{script});
  // The script starts with the shell line, followed by a single-quoted command.
  EXPECT_TRUE(ReadAll(script).startsWith("#!/bin/sh\n'"));
  // After OK the task file holds the source logon next to its own Export section, which is kept.
  EXPECT_EQ(TMyIniFile(task).ReadString("SourceDB", "Username", ""), "bob");
  EXPECT_EQ(TMyIniFile(task).ReadString("Export", "Table", ""), "t");
}

TEST_F(ScriptDialogTest, ALogonWithoutPasswordSaysWhereTheRunFindsIt) {
  // Without a stored password the note is shown, and the script is still written.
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
  // On failure the box texts are printed to show why no script was written.
  EXPECT_TRUE(QFile::exists(Dir + "/nightly.sh")) << qPrintable(Boxes.Texts().join('\n'));
}

TEST_F(ScriptDialogTest, MissingNamesKeepTheDialogOpenAndWriteNothing) {
  // The hook reports no editor, so a second box is expected after the script is created.
  EditorPresent = false;
  TMyIniFile(Dir + "/typed.elt").WriteString("Export", "Table", "t");
  bool created = true;
  ASSERT_TRUE(WithModal([&] { created = Creator.ShowDialog(); },
                        [&](QWidget* dlg) {
                          // All names are empty, so the session file is asked for first.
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
                          // The refusal comes before anything is written.
                          EXPECT_FALSE(QFile::exists(Dir + "/typed.sh"));
                          QTest::keyClicks(Find<QLineEdit>(dlg, "edtLogFile"), Dir + "/typed.log");
                          // Return in the log field accepts the dialog just as OK does.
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
                          // Cancel after typing a script name still writes nothing.
                          QTest::mouseClick(Find<QPushButton>(dlg, "btnCancel"), Qt::LeftButton);
                        }));
  EXPECT_FALSE(created);
  EXPECT_FALSE(QFile::exists(Dir + "/c.sh"));
}

// For example, noext gains .log and .sh appended, .hidden is taken as a name without an extension,
// and an empty task proposes empty names.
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
    // A fresh dialog per case, so names proposed for one task cannot carry over to the next.
    TLogonBatchFileCreateDlg dlg;
    dlg.SetSessionFile(c.Task);
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edtLogFile")->text(), c.Log) << c.Task;
    EXPECT_EQ(dlg.findChild<QLineEdit*>("edtBatchFile")->text(), c.Script) << c.Task;
  }
}
