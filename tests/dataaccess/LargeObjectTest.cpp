#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgLargeObject.h"

namespace {

QByteArray RandomBytes(qint64 size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (qint64 i = 0; i < size; ++i)
    data[i] = char(g.generate() & 0xFF);
  return data;
}

qint64 ObjectCount(TPgConnection& c) {
  return c.SelectValue("select count(*) from pg_largeobject_metadata").toLongLong();
}

} // namespace

TEST(PgLargeObject, WritesAndReadsBackInPiecesWithSeekAndTruncate) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  c->ExecSimple("begin");
  const quint32 oid = TPgLargeObject::Create(*c);
  const QByteArray data = RandomBytes(300000, 7);
  {
    TPgLargeObject lo(*c);
    lo.Open(oid, true);
    // Pieces of uneven sizes, as a file gives them.
    for (qint64 at = 0; at < data.size(); at += 65521)
      lo.Write(data.constData() + at, qMin<qint64>(65521, data.size() - at));
    EXPECT_EQ(lo.Size(), data.size());
    EXPECT_EQ(lo.Tell(), data.size()) << "Size keeps the place";
    lo.Close();
  }
  TPgLargeObject lo(*c);
  lo.Open(oid, false);
  QByteArray back;
  char piece[70000];
  for (qint64 n; (n = lo.Read(piece, sizeof piece)) > 0;)
    back.append(piece, n);
  EXPECT_EQ(back, data);
  EXPECT_EQ(lo.Seek(1000, SEEK_SET), 1000);
  ASSERT_EQ(lo.Read(piece, 10), 10);
  EXPECT_EQ(QByteArray(piece, 10), data.mid(1000, 10));
  lo.Open(oid, true);
  lo.Truncate(5);
  EXPECT_EQ(lo.Size(), 5);
  lo.Truncate(0);
  EXPECT_EQ(lo.Size(), 0);
  EXPECT_EQ(lo.Read(piece, sizeof piece), 0);
  lo.Close();
  c->ExecSimple("rollback");
}

TEST(PgLargeObject, RefusesWorkOutsideATransactionAndReportsMissingObjects) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const qint64 before = ObjectCount(*c);
  EXPECT_THROW(TPgLargeObject::Create(*c), Exception);
  c->ExecSimple("begin");
  const quint32 oid = TPgLargeObject::Create(*c);
  EXPECT_EQ(ObjectCount(*c), before + 1);
  c->ExecSimple("rollback");
  EXPECT_EQ(ObjectCount(*c), before) << "an object made in a transaction goes with it";

  c->ExecSimple("begin");
  TPgLargeObject lo(*c);
  try {
    lo.Open(oid, false);
    FAIL() << "opened an object that is gone";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), QString("large object %1 does not exist").arg(oid));
  }
  EXPECT_FALSE(lo.IsOpen());
  c->ExecSimple("rollback");
}
