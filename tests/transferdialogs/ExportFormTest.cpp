/*
 * Tests of the large-object export dialog, worked as a user would. They cover its defaults, the
 * order in which missing input is rejected, the progress and summary texts, Stop and Close during
 * a run, failed rows and the Where tool tip's examples. Further tests cover checksums and
 * verifying, trees of folders from a column, relative task folders, and whether a saved task run
 * by the command-line program writes the same files. Rows fills t with values 'v' || i, and
 * ChooseSerialExport selects serial names with extension bin into Out.
 */
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>

#include "DialogFixture.h"
#include "ULobExportForm.h"
#include "ULobExportSession.h"
#include "UMyIniFile.h"
#include "UOutputPages.h"
#include "UQsci.h"
#include "UTarnwickSettings.h"
#include "ui_ULobExportForm.h"

namespace {

class ExportFormTest : public FormTest<TLobExportForm, Ui::TLobExportForm> {
protected:
  void Tables() override {
    Exec("create table " + Schema + ".t (id int, name varchar(400), ext varchar(10), data bytea)");
  }
  // Sets up an export of t by serial number with extension "bin" into Out.
  void ChooseSerialExport() {
    Open("t");
    Click(ui->rgExt, 1);
    Type(ui->edtExt, "bin");
    Type(ui->deSaveTo, Out);
  }
  // nameOf is an SQL expression over the series value i; row i's data is the UTF-8 text "v"
  // followed by i, so row 40 holds "v40".
  void Rows(int count, const QString& nameOf = "'r' || i") {
    Exec(QString("insert into %1.t select i, %2, 'bin', convert_to('v' || i, 'UTF8') "
                 "from generate_series(1, %3) i")
             .arg(Schema, nameOf)
             .arg(count));
  }
  void ExpectRejected(const QString& message, QWidget* focus) {
    DialogTest::ExpectRejected(Form.get(), ui->btnExport, message, focus);
  }
};

TEST_F(ExportFormTest, ControlsAndDefaults) {
  Open("t");
  EXPECT_EQ(Form->windowTitle(), "Export Lob");
  EXPECT_EQ(ui->rgFromType->ItemIndex(), 0);
  EXPECT_EQ(ui->rgName->ItemIndex(), 1) << "By Serial";
  EXPECT_EQ(ui->rgExt->ItemIndex(), 1) << "Custom";
  EXPECT_EQ(ui->rgSubFolders->ItemIndex(), 0);
  EXPECT_EQ(ui->edtExt->text(), "dat");
  EXPECT_EQ(ui->seSubCount->value(), 100);
  EXPECT_EQ(ui->seSubCount->minimum(), 1);
  EXPECT_EQ(ui->seSubCount->maximum(), 10000);
  EXPECT_EQ(ui->deSaveTo->placeholderText(), "select a directory");
  EXPECT_FALSE(ui->btnStop->isEnabled());
  EXPECT_EQ(ui->cbbSchema->currentText(), Schema);
  EXPECT_EQ(ui->cbTable->currentText(), "t");
  EXPECT_EQ(ui->cbLobField->currentText(), "data");
  QStringList names;
  for (int i = 0; i < ui->cbNameField->count(); ++i)
    names << ui->cbNameField->itemText(i);
  // The bytea column is left out of the name list while the option is off.
  EXPECT_EQ(names, QStringList({"id", "name", "ext"})) << "non-LOB columns only";
  // The option is on only for the Show Lob click, which refills the lists, so the sub-folder list
  // then offers all 4 columns.
  TTarnwickSettings::UseLobValueAsName = true;
  Click(ui->btnShowLob);
  TTarnwickSettings::UseLobValueAsName = false;
  EXPECT_EQ(ui->cbSubFolderField->count(), 4) << "every column when LOB values may name files";
  EXPECT_EQ(ui->pgcOutput->tabText(0), "Progress");
  EXPECT_EQ(ui->pgcOutput->tabText(1), "Log");

  // Query mode hides the table controls and clears the column lists until
  // "Show Lob Field"; a final ";" is dropped.
  Click(ui->rgFromType, 1);
  EXPECT_FALSE(ui->cbTable->isVisible());
  EXPECT_TRUE(ui->edtQuery->isVisible());
  EXPECT_EQ(ui->cbLobField->count(), 0);
  Type(ui->edtQuery, "select id, data from " + Schema + ".t;");
  EXPECT_EQ(Form->QueryText(), "select id, data from " + Schema + ".t");
  Click(ui->btnShowLob);
  EXPECT_EQ(ui->cbLobField->currentText(), "data");
  EXPECT_EQ(ui->cbNameField->currentText(), "id");
}

// Each rejection is fixed before the next click, so each message shows that the check before it
// passed.
TEST_F(ExportFormTest, CheckInputNamesEachMissingInputInOrder) {
  const QString empty = EmptySchema();
  Form->FillSchemas();
  Choose(ui->cbbSchema, empty);
  ExpectRejected("select a table", ui->cbTable);
  Choose(ui->cbbSchema, Schema);
  EXPECT_EQ(ui->cbTable->currentText(), "t");

  Click(ui->rgFromType, 1);
  ExpectRejected("input a query", ui->edtQuery);
  Type(ui->edtQuery, "select data from " + Schema + ".t");
  ExpectRejected("select a lob field", ui->cbLobField);
  Click(ui->btnShowLob);
  // The query selects only the LOB column, which leaves nothing to name files by.
  EXPECT_EQ(ui->cbNameField->count(), 0) << "a query of LOB columns only offers no names";
  Click(ui->rgName, 0);
  ExpectRejected("select a field as name", ui->cbNameField);
  Click(ui->rgName, 1);
  Click(ui->rgExt, 0);
  EXPECT_FALSE(ui->edtExt->isEnabled());
  ExpectRejected("select a field as file extension", ui->cbExtField);
  Click(ui->rgExt, 1);
  EXPECT_TRUE(ui->edtExt->isEnabled()) << "the extension box follows every click";
  ExpectRejected("select a directory", ui->deSaveTo);
  Type(ui->deSaveTo, Out + "/missing");
  // A folder that is set but does not exist gets its own message, after the empty one.
  ExpectRejected("The \"Save To\" folder is not exists.", ui->deSaveTo);
  Type(ui->deSaveTo, Out);
  Click(ui->rgSubFolders, 2);
  ExpectRejected("select a field as sub folder", ui->cbSubFolderField);
  // No rejected click wrote anything.
  EXPECT_TRUE(FilesUnder(Out).empty());
}

TEST_F(ExportFormTest, RunShowsProgressAndTheSummary) {
  Rows(100);
  ChooseSerialExport();
  QStringList status, percent;
  WatchLabel(ui->pgcOutput->lblMessage, status);
  // Watching both labels records every text painted during the run, not just the final one.
  WatchLabel(ui->pgcOutput->lblPercent, percent);
  Click(ui->btnExport);

  EXPECT_EQ(FilesUnder(Out).size(), 100u);
  EXPECT_EQ(FilesUnder(Out)["40.bin"], "v40");
  const QRegularExpression at40(
      R"(^40 records / 100 records    Elapsed: \d\d:\d\d:\d\d    Remaining: \d\d:\d\d:\d\d$)");
  // For 100 records the status updates every 10 records, so "40 records" is painted once and "45
  // records" never.
  EXPECT_EQ(status.filter(at40).size(), 1) << status.join("\n").toStdString();
  EXPECT_TRUE(status.filter(QRegularExpression("^45 records")).isEmpty())
      << "100 records show every 10";
  EXPECT_TRUE(percent.contains("40 %"));
  // The summary has no Remaining part, and its elapsed time carries milliseconds.
  const QRegularExpression summary(R"(^100 records,    Elapsed: \d\d:\d\d:\d\d\.\d{3}\.    $)");
  EXPECT_TRUE(summary.match(ui->pgcOutput->lblMessage->text()).hasMatch())
      << ui->pgcOutput->lblMessage->text();
  EXPECT_EQ(ui->pgcOutput->lblPercent->text(), "100 %");
  EXPECT_EQ(ui->pgcOutput->pbSave->value(), 100);
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "");
  EXPECT_TRUE(summary.match(ui->pgcOutput->memOutput->toPlainText()).hasMatch());
  EXPECT_FALSE(ui->btnStop->isEnabled());
  EXPECT_TRUE(ui->btnExport->isEnabled());
}

