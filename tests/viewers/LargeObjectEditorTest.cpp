#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest/QTest>
#include <libpq-fe.h>

#include "UDrumlett.h"
#include "UFieldEditForm.h"
#include "UHexView.h"
#include "UPgDataLink.h"
#include "UPgLargeObjectCells.h"
#include "UX64BlobDBViewFormSelector.h"
#include "ViewerFixture.h"

namespace {

const qint64 KiB = 1024;
const qint64 MiB = 1024 * KiB;

// Large objects in a table of the test's own (id, doc oid), opened as the
// query window opens such a column.
class LargeObjectEditorTest : public ViewerTest {
protected:
  void SetUp() override {
    ViewerTest::SetUp();
    if (IsSkipped())
      return;
    Connect();
    Connection->ExecSQL(
        QStringLiteral("create table %1.docs (id int primary key, doc oid)").arg(Schema));
  }

  quint32 AddObject(int id, const QByteArray& data) {
    TPgTransactionScope scope(*Connection);
    const quint32 oid = TPgLargeObjectCells::WriteNew(*Connection, data);
    scope.Commit();
    InsertOid(id, oid);
    return oid;
  }

  // An object of size bytes that stores only its last four ("tail"): the
  // server keeps no pages for the hole before them, which reads as zeros.
  quint32 AddSparseObject(int id, qint64 size) {
    const quint32 oid = Connection->SelectValue("select lo_create(0)").toUInt();
    Connection->ExecSQL(QStringLiteral("select lo_put(%1, %2, 'tail')").arg(oid).arg(size - 4));
    InsertOid(id, oid);
    return oid;
  }

  void InsertOid(int id, quint32 oid) {
    Connection->ExecSQL(
        QStringLiteral("insert into %1.docs values (%2, %3)").arg(Schema).arg(id).arg(oid));
  }

  void OpenDocs() {
    Query = std::make_unique<TPgQuery>(Connection.get());
    Query->SetFetchAll(false);
    Query->SetSQL(QStringLiteral("select id, doc from %1.docs order by id").arg(Schema));
    Source = std::make_unique<TPgDataSource>(Query.get());
    Query->Open();
    Query->SetLargeObjectColumn(1);
  }

  bool Idle() const { return PQtransactionStatus(Connection->Handle()) == PQTRANS_IDLE; }

  QString ObjectMd5(quint32 oid) const {
    return Stored(QStringLiteral("select md5(lo_get(%1))").arg(oid));
  }

  // The line a hex dump shows for bytes at offset, written out here.
  static QString Line(qint64 offset, const QByteArray& bytes, int digits = 8) {
    QString hex, chars;
    for (int i = 0; i < 16; ++i) {
      if (i < bytes.size()) {
        const auto b = quint8(bytes[i]);
        hex += QString::asprintf("%02X ", b);
        chars += b >= 32 && b < 127 ? QChar(b) : QChar('.');
      } else {
        hex += "   ";
      }
    }
    return QString::number(offset, 16).toUpper().rightJustified(digits, '0') + "  " + hex + " " +
           chars;
  }

