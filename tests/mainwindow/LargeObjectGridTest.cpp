/*
 * Checks how a query grid treats an oid column that names PostgreSQL large objects. SetUp builds a
 * table in which row 1 holds a PNG stored as a new large object and row 2 holds null, and it keeps
 * the PNG bytes and the object's oid. OpenGrid runs a select over that table in a query window.
 * ClickCell clicks a row's object cell and hands the modal field editor to a callback. The tests
 * read the grid model's roles, the editor's page and image, and the database through psql. After
 * each step they check that the window's connection is left outside any transaction.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>
#include <libpq-fe.h>

#include "MainWindowFixture.h"
#include "UDataSetGridModel.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "USqlForm.h"

namespace {

class LargeObjectGridTest : public MainWindowTest {
protected:
  // A table whose oid column names large objects: row 1 a picture, row 2
  // no value.
  void SetUp() override {
    MainWindowTest::SetUp();
    // When the base setup reports the test as skipped, no table is created.
    if (IsSkipped())
      return;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The 40x30 image is encoded as PNG into Picture; those bytes are later the expected object
    // content and the size shown in the grid.
    QBuffer buffer(&Picture);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // With oid 0, lo_from_bytea lets the server choose the new object's oid; the PNG is passed as
    // a hex bytea literal.
    Psql(QStringLiteral("create table lob_docs (id int primary key, doc oid);"
                        "insert into lob_docs values (1, lo_from_bytea(0, '\\x%1')), (2, null)")
             .arg(QString::fromLatin1(Picture.toHex())));
    // The first object's oid is kept so that a later check can confirm that replacing the cell
    // leaves this object in place.
    OldOid = Psql("select doc from lob_docs where id = 1");
  }

  TSqlForm* OpenGrid() {
    TSqlForm* f = OpenQueryWindow();
    if (f) {
      Form->show();
      // The computed column n gives the grid a non-oid column, whose kind must stay Default.
      Run(f, "select id, doc, id + 1 as n from lob_docs order by id");
      Settle();
    }
    return f;
  }

  // Clicks the row's large-object cell; act runs on the field editor.
  bool ClickCell(TSqlForm* f, int row, const std::function<void(QWidget*)>& act) {
    QTableView* grid = In<QTableView>(f, "grdData");
    // Column 1 is the doc column; the click lands at the centre of its cell as drawn.
    const QPoint at = grid->visualRect(f->GridModel->index(row, 1)).center();
    return WithModal([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at); }, act);
  }

  static QString ActiveTab(QWidget* w) {
    auto* pages = w->findChild<QTabWidget*>("pgcData");
    return pages ? pages->tabText(pages->currentIndex()) : QString();
  }

  static bool SharedConnectionIdle(TSqlForm* f) {
    // PQTRANS_IDLE means no transaction block is open, so any transaction used to read the object
    // has been ended.
    return PQtransactionStatus(f->DataSetSql->Connection()->Handle()) == PQTRANS_IDLE;
  }

  QString Md5(const QByteArray& data) const {
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
  }

  QByteArray Picture;
  QString OldOid;
};

} // namespace

TEST_F(LargeObjectGridTest, CellsShowTheObjectsSizeAndOpenItsBytes) {
  TSqlForm* f = OpenGrid();
  ASSERT_NE(f, nullptr);
  TDataSetGridModel* m = f->GridModel;
  ASSERT_EQ(m->ColumnKind(1), TGridColumnKind::Image) << "the oid column names objects";
  EXPECT_EQ(m->ColumnKind(2), TGridColumnKind::Default);
  // The tooltip gives the exact byte count formatted for the locale; for example, 1234 reads as
  // "1,234 bytes" in an English locale.
  EXPECT_EQ(m->index(0, 1).data(Qt::ToolTipRole).toString(),
            QLocale().toString(Picture.size()) + " bytes");
  EXPECT_EQ(m->index(0, 1).data().toString(),
            "PNG image, " + QLocale().formattedDataSize(Picture.size(), 1))
      << "the object's kind from its head, and its size";
  // UserRole is 1 for a cell holding a binary value and 0 for a null cell, as row 2 shows.
  EXPECT_EQ(m->index(0, 1).data(Qt::UserRole).toInt(), 1) << "the picture of a binary value";
  EXPECT_EQ(m->index(1, 1).data(Qt::ToolTipRole).toString(), "NULL");
  EXPECT_EQ(m->index(1, 1).data(Qt::UserRole).toInt(), 0);
  EXPECT_TRUE(SharedConnectionIdle(f)) << "the size is read in a transaction that is ended";

  QString tab;
  QSize shown;
  ASSERT_TRUE(ClickCell(f, 0, [&](QWidget* w) {
    tab = ActiveTab(w);
    if (auto* image = w->findChild<QLabel*>("DBImage"))
      shown = image->size();
  }));
  EXPECT_EQ(tab, "Image");
  // The label has the picture's own 40x30 size, so the image is shown unscaled.
  EXPECT_EQ(shown, QSize(40, 30));
  EXPECT_TRUE(SharedConnectionIdle(f)) << "the bytes are read in a transaction that is ended";

  // An oid column whose values name no objects stays a number.
  Psql("create table plain_oids (id int primary key, o oid); insert into plain_oids values (1, 1)");
  Run(f, "select id, o from plain_oids");
  EXPECT_EQ(f->GridModel->ColumnKind(1), TGridColumnKind::Default);
  EXPECT_EQ(f->GridModel->index(0, 1).data().toString(), "1");
}

TEST_F(LargeObjectGridTest, LoadingAFileWritesANewObject) {
  TSqlForm* f = OpenGrid();
  ASSERT_NE(f, nullptr);
  // More than one piece, so the object is written in several.
  QByteArray content(3 * 1024 * 1024 + 17, Qt::Uninitialized);
  for (qsizetype i = 0; i < content.size(); ++i)
    content[i] = char((i * 7 + i / 4093) & 0xFF);
  const QString objects = Psql("select count(*) from pg_largeobject_metadata");

  Boxes.Answers = {TMsgResult::Save};
  ASSERT_TRUE(ClickCell(f, 0, [&](QWidget* w) {
    AnswerWithFile("scan.bin", content);
    QTest::mouseClick(In<QToolButton>(w, "tbOpen"), Qt::LeftButton);
  }));
  const QString newOid = Psql("select doc from lob_docs where id = 1");
  // A new oid means a fresh object was written instead of the old one being overwritten.
  EXPECT_NE(newOid, OldOid);
  EXPECT_EQ(Psql("select md5(lo_get(doc)) from lob_docs where id = 1"), Md5(content));
  EXPECT_EQ(Psql("select md5(lo_get(" + OldOid + "))"), Md5(Picture))
      << "the old object is left in place";
  // Exactly one object more than before, so the write in several pieces leaves nothing else
  // behind.
  EXPECT_EQ(Psql("select count(*) from pg_largeobject_metadata").toInt(), objects.toInt() + 1);
  EXPECT_EQ(f->GridModel->index(0, 1).data(Qt::ToolTipRole).toString(),
            QLocale().toString(content.size()) + " bytes")
      << "the grid shows the new object";
  EXPECT_TRUE(SharedConnectionIdle(f));

  // Into an empty cell, where the row itself then fails: no object is left.
  Psql("create function lob_docs_refuse() returns trigger language plpgsql as $$ begin "
       "raise exception 'refused'; end $$;"
       "create trigger lob_docs_refuse before update on lob_docs for each row "
       "execute function lob_docs_refuse()");
  Boxes.Answers = {TMsgResult::Save};
  ClickCell(f, 1, [&](QWidget* w) {
    AnswerWithFile("other.bin", "other bytes");
    QTest::mouseClick(In<QToolButton>(w, "tbOpen"), Qt::LeftButton);
  });
  Settle();
  // The object made for row 2 disappears with the failed row update, so the count stays at the
  // earlier value plus one.
  EXPECT_EQ(Psql("select count(*) from pg_largeobject_metadata").toInt(), objects.toInt() + 1)
      << "the object and the row are one transaction";
  EXPECT_EQ(Psql("select coalesce(doc::text, 'null') from lob_docs where id = 2"), "null");
  EXPECT_TRUE(f->MessageText().contains("refused")) << qPrintable(f->MessageText());
  EXPECT_TRUE(SharedConnectionIdle(f));
}
