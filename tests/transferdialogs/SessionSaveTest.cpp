/*
 * Tests how export tasks are saved, loaded back and offered for saving on close in the LOB export
 * form. The fixture creates table t, a session manager whose batch-file hook records each file it
 * is given, and a form already set on t. SaveWith clicks Save Task and hands the modal save dialog
 * that opens to the test, and Enter types a name into it and clicks a button. The tests cover
 * where a bare name is stored and backed up, the recent-tasks list, which options reach the task
 * file, the name checks with the batch-file button, and when closing asks about saving.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "DialogFixture.h"
#include "ModalWindow.h"
#include "UBrowseEdit.h"
#include "ULobExportForm.h"
#include "ULobExportSession.h"
#include "UMRUList.h"
#include "USessionManager.h"
#include "USessionSaveDlg.h"
#include "UStorage.h"
#include "ui_ULobExportForm.h"
#include "ui_USessionSaveDlg.h"

namespace {

class SessionSaveTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (HasFatalFailure())
      return;
    // The name column serves as the file name field in the tests.
    Exec("create table " + Schema + ".t (id int, name varchar(40), data bytea)");
    // Collects the files the manager is asked to make a batch file for, so each test can check
    // whether Save or Batch was used.
    Manager.OnMakeBatchFile = [this](const QString& file) { BatchFiles << file; };
    Form = NewForm();
  }
  // Form is destroyed before the base fixture tears down, since it was built on the fixture's
  // factory.
  void TearDown() override {
    Form.reset();
    DialogTest::TearDown();
  }
  // Every new form starts the same way: shown, schemas filled and table t selected, ready for
  // LoadTask or edits.
  std::unique_ptr<TLobExportForm> NewForm() {
    auto form =
        std::make_unique<TLobExportForm>(TTransferContext{Factory.get(), nullptr, &Manager});
    ShowForm(form.get());
    form->FillSchemas();
    form->SelectSchemaTable(Schema, "t");
    return form;
  }
  // Clicks "Save Task" and acts on the save dialog that opens.
  void SaveWith(const std::function<void(TSessionSaveDlg*)>& act) {
    // WithModal reports whether a modal window appeared; a false result fails the test even if act
    // never ran.
    bool seen = WithModal([&] { Click(Form->ui->btnSave); },
                          [&](QWidget* w) {
                            auto* dlg = qobject_cast<TSessionSaveDlg*>(w);
                            // An ASSERT inside the lambda returns only from the lambda, and the
                            // EXPECT on seen still runs.
                            ASSERT_NE(dlg, nullptr) << "the save dialog opens";
                            act(dlg);
                          });
    EXPECT_TRUE(seen);
  }
  // Types a name into the save dialog and clicks the button.
  static void Enter(TSessionSaveDlg* dlg, const QString& name, QPushButton* button) {
    Type(dlg->ui->edtSessionFile, name);
    Click(button);
  }

  TSessionManager Manager;
  QStringList BatchFiles;
  std::unique_ptr<TLobExportForm> Form;
};

// A bare name is stored under the documents folder with its space turned into an underscore and
// ".elt" added: "daily export" becomes daily_export.elt.
TEST_F(SessionSaveTest, ABareNameGoesToTheDocumentsFolderAndLoadsBack) {
  Type(Form->ui->deSaveTo, Out);
  Click(Form->ui->rgName, 0);
  Choose(Form->ui->cbNameField, "name");
  QString caption, description, proposed;
  SaveWith([&](TSessionSaveDlg* dlg) {
    caption = dlg->windowTitle();
    description = dlg->ui->lblSessionDesc->text();
    proposed = dlg->ui->edtSessionFile->text();
    EXPECT_EQ(dlg->ui->btnBatch->text(), "Save && Make Batch File");
    Enter(dlg, "daily export", dlg->ui->btnSave);
  });
  EXPECT_EQ(caption, "Save Session");
  EXPECT_EQ(description, "Save Session (From : t  To : " + Out + ")");
  // A session not yet saved proposes no file name.
  EXPECT_EQ(proposed, "") << "a new session has no file yet";
  const QString file = GetDocumentsFolder() + "/Sorvanto/daily_export.elt";
  ASSERT_TRUE(QFile::exists(file));
  // The first save has no earlier file, so no backup is made.
  EXPECT_FALSE(QFile::exists(file + ".bak")) << "no backup of a file that was not there";
  EXPECT_EQ(Form->findChild<QStatusBar*>("StatusBar")->currentMessage(), "Task saved to " + file);
  EXPECT_EQ(Form->Session().FileName, file);
  EXPECT_TRUE(BatchFiles.isEmpty()) << "OK saves without a batch file";
  // The saved file becomes the newest entry of the recent export tasks.
  EXPECT_EQ(TMRUList("Software\\Quarnel\\Sorvanto\\ExportLobTasks").Items().value(0), file);

  auto again = NewForm();
  again->LoadTask(file);
  EXPECT_EQ(again->ui->deSaveTo->text(), Out);
  EXPECT_EQ(again->ui->rgName->ItemIndex(), 0);
  EXPECT_EQ(again->ui->cbNameField->currentText(), "name");
  EXPECT_EQ(again->ui->cbTable->currentText(), "t");
  // Saving the loaded task again proposes its file; the file as it was
  // becomes the backup.
  Form = std::move(again);
  // Saving a loaded task proposes its own file; Cancel leaves the status bar empty.
  SaveWith([&](TSessionSaveDlg* dlg) {
    EXPECT_EQ(dlg->ui->edtSessionFile->text(), file);
    Click(dlg->ui->btnCancel);
  });
  EXPECT_EQ(Form->findChild<QStatusBar*>("StatusBar")->currentMessage(), "") << "nothing was saved";
  // The file's bytes are read before the next save so they can be compared with the backup that
  // save makes.
  QFile first(file);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  const QByteArray before = first.readAll();
  first.close();
  // Saving again over the same file moves the old contents to file.bak.
  Type(Form->ui->edtExt, "bin");
  SaveWith([&](TSessionSaveDlg* dlg) { Click(dlg->ui->btnSave); });
  QFile backup(file + ".bak");
  ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
  EXPECT_EQ(backup.readAll(), before);
  EXPECT_EQ(Form->findChild<QStatusBar*>("StatusBar")->currentMessage(), "Task saved to " + file);
}

// Options at their defaults are left out of the task file, set ones are written, and either way
// loading restores them.
TEST_F(SessionSaveTest, OptionsGoToTheTaskFileOnlyWhenSetAndLoadBack) {
  const auto text = [](const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
  };
  const auto save = [&](const QString& name) {
    SaveWith([&](TSessionSaveDlg* dlg) { Enter(dlg, name, dlg->ui->btnSave); });
    return Form->Session().FileName;
  };
  EXPECT_TRUE(Form->ui->chkSkipSameSize->toolTip().contains("SkipSameSize"));
  EXPECT_TRUE(Form->ui->cbLargeObject->toolTip().contains("LargeObject"));
  EXPECT_EQ(Form->ui->cbLargeObject->currentText(), "Detect");
  Type(Form->ui->deSaveTo, Out);
  // At the defaults only the folder is written, with no SkipSameSize or LargeObject key.
  const QString plain = text(save(TTestEnv::Home() + "/plain"));
  EXPECT_TRUE(plain.contains("UnloadFolder=")) << qPrintable(plain);
  EXPECT_FALSE(plain.contains("SkipSameSize")) << qPrintable(plain);
  EXPECT_FALSE(plain.contains("LargeObject")) << qPrintable(plain);

  Click(Form->ui->chkSkipSameSize);
  Choose(Form->ui->cbLargeObject, "No");
  const QString file = save(TTestEnv::Home() + "/options");
  const QString saved = text(file);
  // A checked box is written as 1 and "No" as 0.
  EXPECT_TRUE(saved.contains("SkipSameSize=1")) << qPrintable(saved);
  EXPECT_TRUE(saved.contains("LargeObject=0")) << qPrintable(saved);

  Form = NewForm();
  Form->LoadTask(file);
  EXPECT_TRUE(Form->ui->chkSkipSameSize->isChecked());
  EXPECT_EQ(Form->ui->cbLargeObject->currentText(), "No");
  Form->close();
  // Loading options does not count as a change, so closing asks nothing.
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << "the loaded options are no change";

  // Changing only an option is a change worth asking about.
  Form = NewForm();
  Form->LoadTask(file);
  // A change to the large-object option alone is enough for closing to ask about saving.
  Choose(Form->ui->cbLargeObject, "Yes");
  Boxes.Answers = {TMsgResult::No};
  Form->close();
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("Save changed session now?")) << Boxes.Shown[0].Text;
}

TEST_F(SessionSaveTest, NamesAreCheckedAndABatchFileCanBeAsked) {
  Type(Form->ui->deSaveTo, Out);
  const QString folder = TTestEnv::Home() + "/my tasks";
  QDir().mkpath(folder);
  SaveWith([&](TSessionSaveDlg* dlg) {
    // A blank name is refused with a message, and the dialog stays open with focus back on the
    // name.
    Enter(dlg, "   ", dlg->ui->btnSave);
    EXPECT_EQ(LastBox(), "Please choose/enter Sessoin file.");
    EXPECT_TRUE(dlg->isVisible()) << "the dialog stays open";
    EXPECT_EQ(dlg->focusWidget(), dlg->ui->edtSessionFile);
    // A folder that does not exist is refused, and the message shows the path with ".elt" added.
    Enter(dlg, TTestEnv::Home() + "/no such folder/x", dlg->ui->btnSave);
    EXPECT_TRUE(LastBox().startsWith("Can not create Session file \"" + TTestEnv::Home() +
                                     "/no such folder/x.elt\": "))
        << LastBox();
    EXPECT_TRUE(LastBox().endsWith(", please select another file.")) << LastBox();
    EXPECT_TRUE(dlg->isVisible());
    // With a folder given, the space stays in the name, and the batch button saves as well as
    // passing the file to the hook.
    Enter(dlg, folder + "/x y", dlg->ui->btnBatch);
  });
  const QString file = folder + "/x y.elt";
  EXPECT_TRUE(QFile::exists(file)) << "no blank replacement when a folder is given";
  EXPECT_EQ(BatchFiles, QStringList{file});

  // Cancel saves nothing and makes no batch file.
  SaveWith([&](TSessionSaveDlg* dlg) { Click(dlg->ui->btnCancel); });
  EXPECT_EQ(BatchFiles, QStringList{file}) << "cancel saves nothing";
}

TEST_F(SessionSaveTest, ClosingAsksOnlyForChangedSessions) {
  // Untouched: nothing to save.
  Form->close();
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));

  // A folder makes the session worth saving; No keeps it unsaved.
  Form = NewForm();
  // Setting a folder marks the new session as changed.
  Type(Form->ui->deSaveTo, Out);
  Boxes.Answers = {TMsgResult::No};
  Form->close();
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(Boxes.Shown[0].Buttons, TMsgButtons::YesNoCancel);
  // For an unsaved session the question names the table and the folder.
  EXPECT_EQ(Boxes.Shown[0].Text, "Save changed session now?\r\nFrom : t\r\nTo : " + Out);
  EXPECT_FALSE(Form->isVisible()) << "No closes";

  // Esc asks too; Cancel keeps the dialog with what was set.
  Form = NewForm();
  Type(Form->ui->deSaveTo, Out);
  Boxes.Shown.clear();
  Boxes.Answers = {TMsgResult::Cancel};
  // Esc goes through the same question as close; Cancel keeps the form and what was typed.
  QTest::keyClick(Form.get(), Qt::Key_Escape);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_TRUE(Form->isVisible()) << "Cancel keeps the dialog open";
  EXPECT_EQ(Form->ui->deSaveTo->text(), Out);
  // Yes with the save dialog cancelled saves nothing: still open.
  Boxes.Answers = {TMsgResult::Yes};
  // Yes opens the save dialog; closing that dialog saves nothing, so the form stays open.
  EXPECT_TRUE(WithModal([&] { QTest::keyClick(Form.get(), Qt::Key_Escape); },
                        [&](QWidget* w) { w->close(); }));
  EXPECT_TRUE(Form->isVisible()) << "nothing was saved";
  Boxes.Answers = {TMsgResult::No};
  Form->close();
  EXPECT_FALSE(Form->isVisible());

  // A saved task that was not changed asks nothing; a change asks, and Yes
  // saves it over its file.
  TLobExportSession saved;
  // A task file written directly, not through the form, so LoadTask reads it as an unchanged saved
  // session.
  saved.Schema = Schema;
  saved.Table = "t";
  saved.LobField = "data";
  saved.NameType = 1;
  saved.NameField = saved.ExtField = saved.SubField = "id";
  saved.ExtType = 1;
  saved.Ext = "dat";
  saved.SubCount = 100;
  saved.UnloadFolder = Out;
  const QString file = TTestEnv::Home() + "/saved.elt";
  saved.SaveToFile(file);
  Form = NewForm();
  Form->LoadTask(file);
  Boxes.Shown.clear();
  // A loaded task that was not changed closes without a question.
  Form->close();
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));

  Form = NewForm();
  Form->LoadTask(file);
  Type(Form->ui->edtExt, "bin");
  Boxes.Answers = {TMsgResult::Yes};
  // Yes, then Save in the dialog, writes the new extension over the task's own file, and the form
  // closes.
  bool seen = WithModal([&] { Form->close(); },
                        [&](QWidget* w) {
                          auto* dlg = qobject_cast<TSessionSaveDlg*>(w);
                          ASSERT_NE(dlg, nullptr);
                          Click(dlg->ui->btnSave);
                        });
  EXPECT_TRUE(seen);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  // For a saved task the question names its file instead of the table and folder.
  EXPECT_EQ(Boxes.Shown[0].Text, "Save changed session now?\r\n" + file);
  TLobExportSession reread;
  reread.LoadFromFile(file);
  EXPECT_EQ(reread.Ext, "bin");
  EXPECT_FALSE(Form->isVisible()) << "saved, the dialog closes";
}

} // namespace