  static void ClickButton(QWidget* w, const char* name) {
    QTest::mouseClick(In<QToolButton>(w, name), Qt::LeftButton);
  }
};

QByteArray Pattern(qint64 size) {
  QByteArray data(size, Qt::Uninitialized);
  for (qint64 i = 0; i < size; ++i)
    data[i] = char((i * 7 + i / 4093) & 0xFF);
  return data;
}

// A picture of random pixels: its PNG file is far larger than the head the
// tab choice reads.
QByteArray NoisyPng() {
  QImage image(256, 256, QImage::Format_RGB32);
  QRandomGenerator g(5);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.setPixel(x, y, g.generate() | 0xFF000000u);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

} // namespace

// The Hex tab reads only the lines it shows, across the pages it keeps,
// down to the last line; Save To File streams the whole object.
TEST_F(LargeObjectEditorTest, HexPagesThroughAnObjectAndSavesItWhole) {
  const QByteArray data = Pattern(3 * MiB + 5);
  const quint32 oid = AddObject(1, data);
  OpenDocs();
  const QString saved = TTestEnv::Home() + "/object.bin";
  Boxes.FileAnswers = {saved};
  TDrumlett editor(nullptr);
  Bind(editor, "doc");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    ASSERT_EQ(ActiveTab(w), "Hex");
    auto* hex = In<THexView>(w, "HexEditor");
    EXPECT_EQ(hex->Size(), data.size());
    EXPECT_EQ(hex->LineCount(), (data.size() + 15) / 16);
    EXPECT_EQ(hex->LineText(0), Line(0, data.left(16)));
    // Either side of the first megabyte: sixteen pages apart, so the first
    // page has been let go by the time the second is read.
    for (qint64 at : {MiB - 16, MiB, 64 * KiB - 16})
      EXPECT_EQ(hex->LineText(at / 16), Line(at, data.mid(at, 16))) << at;
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(hex->TopLine() + hex->VisibleLines(), hex->LineCount());
    hex->viewport()->repaint();
    const qint64 last = hex->LineCount() - 1;
    EXPECT_EQ(hex->LineText(last), Line(last * 16, data.mid(last * 16)));
    EXPECT_EQ(hex->LineText(last), "00300000  00 07 0E 15 1C " + QString(33, ' ') + " .....");
    EXPECT_LT(hex->BytesRead(), MiB);
    EXPECT_LT(Query->LargeObjectBytesRead(), MiB) << "the object is never read whole";
    EXPECT_TRUE(Idle());

    ClickButton(w, "tbSave");
  }));
  QFile file(saved);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.size(), data.size());
  EXPECT_EQ(QString::fromLatin1(
                QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()),
            ObjectMd5(oid));
  EXPECT_EQ(Boxes.Texts().value(0), "File " + saved + " saved.");
  EXPECT_TRUE(Idle());
}

// Objects beyond what a value in memory may hold: the Hex tab shows them
// from the first line to the last, up to the limit of an object; a tab that
// needs the whole value says why it cannot and gives the Hex tab back.
TEST_F(LargeObjectEditorTest, ObjectsBeyondAGigabyteShowOnTheHexTab) {
  const qint64 big = 3 * 512 * MiB;    // 1.5 GiB
  const qint64 huge = 40 * 1024 * MiB; // more lines than the scroll bar counts
  const quint32 bigOid = AddSparseObject(1, big);
  // A picture at its start does not choose the Image tab, which could not
  // hold it.
  const QByteArray png = PictureBytes("PNG");
  Connection->ExecSQL(QStringLiteral("select lo_put(%1, 0, $1)").arg(bigOid), {png});
  AddSparseObject(2, huge);
  OpenDocs();
  TDrumlett editor(nullptr);
  Bind(editor, "doc");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    ASSERT_EQ(ActiveTab(w), "Hex");
    auto* hex = In<THexView>(w, "HexEditor");
    EXPECT_EQ(hex->Size(), big);
    hex->setFocus();
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(hex->TopLine() + hex->VisibleLines(), hex->LineCount());
    EXPECT_EQ(hex->LineText(hex->LineCount() - 1), Line(big - 16, QByteArray(12, '\0') + "tail"));

    const QString tooLarge =
        QStringLiteral("The large object %1 holds %2 bytes; it is too large to open here.")
            .arg(bigOid)
            .arg(big);
    for (const char* tab : {"Text", "Image"}) {
      SCOPED_TRACE(tab);
      Boxes.Shown.clear();
      ClickTab(w, tab);
      EXPECT_EQ(Boxes.Texts(), QStringList{tooLarge});
      EXPECT_EQ(ActiveTab(w), "Hex") << "the tab that could show it comes back";
      EXPECT_EQ(hex->LineText(0), Line(0, png.left(16)));
    }
    EXPECT_TRUE(Idle());

    // 2.7 billion lines: the bar is scaled, the keys still move by lines
    // and reach the last one.
    ClickButton(w, "tbNext");
    ASSERT_EQ(hex->Size(), huge);
    const qint64 lines = huge / 16;
    ASSERT_GT(lines, qint64(INT_MAX));
    EXPECT_EQ(hex->LineText(0), Line(0, QByteArray(16, '\0'), 9));
    const qint64 maxTop = lines - hex->VisibleLines();
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(hex->TopLine(), maxTop);
    EXPECT_EQ(hex->verticalScrollBar()->value(), hex->verticalScrollBar()->maximum());
    EXPECT_EQ(hex->LineText(lines - 1), Line(huge - 16, QByteArray(12, '\0') + "tail", 9));
    QTest::keyClick(hex, Qt::Key_Up);
    EXPECT_EQ(hex->TopLine(), maxTop - 1);
    QTest::keyClick(hex, Qt::Key_PageUp);
    EXPECT_EQ(hex->TopLine(), maxTop - 1 - hex->VisibleLines());
    QTest::keyClick(hex, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(hex->TopLine(), 0);
    QTest::keyClick(hex, Qt::Key_Down);
    EXPECT_EQ(hex->TopLine(), 1);
    // The bar dragged half way shows the middle of the object.
    hex->verticalScrollBar()->setValue(hex->verticalScrollBar()->maximum() / 2);
    EXPECT_NEAR(double(hex->TopLine()), double(maxTop) / 2, double(maxTop) / INT_MAX + 1);
    hex->viewport()->repaint();

    EXPECT_LT(Query->LargeObjectBytesRead(), 2 * MiB);
    EXPECT_TRUE(Idle());
  }));
}

