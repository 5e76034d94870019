/*
 * Widget tests for the large-object import dialog, run against a live database through the shared
 * form fixture. Each test fills the dialog's controls the way a user would, clicks Import, Verify
 * or Stop, and then checks the output labels, the message boxes and the rows that `psql` reads
 * back. Several tests also copy the controls into the session with `ControlsToSession`, save it as
 * a task file, and reload it into a second form or the command-line program to check that both
 * give the same result.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include "DialogFixture.h"
#include "UExceptionStat.h"
#include "ULobImportForm.h"
#include "ULobImportSession.h"
#include "UMyIniFile.h"
#include "UOutputPages.h"
#include "ui_ULobImportForm.h"

namespace {

// Fixture for `TLobImportForm`; `Tables` sets up the schema, and the helpers below build a sample
// folder and read back imported rows.
class ImportFormTest : public FormTest<TLobImportForm, Ui::TLobImportForm> {
protected:
  // Creates four tables: `t` and `t2` with a name, a folder and a bytea column; `nolob`, which
  // lacks a bytea column; and `lobonly`, which has nothing but one. The validation test needs each
  // of these to reach a different rejection.
  void Tables() override {
    for (const char* t : {"t", "t2"})
      Exec(QString(
               "create table %1.%2 (id serial, name varchar(200), folder varchar(400), data bytea)")
               .arg(Schema, t));
    Exec("create table " + Schema + ".nolob (id int, name varchar(20))");
    Exec("create table " + Schema + ".lobonly (data bytea)");
  }
  // Binds the shared rejection check to this form's Import button, so each call only names the
  // expected message and the control that should get focus.
  void ExpectRejected(const QString& message, QWidget* focus) {
    DialogTest::ExpectRejected(Form.get(), ui->btnImport, message, focus);
  }
  // A folder tree of files "a.txt", "b.dat", "sub/c.txt".
  QString Files() {
    // Deletes the tree first, so each call starts from the same three files even if an earlier
    // test edited one.
    const QString in = TTestEnv::Home() + "/in";
    QDir(in).removeRecursively();
    QDir().mkpath(in + "/sub");
    for (auto [name, content] : std::initializer_list<std::pair<const char*, QByteArray>>{
             {"a.txt", "alpha"},
             {"b.dat", QByteArray("\x00\x01\xff", 3)},
             {"sub/c.txt", "gamma"}}) {
      QFile f(in + "/" + name);
      f.open(QIODevice::WriteOnly);
      f.write(content);
    }
    return in;
  }
  // `psql` output has one line per row, with columns joined by '|'. The data is hex-encoded, so
  // binary content compares as text, e.g. "b.dat||0001ff".
  QString Rows(const QString& table) {
    return TTestEnv::Psql("select name, folder, encode(data, 'hex') from " + Schema + "." + table +
                          " order by name");
  }
};

TEST_F(ImportFormTest, ControlsAndDefaults) {
  Open("t");
  EXPECT_EQ(Form->windowTitle(), "Import Lob");
  // Index 0 of the import-type group is Insert; index 1 is the update mode that later tests switch
  // to.
  EXPECT_EQ(ui->rgImportType->ItemIndex(), 0) << "Insert";
  EXPECT_EQ(ui->rgExt->ItemIndex(), 0) << "All";
  EXPECT_FALSE(ui->edtExt->isEnabled());
  EXPECT_EQ(ui->edtExt->text(), "dat");
  EXPECT_FALSE(ui->cbbFolderField->isEnabled());
  EXPECT_EQ(ui->cbbFolderField->currentIndex(), -1) << "no folder column chosen";
  EXPECT_EQ(ui->cbbFolderField->toolTip(), "Enable it will save the folder location to a field");
  EXPECT_EQ(ui->cbLobField->currentText(), "data");
  // The name combo defaults to the varchar column, not the serial id.
  EXPECT_EQ(ui->cbNameField->currentText(), "name") << "a text column, not the key";
  EXPECT_EQ(ui->edtLoadFolder->placeholderText(), "select a directory");
  EXPECT_FALSE(ui->btnStop->isEnabled());

  // "Custom" then "All" stores no extension; an unchecked folder field
  // stores no folder column even when one is still chosen.
  Click(ui->rgExt, 1);
  EXPECT_TRUE(ui->edtExt->isEnabled());
  Type(ui->edtExt, "txt");
  Click(ui->rgExt, 0);
  Click(ui->chkFolderField);
  Choose(ui->cbbFolderField, "folder");
  Click(ui->chkFolderField);
  EXPECT_FALSE(ui->cbbFolderField->isEnabled());
  // Copies the controls into the session, so what the session stores can be checked without
  // running an import.
  Form->ControlsToSession();
  EXPECT_EQ(Form->Session().Ext, "");
  EXPECT_EQ(Form->Session().FolderField, "");
  EXPECT_FALSE(Form->Session().HasFolderField);
}

// The checks run in a fixed order, and each one is reached only after every earlier input has been
// fixed.
TEST_F(ImportFormTest, CheckInputNamesEachMissingInputInOrder) {
  // A schema with no tables leaves the table combo empty, which triggers the first rejection.
  const QString empty = EmptySchema();
  Form->FillSchemas();
  Choose(ui->cbbSchema, empty);
  ExpectRejected("select a table", ui->cbTable);
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "nolob");
  ExpectRejected("select a lob field", ui->cbLobField);
  Choose(ui->cbTable, "lobonly");
  ExpectRejected("select a field as name", ui->cbNameField);
  Choose(ui->cbTable, "t");
  Click(ui->chkFolderField);
  // The trailing space is part of the expected text.
  ExpectRejected("select a folder field ", ui->cbbFolderField);
  Choose(ui->cbbFolderField, "folder");
  Click(ui->rgExt, 1);
  Type(ui->edtExt, "");
  ExpectRejected("input file extension", ui->edtExt);
  Type(ui->edtExt, "txt");
  ExpectRejected("select a directory", ui->edtLoadFolder);
  // A folder that does not exist passes the checks; the run then says so.
  Type(ui->edtLoadFolder, TTestEnv::Home() + "/missing");
  Click(ui->btnImport);
  // Six boxes, one for each rejection above; the run on the missing folder adds none and reports
  // its error in the output memo instead.
  EXPECT_EQ(Boxes.Shown.size(), 6);
  EXPECT_EQ(ui->pgcOutput->memOutput->toPlainText(),
            "The folder \"" + TTestEnv::Home() +
                "/missing\" cannot be read: No such file or directory");
  EXPECT_FALSE(ui->btnStop->isEnabled());
}

TEST_F(ImportFormTest, DialogAndCommandLineImportTheSameRows) {
  // With a custom extension of "txt" and subfolders included, only `a.txt` and `sub/c.txt` are
  // imported, so the run reports 2 records.
  const QString in = Files();
  Open("t");
  Choose(ui->cbNameField, "name");
  Click(ui->chkIncludeNameExt);
  Click(ui->chkFolderField);
  Choose(ui->cbbFolderField, "folder");
  Click(ui->chkIncludeSubFolder);
  Click(ui->rgExt, 1);
  Type(ui->edtExt, "txt");
  Type(ui->edtLoadFolder, in);
  Click(ui->btnImport);
  EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("2 records,"))
      << ui->pgcOutput->lblMessage->text();
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "");
  const QString fromDialog = Rows("t");
  EXPECT_TRUE(fromDialog.contains("a.txt")) << qPrintable(fromDialog);
  EXPECT_TRUE(fromDialog.contains("c.txt")) << qPrintable(fromDialog);
  EXPECT_FALSE(fromDialog.contains("b.dat")) << qPrintable(fromDialog);

  // Saves the dialog's settings as a task and retargets it to `t2`. The command-line run must then
  // exit with 0 and leave `t2` with exactly the rows the dialog put in `t`.
  Form->ControlsToSession();
  const QString file = TTestEnv::Home() + "/same.ilt";
  Form->Session().WriteToFile(file);
  TMyIniFile(file).WriteString("Import", "Table", "t2");
  EXPECT_EQ(RunProgram(file, TTestEnv::Home() + "/same.log"), 0);
  EXPECT_EQ(Rows("t2"), fromDialog);
}

// A file that fails is an expected failure: listed on the Log page and told
// in a plain message, never in the error report a window run keeps for faults.
TEST_F(ImportFormTest, AFailedFileIsLoggedAndNoticed) {
  // Records every exception report the run would show, so the test can prove that a failed file
  // raises none.
  TExceptionStat::Start();
  QStringList reports;
  TExceptionStat::OnShowExceptionReport = [&](const QString& m) { reports << m; };
  const QString in = Files();
  // The check needs more than 3 bytes of data. Subfolders are not included here, so `a.txt` and
  // `b.dat` are imported; `a.txt` has 5 bytes and passes, while `b.dat` has 3 and fails, giving
  // the single failed file expected below.
  Exec("alter table " + Schema + ".t add constraint short check (length(data) > 3)");
  Open("t");
  Choose(ui->cbNameField, "name");
  Type(ui->edtLoadFolder, in);
  Click(ui->btnImport);
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "Error, please see log.    ");
  const QString log = ui->pgcOutput->memOutput->toPlainText();
  EXPECT_TRUE(log.startsWith(in + "/b.dat\n")) << qPrintable(log);
  EXPECT_TRUE(log.trimmed().endsWith("1 rows can not convert.")) << qPrintable(log);
  EXPECT_TRUE(reports.isEmpty()) << qPrintable(reports.join("|"));
  // Exactly one box: the warning that sends the user to the Log page.
  ASSERT_EQ(Boxes.Shown.size(), 1) << qPrintable(Boxes.Texts().join("|"));
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Warning);
  EXPECT_EQ(Boxes.Shown[0].Text, "Lob Import Has Exception.\n\nThe Log page lists what failed.");
  EXPECT_EQ(ui->pgcOutput->currentWidget()->objectName(), "tsLog") << "the list is shown";
  // A window run's real faults still reach the report afterwards.
  EXPECT_TRUE(TExceptionStat::OnShowExceptionReport);
  TExceptionStat::OnShowExceptionReport = nullptr;
  TExceptionStat::Stop();
}

// A Stop in the middle of a 64 MiB file is heard between its pieces, as a
// bytea value and as a large object: the run ends within a second and the
// file leaves no row.
TEST_F(ImportFormTest, StopDuringALargeFileEndsWithinASecondAndLeavesNoRow) {
  const QString in = TTestEnv::Home() + "/big";
  QDir().mkpath(in);
  for (auto [name, size] : std::initializer_list<std::pair<const char*, qint64>>{
           {"a.txt", 5}, {"b.dat", 64 << 20}, {"c.txt", 5}}) {
    QFile f(in + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The big file starts with the test's own schema name, so an object
    // left of it is told from those of other tests.
    const QByteArray mark = size > 5 ? Schema.toUtf8() : QByteArray();
    // The filler tops the mark up to the exact size, so the large file is still exactly 64 MiB.
    f.write(mark + QByteArray(size - mark.size(), 'x'));
  }
  // An oid column, so the second case stores each file as a large object instead of a bytea value.
  Exec("create table " + Schema + ".objects (id serial, name varchar(200), data oid)");
  // Each case names a table, a large-object choice and a query that lists "name:length" for every
  // stored row. In the `objects` case the length is read through `lo_get`.
  const struct {
    const char* table;
    const char* largeObject;
    const char* sizes;
  } cases[] = {{"t", "Detect", "select string_agg(name || ':' || length(data), ',') from %1.t"},
               {"objects", "Yes",
                "select string_agg(name || ':' || length(lo_get(data)), ',') from %1.objects"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    Open(c.table);
    Choose(ui->cbNameField, "name");
    // `Open` is called again for the second case, so the box is clicked only when it is clear;
    // clicking it unconditionally would toggle it off.
    if (!ui->chkIncludeNameExt->isChecked())
      Click(ui->chkIncludeNameExt);
    Choose(ui->cbLargeObject, c.largeObject);
    Type(ui->edtLoadFolder, in);
    const TStopSeen seen =
        StopInSecondRecord(ui->btnImport, ui->btnStop, ui->pgcOutput->lblMessage);
    // A negative time fails the test at once and prints the status lines that were seen.
    ASSERT_GE(seen.StopToEndMs, 0) << seen.Status.join("\n");
    EXPECT_LT(seen.StopToEndMs, 1000) << "Stop to the end of the run";
    // "1 records /" at the moment of the stop shows the run was inside `b.dat`, the second file.
    EXPECT_TRUE(seen.StatusAtStop.startsWith("1 records /"))
        << seen.StatusAtStop << ": in the second file";
    // Only `a.txt` is stored: `b.dat` was cut off and `c.txt` was never reached.
    EXPECT_EQ(TTestEnv::Psql(QString(c.sizes).arg(Schema)), "a.txt:5");
    // Told as a stop, not as a failed file.
    EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("Stopped: 1 of 3 records done,"))
        << ui->pgcOutput->lblMessage->text();
    EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "Stopped before the end.    ");
    // A stopped file is not a failure, so `b.dat` must not appear in the log.
    EXPECT_FALSE(ui->pgcOutput->memOutput->toPlainText().contains("b.dat"))
        << ui->pgcOutput->memOutput->toPlainText();
  }
  // The stopped file's object went with its transaction.
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_largeobject where pageno = 0 and "
                           "substring(data from 1 for " +
                           QString::number(Schema.toUtf8().size()) + ") = convert_to('" + Schema +
                           "', 'UTF8')"),
            "0");
}

TEST_F(ImportFormTest, ATaskLoadsIntoTheControls) {
  TLobImportSession task;
  task.Schema = Schema;
  task.Table = "t";
  task.LobField = "data";
  task.NameField = "name";
  task.LoadFolder = "/somewhere";
  task.HasFolderField = true;
  // "gone" is not a column of `t`, so the loaded combo has no selection but stays enabled, because
  // `HasFolderField` is true.
  task.FolderField = "gone";
  task.ImportType = 1;
  task.ExtType = 1;
  task.Ext = "pdf";
  task.IncludeSubFolder = true;
  const QString file = TTestEnv::Home() + "/t.ilt";
  task.SaveToFile(file);
  // The schemas are filled first, so `LoadTask` can select the task's schema and then its table
  // and columns.
  Form->FillSchemas();
  Form->LoadTask(file);
  EXPECT_EQ(ui->cbTable->currentText(), "t");
  EXPECT_EQ(ui->cbNameField->currentText(), "name");
  EXPECT_EQ(ui->cbbFolderField->currentIndex(), -1) << "an unlisted folder column";
  EXPECT_TRUE(ui->cbbFolderField->isEnabled());
  EXPECT_EQ(ui->rgImportType->ItemIndex(), 1);
  EXPECT_TRUE(ui->edtExt->isEnabled());
  EXPECT_EQ(ui->edtExt->text(), "pdf");
  EXPECT_TRUE(ui->chkIncludeSubFolder->isChecked());
  EXPECT_EQ(ui->edtLoadFolder->text(), "/somewhere");
}

TEST_F(ImportFormTest, OptionsFollowTheirSwitchesAndRoundTripThroughATask) {
  Open("t");
  // Lists only the option keys that are actually present in the `Import` section, as "key=value",
  // so both absent and written keys can be checked.
  const auto keys = [](const QString& file) {
    QStringList found;
    TMyIniFile ini(file);
    for (const char* key :
         {"SkipExistingNames", "BatchCommit", "BatchFiles", "BatchMiB", "LargeObject"})
      if (ini.ValueExists("Import", key))
        found << QString("%1=%2").arg(key, ini.ReadString("Import", key, ""));
    return found;
  };
  // Copies the controls into the session and saves it under the given name in the test home
  // folder, returning the path.
  const auto save = [&](const QString& name) {
    Form->ControlsToSession();
    const QString file = TTestEnv::Home() + "/" + name;
    Form->Session().SaveToFile(file);
    return file;
  };
  Type(ui->edtLoadFolder, "/somewhere");
  // Options left at their defaults must not appear in the task file at all.
  EXPECT_EQ(keys(save("plain.ilt")), QStringList{}) << "options left alone write no keys";

  EXPECT_TRUE(ui->chkBatchCommit->toolTip().contains("BatchCommit"));
  EXPECT_FALSE(ui->seBatchFiles->isEnabled());
  EXPECT_FALSE(ui->seBatchMiB->isEnabled());
  Click(ui->chkBatchCommit);
  EXPECT_TRUE(ui->seBatchFiles->isEnabled());
  EXPECT_TRUE(ui->seBatchMiB->isEnabled());
  // The batch values are typed, then the checkbox is turned off and on again; the saved values
  // below show they survive the toggle.
  Type(ui->seBatchFiles, "25");
  Type(ui->seBatchMiB, "8");
  Click(ui->chkBatchCommit);
  EXPECT_FALSE(ui->seBatchFiles->isEnabled()) << "off again";
  Click(ui->chkBatchCommit);

  // Names are looked up only when rows are inserted.
  Click(ui->chkSkipExistingNames);
  Click(ui->rgImportType, 1);
  EXPECT_FALSE(ui->chkSkipExistingNames->isEnabled());
  Click(ui->rgImportType, 0);
  EXPECT_TRUE(ui->chkSkipExistingNames->isEnabled());
  Choose(ui->cbLargeObject, "Yes");
  const QString file = save("options.ilt");
  EXPECT_EQ(keys(file), (QStringList{"SkipExistingNames=1", "BatchCommit=1", "BatchFiles=25",
                                     "BatchMiB=8", "LargeObject=1"}));

  // A second form loads the saved task, to show that every option comes back.
  TLobImportForm again(Context());
  ShowForm(&again);
  again.FillSchemas();
  again.LoadTask(file);
  EXPECT_TRUE(again.ui->chkSkipExistingNames->isChecked());
  EXPECT_TRUE(again.ui->chkBatchCommit->isChecked());
  EXPECT_TRUE(again.ui->seBatchFiles->isEnabled());
  EXPECT_EQ(again.ui->seBatchFiles->value(), 25);
  EXPECT_EQ(again.ui->seBatchMiB->value(), 8);
  EXPECT_EQ(again.ui->cbLargeObject->currentText(), "Yes");
  again.ControlsToSession();
  // Not modified after copying the controls back: the loaded controls reproduce the saved session
  // exactly.
  EXPECT_FALSE(again.Session().IsModified());

  // An update task shows the look-up switch off limits, as it is ignored.
  TMyIniFile(file).WriteString("Import", "ImportType", "1");
  again.LoadTask(file);
  EXPECT_FALSE(again.ui->chkSkipExistingNames->isEnabled());
}

TEST_F(ImportFormTest, FoldersBelowLoadFromAreStoredWhenAsked) {
  const QString in = Files();
  Open("t");
  Choose(ui->cbNameField, "name");
  Click(ui->chkIncludeNameExt);
  Click(ui->chkIncludeSubFolder);
  EXPECT_FALSE(ui->chkFolderRelative->isEnabled()) << "only with a folder field";
  Click(ui->chkFolderField);
  Choose(ui->cbbFolderField, "folder");
  Click(ui->chkFolderRelative);
  Type(ui->edtLoadFolder, in);
  Click(ui->btnImport);
  // Top-level files get an empty folder, and `sub/c.txt` gets "sub", the folder relative to the
  // load folder. Names keep their extension because that option was clicked.
  EXPECT_EQ(Rows("t"), "a.txt||616c706861\nb.dat||0001ff\nc.txt|sub|67616d6d61");

  Form->ControlsToSession();
  const QString file = TTestEnv::Home() + "/relative.ilt";
  Form->Session().SaveToFile(file);
  EXPECT_EQ(TMyIniFile(file).ReadString("Import", "FolderRelative", ""), "1");
  TLobImportForm again(Context());
  ShowForm(&again);
  again.FillSchemas();
  again.LoadTask(file);
  EXPECT_TRUE(again.ui->chkFolderRelative->isChecked());
  EXPECT_TRUE(again.ui->chkFolderRelative->isEnabled());

  // Without a folder field there is no folder to make relative.
  Click(ui->chkFolderField);
  EXPECT_FALSE(ui->chkFolderRelative->isEnabled());
  Form->ControlsToSession();
  EXPECT_FALSE(Form->Session().FolderRelative);
}

TEST_F(ImportFormTest, ARunInBatchesImportsEveryFile) {
  const QString in = Files();
  Open("t");
  Choose(ui->cbNameField, "name");
  // Names are stored without extensions here, so the rows below are "a", "b" and "c". With batches
  // of 2 files, the 3 files are split into two commits.
  Click(ui->chkIncludeSubFolder);
  Click(ui->chkBatchCommit);
  Type(ui->seBatchFiles, "2");
  Type(ui->edtLoadFolder, in);
  QStringList status;
  bool optionsEnabled = true;
  // Runs on every change of the status label. The `&=` keeps `optionsEnabled` false once the
  // options group has been seen disabled during the run.
  WatchLabel(ui->pgcOutput->lblMessage, status,
             [&](const QString&) { optionsEnabled &= ui->gbOptions->isEnabled(); });
  Click(ui->btnImport);
  EXPECT_TRUE(Form->Session().BatchCommit);
  EXPECT_EQ(Form->Session().BatchFiles, 2);
  EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("3 records,"))
      << ui->pgcOutput->lblMessage->text();
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "");
  EXPECT_EQ(TTestEnv::Psql("select name, encode(data, 'hex') from " + Schema + ".t order by name"),
            "a|616c706861\nb|0001ff\nc|67616d6d61");
  EXPECT_FALSE(status.isEmpty());
  EXPECT_FALSE(optionsEnabled) << "the options cannot change during a run";
  EXPECT_TRUE(ui->gbOptions->isEnabled()) << "and come back after it";
}

} // namespace

// The content-type column and the checks of the folder, as a user clicks
// them: each file's type goes into the chosen column, Verify finds a file
// changed since, and "Verify when done" a file the table lacks.
TEST_F(ImportFormTest, ContentTypesAndTheChecksOfTheFolder) {
  const QString in = Files();
  Open("t");
  Choose(ui->cbNameField, "name");
  Click(ui->chkIncludeNameExt);
  Click(ui->chkIncludeSubFolder);
  Type(ui->edtLoadFolder, in);
  // No content-type column is chosen until the user picks one.
  EXPECT_EQ(ui->cbContentTypeField->currentText(), "") << "no column unless one is chosen";
  // The varchar folder column receives each file's content type, which the query below reads back.
  Choose(ui->cbContentTypeField, "folder");
  Click(ui->btnImport);
  EXPECT_EQ(TTestEnv::Psql("select string_agg(name || '=' || folder, ',' order by name) from " +
                           Schema + ".t"),
            "a.txt=text/plain,b.dat=application/octet-stream,c.txt=text/plain");
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(LastBox());

  Click(ui->btnVerify);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Information);
  EXPECT_EQ(LastBox(), "The folder and the column hold the same bytes.");
  QFile a(in + "/a.txt");
  ASSERT_TRUE(a.open(QIODevice::WriteOnly));
  // Same length and one changed byte, so the Verify check must compare contents, not sizes.
  a.write("alphA");
  a.close();
  Click(ui->btnVerify);
  ASSERT_EQ(Boxes.Shown.size(), 2);
  EXPECT_EQ(LastBox(), "1 rows have a file that differs from their value.\n\nThe Log page lists "
                       "what differs.");
  EXPECT_TRUE(ui->pgcOutput->memOutput->toPlainText().startsWith("Row \"a.txt\"\nThe file " + in +
                                                                 "/a.txt differs"))
      << qPrintable(ui->pgcOutput->memOutput->toPlainText());

  // Checked after a run into the other table, which then lacks b.dat.
  Choose(ui->cbTable, "t2");
  Choose(ui->cbNameField, "name");
  Click(ui->chkVerify);
  Click(ui->rgExt, 1);
  Type(ui->edtExt, "txt");
  Click(ui->btnImport);
  ASSERT_EQ(Boxes.Shown.size(), 3);
  EXPECT_EQ(LastBox(), "The folder and the column hold the same bytes.")
      << "a file the task does not take is no extra file";

  // After the switch to `t2`, the session holds no content-type column but keeps "Verify when
  // done".
  Form->ControlsToSession();
  EXPECT_EQ(Form->Session().ContentTypeField, "");
  EXPECT_TRUE(Form->Session().Verify);
}