// What the Where box's tool tip suggests works on PostgreSQL as typed.
TEST_F(ExportFormTest, TheWhereExamplesOfTheToolTipRun) {
  TypedTable();
  Open("typed");
  Click(ui->rgExt, 1);
  Type(ui->edtExt, "bin");
  const QStringList examples = WhereExamples(ui->memWhere);
  ASSERT_EQ(examples.size(), 2) << qPrintable(ui->memWhere->toolTip());
  // Of TypedTable's 150 rows, every third is 'pdf'; one example selects 100 rows and the other the
  // 50.
  const size_t files[] = {100, 50};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(qPrintable(examples[i]));
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    Type(ui->memWhere, examples[i]);
    Type(ui->deSaveTo, Out);
    Click(ui->btnExport);
    EXPECT_EQ(FilesUnder(Out).size(), files[i])
        << qPrintable(ui->pgcOutput->memOutput->toPlainText());
    EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "");
  }
}

TEST_F(ExportFormTest, StopEndsTheRunAfterTheCurrentRecord) {
  Rows(100);
  ChooseSerialExport();
  QStringList status;
  bool exportEnabled = true, saveEnabled = true, stopped = false;
  // Acts at the first paint of "20 records /": it records the buttons' state mid-run and clicks
  // Stop, and the run then stops after 20 files.
  WatchLabel(ui->pgcOutput->lblMessage, status, [&](const QString& text) {
    if (stopped || !text.startsWith("20 records /"))
      return;
    stopped = true;
    exportEnabled = ui->btnExport->isEnabled();
    saveEnabled = ui->btnSave->isEnabled();
    Click(ui->btnStop);
  });
  Click(ui->btnExport);
  EXPECT_FALSE(exportEnabled) << "no second run while one runs";
  EXPECT_FALSE(saveEnabled);
  EXPECT_EQ(FilesUnder(Out).size(), 20u);
  // Both pages say the run was stopped, and how far it came.
  EXPECT_TRUE(
      ui->pgcOutput->lblMessage->text().startsWith("Stopped: 20 of 100 records done,    Elapsed: "))
      << ui->pgcOutput->lblMessage->text();
  EXPECT_TRUE(
      ui->pgcOutput->memOutput->toPlainText().startsWith("Stopped: 20 of 100 records done,"))
      << ui->pgcOutput->memOutput->toPlainText();
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "Stopped before the end.    ");
  EXPECT_EQ(ui->pgcOutput->pbSave->value(), 20);
  // The bar shows 20 of a maximum still 100 instead of being reset to the work done.
  EXPECT_EQ(ui->pgcOutput->pbSave->maximum(), 100) << "a stopped run keeps its total";
  EXPECT_FALSE(ui->btnStop->isEnabled());

  // The same dialog runs again, to the end.
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  Click(ui->btnExport);
  EXPECT_EQ(FilesUnder(Out).size(), 100u);
  EXPECT_EQ(ui->pgcOutput->pbSave->value(), 100);
  EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("100 records,"));
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "");
}

