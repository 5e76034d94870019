/*
 * Runs the LOB merge dialog against a test schema and compares the bytes of the file each run
 * writes. The fixture creates table t, with fifty bytea values "v1" to "v50", and table nolob,
 * with no bytea column. Each test picks schema, table, where clause and target through the
 * widgets, then clicks Save, and Merged() reads the result back. Between them the tests cover the
 * order of the input checks, separators from config.ini or from the user, a stop in mid-run, the
 * large-object choice and a query that fails.
 */
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "DialogFixture.h"
#include "ULobMergeForm.h"
#include "UMyIniFile.h"
#include "UOutputPages.h"
#include "UStorage.h"
#include "ui_ULobMergeForm.h"

namespace {

// Fixture for the merge form; FormTest builds Form and ui, and calls Tables() to fill the schema.
class MergeFormTest : public FormTest<TLobMergeForm, Ui::TLobMergeForm> {
protected:
  void Tables() override {
    Exec("create table " + Schema + ".t (id int, data bytea)");
    // Row i holds the UTF8 bytes of "v" followed by i, so a merge of ids 1 to 3 with the default
    // separator is exactly "v1\r\nv2\r\nv3\r\n".
    Exec("insert into " + Schema +
         ".t select i, convert_to('v' || i, 'UTF8') "
         "from generate_series(1, 50) i");
    // Without a bytea column the LOB field box stays empty, which is how the second input check is
    // reached.
    Exec("create table " + Schema + ".nolob (id int)");
  }
  void SetUp() override {
    FormTest::SetUp();
    // After a fatal failure in the base SetUp, Form cannot be used, so nothing more is set up.
    if (HasFatalFailure())
      return;
    Form->FillSchemas();
    Target = Out + "/merged.bin";
  }
  // Reads the whole target file; if the file cannot be opened, readAll gives an empty array, so a
  // run that wrote nothing fails the comparison.
  QByteArray Merged() const {
    QFile f(Target);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  QString Target;
};

// The checks come in a fixed order (table, then LOB field, then file), and each rejection focuses
// the widget named with it.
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
  // One message box for each of the three rejections.
  EXPECT_EQ(Boxes.Shown.size(), 3);

  // A where clause on two lines is used as typed.
  ui->memWhere->setFocus();
  // Typed key by key so that the where clause really holds a line break, and the form has to pass
  // it on as typed.
  QTest::keyClicks(ui->memWhere, "where id");
  QTest::keyClick(ui->memWhere, Qt::Key_Return);
  QTest::keyClicks(ui->memWhere, "<= 3");
  Type(ui->edtSaveFile, Target);
  Click(ui->btnSave);
  EXPECT_EQ(Merged(), "v1\r\nv2\r\nv3\r\n");
  // An empty where clause merges all fifty rows, so the file holds fifty CR LF pairs.
  Type(ui->memWhere, "");
  Click(ui->btnSave);
  EXPECT_EQ(Merged().count("\r\n"), 50);
  // The Output page keeps one summary line per run: the 3-record line of the first run stays above
  // the 50-record line of the second.
  const QStringList lines = ui->pgcOutput->memOutput->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2) << qPrintable(ui->pgcOutput->memOutput->toPlainText());
  EXPECT_TRUE(lines[0].startsWith("3 records,    Elapsed: ")) << qPrintable(lines[0]);
  EXPECT_TRUE(lines[1].startsWith("50 records,    Elapsed: ")) << qPrintable(lines[1]);
  EXPECT_FALSE(ui->btnStop->isEnabled());
}

// What the Where box's tool tip suggests works on PostgreSQL as typed.
TEST_F(MergeFormTest, TheWhereExamplesOfTheToolTipRun) {
  TypedTable();
  Form->FillSchemas();
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "typed");
  Type(ui->edtSaveFile, Target);
  const QStringList examples = WhereExamples(ui->memWhere);
  ASSERT_EQ(examples.size(), 2) << qPrintable(ui->memWhere->toolTip());
  // Expected line counts for the two tool tip examples, in the order the tool tip gives them.
  const int values[] = {100, 50};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(qPrintable(examples[i]));
    Type(ui->memWhere, examples[i]);
    Click(ui->btnSave);
    EXPECT_EQ(Merged().count("\r\n"), values[i]);
  }
}

