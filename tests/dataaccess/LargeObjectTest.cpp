/*
 * Tests large objects two ways: directly through TPgLargeObject, and as query cells through
 * TPgLargeObjectCells and TPgQuery's large-object columns. RandomBytes uses a fixed seed, so each
 * run writes the same bytes. ObjectCount reads pg_largeobject_metadata to watch objects appear and
 * go. Direct access needs an open transaction, so those tests wrap their work in begin and
 * rollback. The cell tests check two things: reads of ranges, whole streams and sizes leave the
 * connection's transaction state as they found it, and only the bytes asked for are counted as
 * read.
 */
#include <QBuffer>
#include <QByteArray>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <map>
#include <unistd.h>

#include "ByteCountingRelay.h"
#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgLargeObject.h"
#include "UPgLargeObjectCells.h"
#include "UPgQuery.h"

namespace {

// The same size and seed always give the same bytes. Only the low byte of each generated 32-bit
// value is kept.
QByteArray RandomBytes(qint64 size, quint32 seed) {
  QByteArray data(size, Qt::Uninitialized);
  QRandomGenerator g(seed);
  for (qint64 i = 0; i < size; ++i)
    data[i] = char(g.generate() & 0xFF);
  return data;
}

// Counts every large object in the database, not only this test's, so callers compare against a
// count taken beforehand.
qint64 ObjectCount(TPgConnection& c) {
  return c.SelectValue("select count(*) from pg_largeobject_metadata").toLongLong();
}

} // namespace

TEST(PgLargeObject, WritesAndReadsBackInPiecesWithSeekAndTruncate) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  // Large-object calls need a transaction; the rollback at the end discards the object made here.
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
  // The buffer is larger than the write pieces, so reads come back in different slices than were
  // written.
  char piece[70000];
  // Read returns 0 at the end of the object, which ends the loop.
  for (qint64 n; (n = lo.Read(piece, sizeof piece)) > 0;)
    back.append(piece, n);
  EXPECT_EQ(back, data);
  EXPECT_EQ(lo.Seek(1000, SEEK_SET), 1000);
  ASSERT_EQ(lo.Read(piece, 10), 10);
  EXPECT_EQ(QByteArray(piece, 10), data.mid(1000, 10));
  lo.Open(oid, true);
  // Truncating to 5 and then to 0 shrinks the object; after 0, a read returns nothing at all.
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
  // Outside a transaction Create throws. The count of before + 1 below shows the failed call left
  // no object.
  EXPECT_THROW(TPgLargeObject::Create(*c), Exception);
  c->ExecSimple("begin");
  const quint32 oid = TPgLargeObject::Create(*c);
  EXPECT_EQ(ObjectCount(*c), before + 1);
  c->ExecSimple("rollback");
  EXPECT_EQ(ObjectCount(*c), before) << "an object made in a transaction goes with it";

  c->ExecSimple("begin");
  TPgLargeObject lo(*c);
  try {
    // This oid belongs to the rolled-back transaction, so the object no longer exists.
    lo.Open(oid, false);
    FAIL() << "opened an object that is gone";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), QString("large object %1 does not exist").arg(oid));
  }
  // A failed Open leaves the handle closed.
  EXPECT_FALSE(lo.IsOpen());
  c->ExecSimple("rollback");
}

