#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "DialogFixture.h"
#include "ULobMergeForm.h"
#include "UOutputPages.h"
#include "ui_ULobMergeForm.h"

namespace {

class MergeFormTest : public FormTest<TLobMergeForm, Ui::TLobMergeForm> {
protected:
  void Tables() override {
    Exec("create table " + Schema + ".t (id int, data bytea)");
    Exec("insert into " + Schema +
         ".t select i, convert_to('v' || i, 'UTF8') "
         "from generate_series(1, 50) i");
    Exec("create table " + Schema + ".nolob (id int)");
  }
  void SetUp() override {
    FormTest::SetUp();
    if (HasFatalFailure())
      return;
    Form->FillSchemas();
    Target = Out + "/merged.bin";
  }
  QByteArray Merged() const {
    QFile f(Target);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QString Target;
};

TEST_F(MergeFormTest, CheckInputThenTwoRunsKeepTheirLines) {
  EXPECT_EQ(Form->windowTitle(), "Merge LOBs to a file");
  EXPECT_EQ(ui->pgcOutput->tabText(1), "Output");
  const QString empty = EmptySchema();
  Form->FillSchemas();
  Choose(ui->cbbSchema, empty);
  ExpectRejected(Form.get(), ui->btnSave, "select a table", ui->cbTable);
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "nolob");
  ExpectRejected(Form.get(), ui->btnSave, "select a lob field", ui->cbLobField);
  Choose(ui->cbTable, "t");
  EXPECT_EQ(ui->cbLobField->currentText(), "data");
  ExpectRejected(Form.get(), ui->btnSave, "select a file", ui->edtSaveFile);
  EXPECT_EQ(Boxes.Shown.size(), 3);

  // A where clause on two lines is used as typed.
  ui->memWhere->setFocus();
  QTest::keyClicks(ui->memWhere, "where id");
  QTest::keyClick(ui->memWhere, Qt::Key_Return);
  QTest::keyClicks(ui->memWhere, "<= 3");
  Type(ui->edtSaveFile, Target);
  Click(ui->btnSave);
  EXPECT_EQ(Merged(), "v1\r\nv2\r\nv3\r\n");
  Type(ui->memWhere, "");
  Click(ui->btnSave);
  EXPECT_EQ(Merged().count("\r\n"), 50);
  const QStringList lines = ui->pgcOutput->memOutput->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2) << qPrintable(ui->pgcOutput->memOutput->toPlainText());
  EXPECT_TRUE(lines[0].startsWith("3 records,    Elapsed: ")) << qPrintable(lines[0]);
  EXPECT_TRUE(lines[1].startsWith("50 records,    Elapsed: ")) << qPrintable(lines[1]);
  EXPECT_FALSE(ui->btnStop->isEnabled());
}

TEST_F(MergeFormTest, StopKeepsTheValuesWrittenSoFar) {
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "t");
  Type(ui->memWhere, "where id > 0 order by id");
  Type(ui->edtSaveFile, Target);
  QStringList status;
  bool saveEnabled = true;
  WatchLabel(ui->pgcOutput->lblMessage, status, [&](const QString& text) {
    if (!text.startsWith("5 records /"))
      return;
    saveEnabled = ui->btnSave->isEnabled();
    Click(ui->btnStop);
  });
  Click(ui->btnSave);
  EXPECT_FALSE(saveEnabled) << "no second run while one runs";
  EXPECT_EQ(Merged(), "v1\r\nv2\r\nv3\r\nv4\r\nv5\r\n");
  EXPECT_TRUE(ui->pgcOutput->lblMessage->text().startsWith("Stopped: 5 of 50 records done,"))
      << ui->pgcOutput->lblMessage->text();
}

// The large-object choice reaches the merge: forced on for a bytea column,
// the run fails, where finding out merges the values.
TEST_F(MergeFormTest, TheLargeObjectChoiceIsUsed) {
  EXPECT_EQ(ui->cbLargeObject->currentText(), "Detect");
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "t");
  Type(ui->memWhere, "where id <= 2 order by id");
  Type(ui->edtSaveFile, Target);
  Choose(ui->cbLargeObject, "Yes");
  Click(ui->btnSave);
  EXPECT_EQ(Boxes.Shown.size(), 1);
  Choose(ui->cbLargeObject, "Detect");
  Click(ui->btnSave);
  EXPECT_EQ(Boxes.Shown.size(), 1) << qPrintable(Boxes.Texts().join("|"));
  EXPECT_EQ(Merged(), "v1\r\nv2\r\n");
}

// A merge that fails as a whole reaches the error display; the window is
// ready for the next run.
TEST_F(MergeFormTest, AFailedRunIsShownAsAnError) {
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "t");
  Type(ui->memWhere, "where no_such_column = 1");
  Type(ui->edtSaveFile, Target);
  Click(ui->btnSave);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_TRUE(Boxes.Shown[0].Text.contains("no_such_column")) << Boxes.Shown[0].Text;
  EXPECT_EQ(ui->pgcOutput->memOutput->toPlainText(), "") << "no summary";
  EXPECT_FALSE(ui->btnStop->isEnabled());
  EXPECT_TRUE(ui->btnSave->isEnabled());
}

} // namespace