TEST_F(ExportFormTest, AFailedRecordIsLoggedAndNoticed) {
  // Only row 2 gets a 300-character name, and it is the row expected to fail while rows 1 and 3
  // are written.
  Rows(3, "case when i = 2 then repeat('n', 300) else 'r' || i end");
  Open("t");
  Click(ui->rgName, 0);
  Choose(ui->cbNameField, "name");
  Type(ui->deSaveTo, Out);
  Click(ui->btnExport);
  EXPECT_EQ(FilesUnder(Out).size(), 2u);
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "Error, please see log.    ");
  const QStringList log = ui->pgcOutput->memOutput->toPlainText().split('\n');
  ASSERT_GE(log.size(), 3);
  EXPECT_EQ(log[0], "Serial: 2");
  EXPECT_FALSE(log[1].isEmpty()) << "the failure's message";
  // The summary counts all rows handled, 2 written and 1 that could not be converted.
  EXPECT_TRUE(log.last().endsWith(".    1 rows can not convert.")) << log.last();
  EXPECT_TRUE(log.last().startsWith("2 records,")) << log.last();
}

// A Stop in the middle of a 100 MiB value is heard between its slices: the
// run ends within a second and leaves no file, partial or whole, for it.
TEST_F(ExportFormTest, StopDuringALargeValueEndsWithinASecondAndLeavesNoFile) {
  // External storage keeps the value out of line and uncompressed; 16 characters repeated 100 *
  // 65536 times make 104,857,600 bytes, which would otherwise compress well.
  Exec("alter table " + Schema + ".t alter column data set storage external");
  Exec("insert into " + Schema +
       ".t values (1, 'a', 'bin', 'first'), "
       "(2, 'b', 'bin', convert_to(repeat('0123456789abcdef', 100 * 65536), 'UTF8')), "
       "(3, 'c', 'bin', 'last')");
  ChooseSerialExport();
  // The pumps inside the second row come between its slices.
  const TStopSeen seen = StopInSecondRecord(ui->btnExport, ui->btnStop, ui->pgcOutput->lblMessage);
  // -1 means Stop was never clicked, so the status texts are printed to show how far the run got.
  ASSERT_GE(seen.StopToEndMs, 0) << seen.Status.join("\n");
  EXPECT_LT(seen.StopToEndMs, 1000) << "Stop to the end of the run";
  EXPECT_TRUE(seen.StatusAtStop.startsWith("1 records /"))
      << seen.StatusAtStop << ": in the second row";
  const auto files = FilesUnder(Out);
  // Neither a partial file for row 2 nor a temporary one remains.
  ASSERT_EQ(files.size(), 1u) << "no file for the stopped row, no temporary one either";
  EXPECT_EQ(files.begin()->first, "1.bin");
  // Told as a stop, not as a failed row.
  EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("Stopped: 1 of 3 records done,"))
      << ui->pgcOutput->lblMessage->text();
  EXPECT_EQ(ui->pgcOutput->lblNotify->text(), "Stopped before the end.    ");
  EXPECT_FALSE(ui->pgcOutput->memOutput->toPlainText().contains("Serial: 2"))
      << ui->pgcOutput->memOutput->toPlainText();
  EXPECT_FALSE(ui->btnStop->isEnabled());
}

