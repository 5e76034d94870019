/*
 * Implements the viewer tests' fixture: a per-test schema and table on a live PostgreSQL
 * connection, a browsing query with its data source, and helpers that bind and run a field editor
 * and reach widgets in its window. It also writes and reads files in the test home and makes
 * sample values.
 */
#include "ViewerFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTabBar>
#include <QtTest/QTest>

#include "PgTest.h"
#include "UFieldEditor.h"
#include "UPgDataLink.h"

void ViewerTest::SetUp() {
  SV_REQUIRE_PG();
}

void ViewerTest::TearDown() {
  // Released in reverse of how they depend on each other: the data source wraps the query, and the
  // query was built on the connection.
  Source.reset();
  Query.reset();
  Connection.reset();
}

void ViewerTest::Connect(bool useUnicode) {
  Connection = OpenTestConnection(useUnicode);
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // For the test TextSavesAndLoadsLines the schema is v_textsavesandloadslines.
  Schema = FreshSchema(*Connection, QStringLiteral("v_%1").arg(info->name()).toLower());
  Connection->ExecSQL(QStringLiteral("create table %1.t (id int primary key, memo text, blob "
                                     "bytea, name varchar(40))")
                          .arg(Schema));
}

void ViewerTest::InsertRow(int id, const QString& memo, const QByteArray& blob, bool blobNull) {
  TPgQuery q(Connection.get());
  q.SetSQL(QStringLiteral("insert into %1.t (id, memo, blob, name) values (:id, :memo, :blob, "
                          ":name)")
               .arg(Schema));
  q.ParamByName("id").SetAsInteger(id);
  q.ParamByName("memo").SetAsString(memo);
  // With blobNull the column gets SQL NULL and the blob argument is ignored.
  if (blobNull)
    q.ParamByName("blob").Clear();
  else
    q.ParamByName("blob").SetAsBytes(blob);
  // Each row's name is "name" plus its id, e.g. name2.
  q.ParamByName("name").SetAsString(QStringLiteral("name%1").arg(id));
  q.Execute();
}

void ViewerTest::OpenQuery(const QString& where) {
  Query = std::make_unique<TPgQuery>(Connection.get());
  Query->SetFetchAll(false);
  // where goes between the table name and order by, so it must be a whole clause such as "where id
  // = 2", or empty.
  Query->SetSQL(
      QStringLiteral("select id, memo, blob, name from %1.t %2 order by id").arg(Schema, where));
  Source = std::make_unique<TPgDataSource>(Query.get());
  Query->Open();
}

void ViewerTest::Bind(TFieldEditor& editor, const QString& column, bool readOnly) {
  editor.SetDataField(column);
  editor.SetDataSource(Source.get());
  editor.SetReadOnly(readOnly);
}

bool ViewerTest::RunEditor(TFieldEditor& editor, const std::function<void(QWidget*)>& act) {
  // Returns what WithModal reports; Execute's own result is dropped here.
  return WithModal([&] { editor.Execute(); }, act);
}

QTabWidget* ViewerTest::Pages(QWidget* window) {
  return window->findChild<QTabWidget*>(QStringLiteral("pgcData"));
}

QString ViewerTest::ActiveTab(QWidget* window) {
  QTabWidget* pages = Pages(window);
  return pages->tabText(pages->currentIndex());
}

void ViewerTest::ClickTab(QWidget* window, const QString& caption) {
  QTabWidget* pages = Pages(window);
  for (int i = 0; i < pages->count(); ++i)
    if (pages->tabText(i) == caption) {
      QTabBar* bar = pages->tabBar();
      // Clicks the middle of the tab on the bar, so the switch goes through the same mouse
      // handling a user's click does.
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
      return;
    }
  // Records a failure without stopping the test.
  ADD_FAILURE() << "no tab " << caption.toStdString();
}

QByteArray ViewerTest::StoredBlob(int id) const {
  // Hex encoding on the server brings the bytes over as plain text, free of any text conversion;
  // they are decoded back here.
  const QString hex = Stored(
      QStringLiteral("select encode(blob, 'hex') from %1.t where id = %2").arg(Schema).arg(id));
  return QByteArray::fromHex(hex.toLatin1());
}

QString ViewerTest::WriteFile(const QString& name, const QByteArray& content) {
  const QString path = TTestEnv::Home() + QStringLiteral("/") + name;
  // Creates any folders in name, such as "sub/file.bin", first.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // A failed open is reported, and the path is still returned.
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  f.write(content);
  return path;
}

QByteArray ViewerTest::ReadFile(const QString& path) {
  QFile f(path);
  // An unreadable file gives an empty array, just like an empty file.
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray();
  return f.readAll();
}

QByteArray PictureBytes(const char* format, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  // The top-left quarter is yellow on dark cyan, so the picture is not one flat colour.
  QPainter(&image).fillRect(0, 0, size.width() / 2, size.height() / 2, Qt::yellow);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  EXPECT_TRUE(image.save(&buffer, format)) << format;
  return bytes;
}

QByteArray PdfBytes() {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(100, 100, QStringLiteral("A document from the database"));
  }
  return bytes;
}

QByteArray GifBytes() {
  // A fixed 35-byte picture; the length is passed because the literal holds NUL bytes.
  return QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00,\x00\x00\x00"
                    "\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
                    35);
}

QString Md5(const QByteArray& bytes) {
  // Lowercase hex, the same form the server's md5() returns, so the two compare as strings.
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
