/*
 * Tests of the column lists that the import, export and merge dialogs fill for a table: which
 * columns each drop-down offers and which one it picks first. One test also imports through these
 * lists and reads back the stored names. The fixture makes a small docs table and a wide table
 * with columns of many types, and Open shows a dialog and selects one of these tables.
 */
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "DialogFixture.h"
#include "UBrowseEdit.h"
#include "ULobExportForm.h"
#include "ULobImportForm.h"
#include "ULobMergeForm.h"
#include "UOutputPages.h"
#include "UTarnwickSettings.h"
#include "ui_ULobExportForm.h"
#include "ui_ULobImportForm.h"
#include "ui_ULobMergeForm.h"

namespace {

// The items' texts in list order, so comparisons check order as well as membership.
QStringList Items(QComboBox* combo) {
  QStringList items;
  for (int i = 0; i < combo->count(); ++i)
    items << combo->itemText(i);
  return items;
}

// The dialogs offer each column where its values fit, and choose a
// large-object column and a text name column first.
class ColumnListsTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (HasFatalFailure())
      return;
    Exec("create table " + Schema + ".docs (id serial, name text, content bytea)");
    Exec("create table " + Schema +
         ".wide (id serial, t text, vc varchar(20), c char(3), n numeric, i int, d date, "
         "ts timestamp, b boolean, j json, x xml, u uuid, data bytea, doc text)");
  }
  // The form is shown before the schemas are filled, and the table is selected through the form
  // itself, which fills the column lists.
  template <class TForm> std::unique_ptr<TForm> Open(const QString& table) {
    auto form = std::make_unique<TForm>(Context());
    ShowForm(form.get());
    form->FillSchemas();
    form->SelectSchemaTable(Schema, table);
    return form;
  }
};

} // namespace

TEST_F(ColumnListsTest, EachListOffersTheColumnsThatFit) {
  // Boolean, json, xml, uuid and bytea columns are left out of names; texts holds only the text,
  // varchar and char columns.
  const QStringList names = {"id", "t", "vc", "c", "n", "i", "d", "ts", "doc"};
  const QStringList texts = {"t", "vc", "c", "doc"};
  const QStringList lobs = {"t", "j", "x", "data", "doc"};
  auto import = Open<TLobImportForm>("wide");
  EXPECT_EQ(Items(import->ui->cbLobField), lobs);
  // data comes after t in the list but is chosen first, being the binary column.
  EXPECT_EQ(import->ui->cbLobField->currentText(), "data") << "binary first";
  EXPECT_EQ(Items(import->ui->cbNameField), names);
  EXPECT_EQ(import->ui->cbNameField->currentText(), "t");
  EXPECT_EQ(Items(import->ui->cbbFolderField), texts);
  // The folder list offers columns but starts with none chosen.
  EXPECT_EQ(import->ui->cbbFolderField->currentIndex(), -1);

  auto exported = Open<TLobExportForm>("wide");
  EXPECT_EQ(exported->ui->cbLobField->currentText(), "data");
  for (QComboBox* combo :
       {exported->ui->cbNameField, exported->ui->cbExtField, exported->ui->cbSubFolderField})
    EXPECT_EQ(Items(combo), names) << qPrintable(combo->objectName());
  // The option adds every other column.
  TTarnwickSettings::UseLobValueAsName = true;
  auto all = Open<TLobExportForm>("wide");
  EXPECT_EQ(Items(all->ui->cbNameField).size(), 14);
  TTarnwickSettings::UseLobValueAsName = false;

  auto merge = Open<TLobMergeForm>("docs");
  EXPECT_EQ(merge->ui->cbLobField->currentText(), "content");
}

// A table of an id, a text name and a bytea value: the import stores each
// file's name in the text column, picked as a user would.
TEST_F(ColumnListsTest, ImportStoresFileNamesInATextColumn) {
  const QString in = TTestEnv::Home() + "/in";
  QDir(in).removeRecursively();
  QDir().mkpath(in);
  for (const char* name : {"a.txt", "b.pdf"}) {
    QFile f(in + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("content of ") + name);
  }
  auto form = Open<TLobImportForm>("docs");
  Ui::TLobImportForm* ui = form->ui.get();
  EXPECT_EQ(ui->cbLobField->currentText(), "content");
  // The bytea column content is not offered as a name.
  EXPECT_EQ(Items(ui->cbNameField), QStringList({"id", "name"}));
  Choose(ui->cbNameField, "name");
  // With the extension included, the stored names are a.txt and b.pdf, as the query below expects.
  Click(ui->chkIncludeNameExt);
  Type(ui->edtLoadFolder, in);
  Click(ui->btnImport);
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
  // Read back through psql, outside the dialog's connection; the log page is printed when the
  // result differs.
  EXPECT_EQ(TTestEnv::Psql("select string_agg(name || '=' || convert_from(content, 'UTF8'), ',' "
                           "order by name) from " +
                           Schema + ".docs"),
            "a.txt=content of a.txt,b.pdf=content of b.pdf")
      << qPrintable(ui->pgcOutput->memOutput->toPlainText());
}