// Closing the dialog during a run stops the run and then closes it; a run
// that fails as a whole is one line of the log.
TEST_F(ExportFormTest, CloseDuringARunAndAFailedRun) {
  Rows(100);
  ChooseSerialExport();
  QStringList status;
  bool closed = false;
  // Closes the dialog at the first paint of "30 records /". The close waits for the run to end,
  // and then asks whether to save the changed session.
  WatchLabel(ui->pgcOutput->lblMessage, status, [&](const QString& text) {
    if (!closed && text.startsWith("30 records /")) {
      closed = true;
      Form->close();
      EXPECT_TRUE(Form->isVisible()) << "the run ends first";
    }
  });
  Click(ui->btnExport);
  EXPECT_EQ(FilesUnder(Out).size(), 30u);
  EXPECT_FALSE(Form->isVisible());
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("Save changed session now?")) << Boxes.Shown[0].Text;

  // The table is dropped after the dialog is shown again, so the next run fails as a whole and
  // logs only the server's message.
  Form->show();
  Exec("drop table " + Schema + ".t");
  Click(ui->btnExport);
  EXPECT_EQ(ui->pgcOutput->memOutput->toPlainText(),
            "relation \"" + Schema + ".t\" does not exist");
  EXPECT_TRUE(ui->btnExport->isEnabled());
}

// The hidden query editor no longer decides what a table export reads.
TEST_F(ExportFormTest, TableModeStoresNoQuery) {
  // The query typed in query mode must not limit the table export: both rows come out.
  Rows(2);
  Open("t");
  Click(ui->rgFromType, 1);
  Type(ui->edtQuery, "select data from " + Schema + ".t where id = 1");
  Click(ui->rgFromType, 0);
  Type(ui->deSaveTo, Out);
  Click(ui->btnExport);
  EXPECT_EQ(Form->Session().Query, "");
  EXPECT_EQ(FilesUnder(Out).size(), 2u) << "the whole table, not the old query";
}