// The first tab of a large object is chosen from its head: a picture far
// longer than the head, RTF and other bytes, without reading the rest.
TEST_F(LargeObjectEditorTest, TheTabIsChosenFromTheHeadOfTheObject) {
  const QByteArray png = NoisyPng();
  ASSERT_GT(png.size(), 128 * KiB);
  const QByteArray rtf = "{\\rtf1\\ansi " + QByteArray(200 * KiB, 'x') + "}";
  struct TCase {
    const char* What;
    QByteArray Data;
    QString Tab;
  } cases[] = {
      {"long PNG", png, "Image"},
      {"short PNG", PictureBytes("PNG"), "Image"},
      {"PNG signature only", QByteArray("\x89PNG\r\n\x1a\n", 8), "Hex"},
      {"PNG cut short", png.left(1000), "Hex"},
      {"RTF", rtf, "Rich"},
      {"bytes", Pattern(300 * KiB), "Hex"},
      {"PDF", "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n" + Pattern(300 * KiB), "PDF"},
      {"XML", "<?xml version=\"1.0\"?>\n<a>" + QByteArray(300 * KiB, 'x') + "</a>", "Xml"},
  };
  QTabWidget pages;
  TX64BlobDBViewFormSelector selector;
  selector.SetPageControl(&pages);
  selector.CreateViewers();
  for (int i = 0; i < int(std::size(cases)); ++i)
    AddObject(i + 1, cases[i].Data);
  OpenDocs();
  TPgDataLink link;
  link.SetFieldName("doc");
  link.SetDataSource(Source.get());
  selector.SetDataLink(&link);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const qint64 before = Query->LargeObjectBytesRead();
    EXPECT_EQ(selector.ViewerCaption(selector.ChoosePageIndex()), c.Tab);
    EXPECT_LE(Query->LargeObjectBytesRead() - before, 64 * KiB + 40);
    Query->Next();
  }
  EXPECT_TRUE(Idle());
  link.SetDataSource(nullptr);

  // Through the window, the picture then shows whole on its tab.
  Query->First();
  TDrumlett editor(nullptr);
  Bind(editor, "doc");
  QSize shown;
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    EXPECT_EQ(ActiveTab(w), "Image");
    shown = In<QLabel>(w, "DBImage")->size();
  }));
  EXPECT_EQ(shown, QSize(256, 256));
}