// The separator starts as config.ini says and can be chosen per run.
TEST_F(MergeFormTest, TheSeparatorComesFromConfigIniOrTheUser) {
  // Each case writes the config key, builds a new form and merges ids 1 and 2; for example, "tab"
  // is not understood, so CR LF is shown and noted, and the user's None joins the values as
  // "v1v2".
  const struct {
    const char* Config; // [Merge] Separator, nullptr for no key
    const char* Shown;
    const char* Chosen; // what the user then picks, nullptr for nothing
    QByteArray Merged;  // of "where id <= 2"
    bool Noted;         // the Output page says the key was not understood
  } cases[] = {
      {nullptr, "CR LF", nullptr, "v1\r\nv2\r\n", false},
      {"lf", "LF", nullptr, "v1\nv2\n", false},
      {"NONE", "None", "LF", "v1\nv2\n", false},
      {"tab", "CR LF", "None", "v1v2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Config ? c.Config : "no key");
    // The key is written or removed before the form is built, so each new form starts from this
    // case's config.ini.
    TMyIniFile ini(GetConfigIniFileName());
    if (c.Config)
      ini.WriteString("Merge", "Separator", c.Config);
    else if (ini.ValueExists("Merge", "Separator"))
      ini.DeleteKey("Merge", "Separator");
    TLobMergeForm form(Context());
    ShowForm(&form);
    form.FillSchemas();
    // The separator box is looked up by object name.
    auto* separator = In<QComboBox>(&form, "cbSeparator");
    EXPECT_EQ(separator->currentText(), c.Shown);
    EXPECT_EQ(form.ui->pgcOutput->memOutput->toPlainText().contains("config.ini [Merge] Separator"),
              c.Noted);
    if (c.Chosen)
      Choose(separator, c.Chosen);
    Choose(form.ui->cbbSchema, Schema);
    Choose(form.ui->cbTable, "t");
    Type(form.ui->memWhere, "where id <= 2");
    Type(form.ui->edtSaveFile, Target);
    Click(form.ui->btnSave);
    EXPECT_EQ(Merged(), c.Merged);
  }
}

// Stops the run from inside its progress updates and checks what was already written.
TEST_F(MergeFormTest, StopKeepsTheValuesWrittenSoFar) {
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "t");
  Type(ui->memWhere, "where id > 0 order by id");
  Type(ui->edtSaveFile, Target);
  QStringList status;
  bool saveEnabled = true;
  // The watcher sees every status text; at the first "5 records /" it records whether Save is
  // enabled, then clicks Stop while the run is still going.
  WatchLabel(ui->pgcOutput->lblMessage, status, [&](const QString& text) {
    if (!text.startsWith("5 records /"))
      return;
    saveEnabled = ui->btnSave->isEnabled();
    Click(ui->btnStop);
  });
  Click(ui->btnSave);
  EXPECT_FALSE(saveEnabled) << "no second run while one runs";
  // The order by keeps the first five rows as v1 to v5, so the file holds exactly those five.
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
  // Forcing large objects on a bytea column makes the run fail with one message box.
  Choose(ui->cbLargeObject, "Yes");
  Click(ui->btnSave);
  EXPECT_EQ(Boxes.Shown.size(), 1);
  Choose(ui->cbLargeObject, "Detect");
  Click(ui->btnSave);
  // With Detect the run succeeds and adds no box, so the count stays at the one from the forced
  // run.
  EXPECT_EQ(Boxes.Shown.size(), 1) << qPrintable(Boxes.Texts().join("|"));
  EXPECT_EQ(Merged(), "v1\r\nv2\r\n");
}

// A merge that fails as a whole reaches the error display; the window is
// ready for the next run.
TEST_F(MergeFormTest, AFailedRunIsShownAsAnError) {
  Choose(ui->cbbSchema, Schema);
  Choose(ui->cbTable, "t");
  // The unknown column makes the whole query fail, and the error text names it.
  Type(ui->memWhere, "where no_such_column = 1");
  Type(ui->edtSaveFile, Target);
  Click(ui->btnSave);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_TRUE(Boxes.Shown[0].Text.contains("no_such_column")) << Boxes.Shown[0].Text;
  // A failed run leaves no summary line, and it gives back the Save button and takes the Stop
  // button away.
  EXPECT_EQ(ui->pgcOutput->memOutput->toPlainText(), "") << "no summary";
  EXPECT_FALSE(ui->btnStop->isEnabled());
  EXPECT_TRUE(ui->btnSave->isEnabled());
}

} // namespace