// A query's large-object cells read in ranges and streamed whole, each read
// in a transaction that is ended at once; only the bytes asked for are read.
TEST(PgLargeObject, CellsAreReadInRangesAndStreamedWithoutHoldingTheObject) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const QString schema = FreshSchema(*c, "lo_ranges");
  const qint64 piece = TPgLargeObject::DefaultPieceSize;
  // Seven bytes more than a piece, so the object spans two pieces.
  const QByteArray data = RandomBytes(piece + 7, 11);
  quint32 oid;
  {
    // WriteNew runs inside the scope's transaction, and Commit keeps the object after the scope
    // ends.
    TPgTransactionScope scope(*c);
    oid = TPgLargeObjectCells::WriteNew(*c, data);
    scope.Commit();
  }
  // Row 2 names an oid with no object and row 3 holds NULL; those are the two cases checked after
  // Next.
  c->ExecSQL(QString("create table %1.d (id int primary key, doc oid);"
                     "insert into %1.d values (1, %2), (2, 4000000000), (3, null)")
                 .arg(schema)
                 .arg(oid));
  TPgQuery q(c.get());
  q.SetFetchAll(false);
  q.SetSQL(QString("select id, doc from %1.d order by id").arg(schema));
  q.Open();
  // Column 1 is declared a large-object column after Open. DataSize and ReadRange then work on the
  // object's bytes rather than on the oid.
  q.SetLargeObjectColumn(1);
  TPgField* doc = q.Fields(1);
  // True when no transaction is open; used to check that reads leave none behind.
  const auto idle = [&] { return PQtransactionStatus(c->Handle()) == PQTRANS_IDLE; };

  ASSERT_TRUE(doc->IsLargeObject());
  EXPECT_EQ(doc->DataSize(), data.size());
  struct TRange {
    qint64 Offset, Length;
    // The ranges cover the head, a range across the piece boundary, one longer than a piece, one
    // clipped at the end, one starting at the end, a negative offset and a zero length. The last
    // three return nothing.
    QByteArray Expected;
  } ranges[] = {
      {0, 16, data.left(16)},
      {piece - 3, 10, data.mid(piece - 3, 10)},
      // More than a piece: read in two.
      {5, piece + 1, data.mid(5, piece + 1)},
      {data.size() - 4, 100, data.right(4)},
      {data.size(), 10, QByteArray()},
      {-1, 10, QByteArray()},
      {0, 0, QByteArray()},
  };
  // Only the bytes actually returned are summed, so clipped and empty ranges add their true size.
  qint64 expectedRead = 0;
  for (const TRange& r : ranges) {
    EXPECT_EQ(doc->ReadRange(r.Offset, r.Length), r.Expected) << r.Offset << " " << r.Length;
    expectedRead += r.Expected.size();
  }
  EXPECT_EQ(q.LargeObjectBytesRead(), expectedRead) << "only the ranges are read";
  // The head asked for again (tab choice, then the first lines) is not read again.
  EXPECT_EQ(doc->ReadRange(0, 16), data.left(16));
  EXPECT_EQ(doc->ReadRange(3, 5), data.mid(3, 5));
  EXPECT_EQ(doc->ReadRange(0, 16), data.left(16));
  // Only 16 more bytes are counted across the three reads, so the second and third come from the
  // head already read.
  EXPECT_EQ(q.LargeObjectBytesRead(), expectedRead + 16);
  expectedRead += 16;
  EXPECT_TRUE(idle());

  QBuffer out;
  out.open(QIODevice::WriteOnly);
  doc->SaveToStream(&out);
  EXPECT_EQ(out.data(), data);
  // Streaming the whole object adds its full size to the count.
  EXPECT_EQ(q.LargeObjectBytesRead(), expectedRead + data.size());
  EXPECT_TRUE(idle());

  // An edited value is no longer the stored object; its ranges come from it.
  q.Edit();
  doc->SetAsBytes("edited");
  EXPECT_FALSE(doc->IsLargeObject());
  EXPECT_EQ(doc->ReadRange(2, 3), "ite");
  // Cancel brings back the stored object in place of the edited value.
  q.Cancel();
  EXPECT_TRUE(doc->IsLargeObject());

  // A dangling oid reads as empty; NULL is no object.
  q.Next();
  EXPECT_TRUE(doc->IsLargeObject());
  // An oid with no object gives size 0 rather than an error.
  EXPECT_EQ(doc->DataSize(), 0);
  EXPECT_EQ(doc->ReadRange(0, 10), QByteArray());
  EXPECT_EQ(doc->AsBytes(), QByteArray());
  // Emptied and rewound so the second save is checked on its own.
  out.buffer().clear();
  out.seek(0);
  doc->SaveToStream(&out);
  EXPECT_TRUE(out.data().isEmpty());
  q.Next();
  EXPECT_FALSE(doc->IsLargeObject());
  EXPECT_EQ(doc->ReadRange(0, 10), QByteArray());
  EXPECT_TRUE(idle());
}