// The same choices made in the dialog and saved as a task file must give the same paths and bytes
// when the program runs the task.
TEST_F(ExportFormTest, DialogAndCommandLineExportTheSameFiles) {
  Rows(30);
  Exec("update " + Schema + ".t set ext = case when id % 2 = 0 then 'txt' else 'dat' end");
  Open("t");
  Click(ui->rgName, 0);
  Choose(ui->cbNameField, "name");
  Click(ui->rgExt, 0);
  Choose(ui->cbExtField, "ext");
  Click(ui->rgSubFolders, 1);
  // Ctrl+A selects the spin box's value so the typed 7 replaces it.
  ui->seSubCount->setFocus();
  QTest::keyClick(ui->seSubCount, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(ui->seSubCount, "7");
  Type(ui->memWhere, "where id > 3");
  Type(ui->deSaveTo, Out);
  Click(ui->btnExport);
  const auto fromDialog = FilesUnder(Out);
  // "where id > 3" keeps rows 4 to 30, which gives 27 files.
  EXPECT_EQ(fromDialog.size(), 27u);

  const QString cmdOut = TTestEnv::Home() + "/cmd-out";
  QDir(cmdOut).removeRecursively();
  QDir().mkpath(cmdOut);
  Form->ControlsToSession();
  const QString file = TTestEnv::Home() + "/same.elt";
  Form->Session().WriteToFile(file);
  // Only the output folder is changed in the task file, so both runs can be compared.
  TMyIniFile(file).WriteString("Export", "UnloadFolder", cmdOut);
  EXPECT_EQ(RunProgram(file, TTestEnv::Home() + "/same.log"), 0);
  EXPECT_EQ(FilesUnder(cmdOut), fromDialog);
}

// Extensions from content, the checksum list, and what the Verify button and
// "Verify when done" find, as a user clicks them.
TEST_F(ExportFormTest, ExtensionsFromContentAndTheChecksOfTheFolder) {
  Exec("insert into " + Schema +
       ".t values (1, 'report', null, convert_to(E'%PDF-1.4\\n%\\u00e2\\n1 0 obj', 'UTF8')), "
       "(2, 'page', null, convert_to('<!DOCTYPE html><html><body>x</body></html>', 'UTF8')), "
       "(3, 'raw', null, '\\x0102')");
  Open("t");
  Click(ui->rgName, 0);
  Choose(ui->cbNameField, "name");
  // The third extension choice takes the type from the content: the PDF and HTML values get pdf
  // and html, and raw falls back to the custom bin.
  Click(ui->rgExt, 2);
  EXPECT_TRUE(ui->edtExt->isEnabled()) << "the custom extension serves values of no known type";
  Type(ui->edtExt, "bin");
  Click(ui->chkWriteChecksums);
  Type(ui->deSaveTo, Out);
  Click(ui->btnExport);
  QStringList files;
  for (const auto& [path, data] : FilesUnder(Out))
    files << path;
  // With the checksum option on, the list SHA256SUMS is written beside the files.
  EXPECT_EQ(files, QStringList({"SHA256SUMS", "page.html", "raw.bin", "report.pdf"}));
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(LastBox());

  Click(ui->btnVerify);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Information);
  EXPECT_EQ(Boxes.Shown[0].Text, "The folder and the column hold the same bytes.");
  EXPECT_TRUE(FilesUnder(Out).count("SHA256SUMS")) << "a check writes nothing";

  QFile raw(Out + "/raw.bin");
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  // Two bytes replace the two stored bytes 01 02, so the size matches and only the hash differs.
  raw.write("\x01\x03");
  raw.close();
  Click(ui->btnVerify);
  ASSERT_EQ(Boxes.Shown.size(), 2);
  EXPECT_EQ(Boxes.Shown[1].Kind, TMsgKind::Warning);
  EXPECT_TRUE(LastBox().startsWith("1 rows have a file that differs from their value."))
      << qPrintable(LastBox());
  EXPECT_EQ(ui->pgcOutput->currentIndex(), 1) << "the Log page lists the findings";
  EXPECT_TRUE(ui->pgcOutput->memOutput->toPlainText().startsWith("Serial: 3\nThe file " + Out +
                                                                 "/raw.bin differs from the value"))
      << qPrintable(ui->pgcOutput->memOutput->toPlainText());

  // Checked after the run: a file of another run is named by no row.
  Click(ui->chkVerify);
  QFile old(Out + "/old.txt");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.close();
  Click(ui->btnExport);
  ASSERT_EQ(Boxes.Shown.size(), 3);
  EXPECT_EQ(LastBox(), "1 files are named by no row.\n\nThe Log page lists what differs.");
  EXPECT_TRUE(ui->pgcOutput->memOutput->toPlainText().contains(
      "Checking the folder against the column ...\n" + Out + "/old.txt\nNo row names this file."))
      << qPrintable(ui->pgcOutput->memOutput->toPlainText());

  // The options clicked are kept in the session that is saved.
  Form->ControlsToSession();
  EXPECT_EQ(Form->Session().ExtType, 2);
  EXPECT_TRUE(Form->Session().WriteChecksums);
  EXPECT_TRUE(Form->Session().Verify);
}

