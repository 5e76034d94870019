#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "UPgRowUpdater.h"

namespace {

// Small slices of an odd size, so a value has many borders, none aligned.
struct TSmallSlices {
  TSmallSlices() {
    TPgRowUpdater::SliceAbove = 1 << 20;
    TPgRowUpdater::SliceSize = (3 << 20) + 1;
  }
  ~TSmallSlices() {
    TPgRowUpdater::SliceAbove = Above;
    TPgRowUpdater::SliceSize = Size;
  }
  qint64 Above = TPgRowUpdater::SliceAbove, Size = TPgRowUpdater::SliceSize;
};

QString Md5(QByteArrayView bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// The last statement of the browsing connection (not psql's own) read a
// slice of the table's values.
bool ReadInSlices() {
  return TTestEnv::Psql("select count(*) from pg_stat_activity where pid <> pg_backend_pid() "
                        "and query like 'select substring(%browse_sliced%'") == "1";
}

} // namespace

// Large values a browsing query reads on demand come in slices, in the
// snapshot of the rows, and arrive byte for byte: plain and compressed,
// NULL, empty and small ones as before, and again after the row is posted.
TEST(PgBrowse, ReadsLargeValuesInSlicesByteForByte) {
  SV_REQUIRE_PG();
  const TSmallSlices slices;
  auto c = OpenTestConnection();
  FreshSchema(*c, "browse_sliced");
  c->ExecSQL("create table browse_sliced.t (id int primary key, name text, data bytea, "
             "packed bytea)");
  c->ExecSQL("alter table browse_sliced.t alter column data set storage external");
  constexpr qint64 dataSize = (40 << 20) + 13, packedSize = (12 << 20) + 5;
  // Bytes that never repeat, and runs of repeated ones the server compresses.
  c->ExecSQL(QString("insert into browse_sliced.t select 1, 'big', "
                     "(select substring(string_agg(decode(md5(i::text), 'hex'), '' order by i) "
                     "from 1 for %1) from generate_series(1, %1 / 16 + 1) i), "
                     "(select substring(string_agg(decode(md5((i / 256)::text), 'hex'), '' "
                     "order by i) from 1 for %2) from generate_series(1, %2 / 16 + 1) i)")
                 .arg(dataSize)
                 .arg(packedSize));
  c->ExecSQL("insert into browse_sliced.t values (2, 'null', null, null), (3, 'empty', '', ''), "
             "(4, 'small', '\\x00ff10', '\\x7f')");
  ASSERT_EQ(TTestEnv::Psql("select pg_column_compression(packed) is not null and "
                           "pg_column_compression(data) is null from browse_sliced.t where id = 1"),
            "t");
  const QString dataMd5 = TTestEnv::Psql("select md5(data) from browse_sliced.t where id = 1");
  const QString packedMd5 = TTestEnv::Psql("select md5(packed) from browse_sliced.t where id = 1");

  TPgQuery q(c.get());
  q.SetFetchAll(false);
  q.SetSQL("select id, name, data, packed from browse_sliced.t order by id");
  q.Open();
  // Changed after the rows were listed: the values still read as listed.
  c->ExecSQL("update browse_sliced.t set data = 'changed', packed = 'changed' where id = 1");
  ASSERT_EQ(q.Fields(0)->AsInteger(), 1);
  EXPECT_EQ(q.FieldByName("data")->DataSize(), dataSize);
  const QByteArrayView data = q.FieldByName("data")->RawData();
  EXPECT_EQ(data.size(), dataSize);
  EXPECT_EQ(Md5(data), dataMd5);
  EXPECT_TRUE(ReadInSlices());
  const QByteArrayView packed = q.FieldByName("packed")->RawData();
  EXPECT_EQ(packed.size(), packedSize);
  EXPECT_EQ(Md5(packed), packedMd5);
  EXPECT_TRUE(ReadInSlices());
  EXPECT_EQ(Md5(q.FieldByName("data")->AsBytes()), dataMd5) << "the same value again";

  q.Next();
  EXPECT_TRUE(q.FieldByName("data")->IsNull());
  EXPECT_TRUE(q.FieldByName("data")->AsBytes().isEmpty());
  q.Next();
  EXPECT_FALSE(q.FieldByName("data")->IsNull());
  EXPECT_EQ(q.FieldByName("data")->AsBytes(), QByteArray());
  EXPECT_EQ(q.FieldByName("packed")->DataSize(), 0);
  q.Next();
  EXPECT_EQ(q.FieldByName("data")->AsBytes(), QByteArray("\x00\xff\x10", 3));
  EXPECT_EQ(q.FieldByName("packed")->AsBytes(), QByteArray("\x7f"));
  EXPECT_FALSE(ReadInSlices()) << "a small value comes whole";

  // A posted row's value is read as it now is, through the shared
  // connection, which is left outside any transaction.
  c->ExecSQL("update browse_sliced.t set data = decode(repeat('0123456789abcdef', 875000), "
             "'hex') || '\\xfe'::bytea where id = 1");
  // Read again first: a post over a row changed since it was read fails.
  q.Refresh();
  q.First();
  q.Edit();
  q.FieldByName("name")->SetAsString("posted");
  q.Post();
  const QByteArray now = q.FieldByName("data")->AsBytes();
  EXPECT_EQ(now.size(), 7000001);
  EXPECT_EQ(Md5(now), TTestEnv::Psql("select md5(data) from browse_sliced.t where id = 1"));
  EXPECT_EQ(q.FieldByName("packed")->AsBytes(), QByteArray("changed"));
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
}

// Large edited values are sent a piece at a time (not as one parameter that
// libpq would copy whole) and stored byte for byte, each in its column.
TEST(PgBrowse, PostsLargeValuesInPieces) {
  SV_REQUIRE_PG();
  const TSmallSlices slices;
  auto c = OpenTestConnection();
  FreshSchema(*c, "browse_upload");
  c->ExecSQL("create table browse_upload.t (id int primary key, name text, data bytea, "
             "packed bytea)");
  c->ExecSQL("insert into browse_upload.t values (1, 'one', 'old', 'old'), (2, 'two', 'x', 'y')");
  QTemporaryDir dir;
  const QString first = dir.filePath("first.bin"), second = dir.filePath("second.bin");
  WriteRandomFile(first, (5 << 20) + 3, 1);
  WriteRandomFile(second, (2 << 20) + 1, 2);
  const auto md5Of = [](const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return Md5(f.readAll());
  };

  TPgQuery q(c.get());
  q.SetFetchAll(false);
  q.SetSQL("select id, name, data, packed from browse_upload.t order by id");
  q.Open();
  q.Edit();
  q.FieldByName("name")->SetAsString("loaded");
  q.FieldByName("data")->LoadFromFile(first);
  q.FieldByName("packed")->LoadFromFile(second);
  q.Post();
  EXPECT_EQ(TTestEnv::Psql("select concat_ws(':', name, octet_length(data), md5(data), "
                           "octet_length(packed), md5(packed)) from browse_upload.t where id = 1"),
            QString("loaded:%1:%2:%3:%4")
                .arg((5 << 20) + 3)
                .arg(md5Of(first))
                .arg((2 << 20) + 1)
                .arg(md5Of(second)));
  EXPECT_EQ(TTestEnv::Psql("select concat_ws(':', name, data, packed) from browse_upload.t "
                           "where id = 2"),
            "two:\\x78:\\x79")
      << "other rows untouched";
  EXPECT_EQ(c->SelectValue("select count(*) from pg_temp.sv_edit_upload").toInt(), 0)
      << "nothing is kept after the post";
  EXPECT_EQ(Md5(q.FieldByName("data")->RawData()), md5Of(first)) << "read back as it now is";
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
}