// A grid asks for the object sizes of the rows it shows in one statement,
// not in several round trips per cell.
TEST(PgLargeObject, TheSizesOfManyCellsComeInOneRoundTrip) {
  SV_REQUIRE_PG();
  auto setup = OpenTestConnection();
  const QString schema = FreshSchema(*setup, "lo_sizes");
  setup->ExecSQL(QString("create table %1.d (id int primary key, a oid, b oid)").arg(schema));
  std::map<int, qint64> expected; // id -> size of a
  for (int id = 1; id <= 40; ++id) {
    // Row 7's object is just over one piece, so at least one size crosses the piece boundary; the
    // others are three times the id.
    const qint64 size = id == 7 ? TPgLargeObject::DefaultPieceSize + 5 : id * 3;
    // Column b gets a one-byte object on even ids and NULL on odd ones, since the case has no
    // else.
    setup->ExecSQL(QString("insert into %1.d values (%2, lo_from_bytea(0, $1), "
                           "case when %2 % 2 = 0 then lo_from_bytea(0, 'b') end)")
                       .arg(schema)
                       .arg(id),
                   {RandomBytes(size, id)});
    expected[id] = size;
  }
  // One reference names no object.
  setup->ExecSQL(QString("update %1.d set a = 4000000000 where id = 9").arg(schema));
  expected[9] = 0;
  // A separate connection through the relay, so Exchanges counts round trips of this query alone.
  TByteCountingRelay relay(TTestEnv::PgPort());
  TPgConnection c;
  OpenAtLoopbackPort(c, relay.Port());
  TPgQuery q(&c);
  q.SetSQL(QString("select id, a, b from %1.d order by id").arg(schema));
  q.Open();
  q.SetLargeObjectColumn(1);
  q.SetLargeObjectColumn(2);
  // Taken after Open, so only the size lookups are counted.
  const long long before = relay.Exchanges();
  for (int id = 1; id <= 40; ++id) {
    EXPECT_EQ(q.CellSize(id, 1), expected[id]) << id;
    EXPECT_EQ(q.CellSize(id, 2), id % 2 == 0 ? 1 : 0) << id;
  }
  // All 80 sizes, two columns over forty rows, come from a single exchange.
  EXPECT_EQ(relay.Exchanges() - before, 1) << "one statement for every cell";
  EXPECT_EQ(PQtransactionStatus(c.Handle()), PQTRANS_IDLE);
}

// A grid asks the sizes of the objects of the rows it shows, which are read
// together: each is the object's own, objects that do not exist read as
// empty, and a user's transaction on the connection stays as it was.
TEST(PgLargeObject, SizesOfTheRowsShownAreReadTogether) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  const QString schema = FreshSchema(*c, "lo_sizes");
  c->ExecSQL(QString("create table %1.d (id int primary key, doc oid)").arg(schema));
  // repeat('ab', n) decoded from hex gives n bytes, so the objects hold 0, 1, 5000 and 70000
  // bytes.
  const qint64 sizes[] = {0, 1, 5000, 70000};
  for (int i = 0; i < 4; ++i)
    c->ExecSQL(QString("insert into %1.d values (%2, lo_from_bytea(0, "
                       "decode(repeat('ab', %3), 'hex')))")
                   .arg(schema)
                   .arg(i + 1)
                   .arg(sizes[i]));
  c->ExecSQL(QString("insert into %1.d values (5, 4000000000), (6, null)").arg(schema));
  // Run once with no transaction and once inside one the test opened itself.
  for (const bool inTransaction : {false, true}) {
    if (inTransaction)
      c->ExecSimple("begin");
    TPgQuery q(c.get());
    q.SetFetchAll(false);
    q.SetSQL(QString("select id, doc from %1.d order by id").arg(schema));
    q.Open();
    q.SetLargeObjectColumn(1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(q.CellSize(i + 1, 1), sizes[i]) << i;
    EXPECT_EQ(q.CellSize(5, 1), 0) << "no such object";
    EXPECT_EQ(q.CellSize(6, 1), 0) << "NULL";
    // The lookup leaves no transaction behind when none was open, and does not end one the caller
    // began.
    EXPECT_EQ(PQtransactionStatus(c->Handle()), inTransaction ? PQTRANS_INTRANS : PQTRANS_IDLE);
    if (inTransaction)
      c->ExecSimple("commit");
  }
}