TEST_F(ExportFormTest, AFolderColumnComesBackAsNestedFolders) {
  Exec("alter table " + Schema + ".t add column folder text");
  // The third name holds quotes and "?", and its folder holds an underscore; both are kept as they
  // are in the paths expected below.
  Exec("insert into " + Schema +
       ".t (name, folder, data) values ('a.txt', '/srv/in', 'alpha'), "
       "('c.txt', '/srv/in/sub/x', 'gamma'), ('say \"hi\"?.txt', '/srv/in/a_b', 'delta')");
  Open("t");
  Click(ui->rgName, 0);
  Choose(ui->cbNameField, "name");
  // An empty extension keeps each stored name as the whole file name.
  Type(ui->edtExt, "");
  Type(ui->deSaveTo, Out);
  // The path and strip-prefix controls are enabled only when sub folders come from a field.
  EXPECT_FALSE(ui->chkSubFolderPath->isEnabled()) << "only for sub-folders by field";
  EXPECT_FALSE(ui->edtStripPrefix->isEnabled());
  Click(ui->rgSubFolders, 2);
  Choose(ui->cbSubFolderField, "folder");
  Click(ui->chkSubFolderPath);
  Type(ui->edtStripPrefix, "/srv/in");
  Click(ui->btnExport);
  // /srv/in is stripped from each folder, so a.txt, whose folder equals the prefix, lands in the
  // top folder.
  EXPECT_EQ(FilesUnder(Out),
            (std::map<QString, QByteArray>{
                {"a.txt", "alpha"}, {"sub/x/c.txt", "gamma"}, {"a_b/say \"hi\"?.txt", "delta"}}));

  Form->ControlsToSession();
  const QString file = TTestEnv::Home() + "/tree.elt";
  Form->Session().SaveToFile(file);
  // A second dialog loads the saved task and must restore the path option, enabled, with its
  // prefix.
  TLobExportForm again(Context());
  ShowForm(&again);
  again.FillSchemas();
  again.LoadTask(file);
  EXPECT_TRUE(again.ui->chkSubFolderPath->isChecked());
  EXPECT_TRUE(again.ui->chkSubFolderPath->isEnabled());
  EXPECT_EQ(again.ui->edtStripPrefix->text(), "/srv/in");
  Click(again.ui->rgSubFolders, 0);
  EXPECT_FALSE(again.ui->edtStripPrefix->isEnabled());
}

// A task's relative folder is the task file's, in the window as on the
// command line; the log page names it, and the task keeps its text.
TEST_F(ExportFormTest, ATasksRelativeFolderIsTheTaskFilesOwn) {
  // The task stores the folder as "files", which resolves against the task file's folder on load
  // and in the run.
  Rows(3);
  Open("t");
  ChooseSerialExport();
  Form->ControlsToSession();
  const QString dir = TTestEnv::Home() + "/reltask";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir + "/files");
  const QString task = dir + "/rel.elt";
  Form->Session().WriteToFile(task);
  TMyIniFile(task).WriteString("Export", "UnloadFolder", "files");
  Form->LoadTask(task);
  EXPECT_EQ(ui->deSaveTo->FileName(), dir + "/files");
  Click(ui->btnExport);
  EXPECT_EQ(FilesUnder(dir + "/files").size(), 3u);
  EXPECT_TRUE(ui->pgcOutput->memOutput->toPlainText().startsWith(
      "UnloadFolder=files is " + dir + "/files (relative to the task file's folder).\n"))
      << ui->pgcOutput->memOutput->toPlainText();
  Form->close();
  // No box appears because the loaded task did not change; the task file still holds the relative
  // text.
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << "nothing changed, nothing to save";
  EXPECT_EQ(TMyIniFile(task).ReadString("Export", "UnloadFolder", ""), "files");
}

} // namespace
