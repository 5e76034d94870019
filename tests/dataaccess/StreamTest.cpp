/*
 * Exercises forward-only TPgQuery reads (SetUniDirectional) against a live server: stepping row by
 * row, counting records, holding the connection while rows remain, an error part way through,
 * parameters of many types, and a 100 MiB value read in bounded memory by another process. Each
 * test returns early through SV_REQUIRE_PG when no server is configured and opens its own
 * connection. Tests that create tables first recreate their schema with FreshSchema.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "PgTest.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgQuery.h"

namespace {

// Hashes through the QIODevice in pieces, so a large output is never read whole. A file that
// cannot be opened gives an empty array, which differs from the hex digest of any readable file.
QByteArray FileHash(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    return QByteArray();
  QCryptographicHash h(QCryptographicHash::Sha256);
  h.addData(&f);
  return h.result().toHex();
}

} // namespace

// With SetQueryRecCount the count is known right after Open, before any Next, and RecNo climbs
// from 1. Once Eof is reached the last row is released, so fields read as NULL. Prior and First
// throw and CanModify is false, because a forward-only read keeps no rows behind it.
TEST(PgStream, ReadsForwardOneRowAtATime) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery q(c.get());
  q.SetUniDirectional(true);
  q.SetQueryRecCount(true);
  q.SetSQL("select i, 'row ' || i as name from generate_series(1, 3) i;");
  q.Open();
  EXPECT_EQ(q.RecordCount(), 3) << "counted before the first row";
  QStringList seen;
  for (; !q.Eof(); q.Next()) {
    EXPECT_EQ(q.RecNo(), seen.size() + 1);
    seen << q.FieldByName("name")->AsString();
  }
  EXPECT_EQ(seen, QStringList({"row 1", "row 2", "row 3"}));
  EXPECT_TRUE(q.FieldByName("name")->IsNull()) << "the last row was let go when the end was read";
  EXPECT_THROW(q.Prior(), Exception);
  EXPECT_THROW(q.First(), Exception);
  EXPECT_FALSE(q.CanModify());

  TPgQuery noCount(c.get());
  noCount.SetUniDirectional(true);
  noCount.SetSQL("select 1 from generate_series(1, 5)");
  noCount.Open();
  noCount.Next();
  // Without counting, RecordCount is the rows fetched so far: Open reads row 1 and Next reads row
  // 2, giving 2 rather than 5.
  EXPECT_EQ(noCount.RecordCount(), 2) << "without the option: rows read so far";
  noCount.Close();

  // A statement that cannot be counted reports that when asked, not at Open.
  TPgQuery returning(c.get());
  returning.SetUniDirectional(true);
  returning.SetQueryRecCount(true);
  returning.SetSQL("show server_version");
  returning.Open();
  // show server_version cannot be counted, so the error comes only from RecordCount, while the
  // query stays on its row (Eof is false).
  EXPECT_THROW(returning.RecordCount(), EPgError);
  EXPECT_FALSE(returning.Eof());
  returning.Close();

  // Inside a transaction the failed count takes nothing of it.
  c->ExecSQL("begin");
  // The temporary table marks the open transaction: if the failed count had aborted or ended it,
  // the select from kept below would fail instead of returning 0.
  c->ExecSQL("create temporary table kept (i int)");
  returning.Open();
  EXPECT_THROW(returning.RecordCount(), EPgError);
  EXPECT_EQ(returning.Fields(0)->AsString().isEmpty(), false);
  returning.Close();
  EXPECT_EQ(c->SelectValue("select count(*) from kept").toInt(), 0) << "the transaction goes on";
  c->ExecSQL("rollback");
}

// While a forward-only read is open, any other statement on the same connection throws the busy
// message instead of mixing with the pending rows. Five million rows of 1000 bytes keep the read
// far from finished when ExecSQL is tried.
TEST(PgStream, HoldsTheConnectionUntilClosed) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery q(c.get());
  q.SetUniDirectional(true);
  q.SetSQL("select i, repeat('x', 1000) from generate_series(1, 5000000) i");
  q.Open();
  q.Next();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 2);
  try {
    c->ExecSQL("select 1");
    FAIL() << "the connection is reading rows";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "The connection is busy: a forward-only query is still reading its rows.");
  }
  q.Close(); // cancels the rest
  // After Close the connection is idle, outside any transaction, and takes a new statement at
  // once.
  EXPECT_EQ(PQtransactionStatus(c->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(c->SelectValue("select 'free'").toString(), "free");

  // Closing the connection under a reading query leaves the query harmless.
  q.Open();
  // If the connection is closed mid-read, the next Next ends the read at Eof instead of throwing,
  // and the connection can be reopened normally.
  c->Close();
  q.Next();
  EXPECT_TRUE(q.Eof());
  q.Close();
  c->Open();
  EXPECT_EQ(c->SelectValue("select 'again'").toString(), "again");
}

// 10 / (3 - i) gives 5 for i = 1 and 10 for i = 2, then divides by zero at i = 3. The server's
// error reaches the third Next as EPgError carrying the server's message, after which the
// connection still runs statements.
TEST(PgStream, AnErrorAfterSomeRowsEndsTheRead) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  TPgQuery q(c.get());
  q.SetUniDirectional(true);
  q.SetSQL("select 10 / (3 - i) from generate_series(1, 5) i");
  q.Open();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 5);
  q.Next();
  EXPECT_EQ(q.Fields(0)->AsInteger(), 10);
  try {
    q.Next();
    FAIL() << "the third row divides by zero";
  } catch (const EPgError& e) {
    EXPECT_EQ(e.Message(), "division by zero");
  }
  EXPECT_EQ(c->SelectValue("select 'usable'").toString(), "usable");
}

// Inserts values through named markers and reads them back with a streaming query, both as values
// and through SaveToFile. The blob holds every byte value 0..255. The memo holds UTF-8 text with
// CRLF, quotes and a semicolon. For the second row every parameter but id is cleared, so those
// columns are stored as NULL. ParamByName throws for a name the SQL does not contain.
TEST(PgStream, ParametersOfEveryKindRoundTrip) {
  SV_REQUIRE_PG();
  auto c = OpenTestConnection();
  FreshSchema(*c, "stream_params");
  c->ExecSQL("create table stream_params.t (id int primary key, at timestamp, name text, "
             "data bytea, note text)");
  QTemporaryDir dir;
  QByteArray all;
  for (int i = 0; i < 256; ++i)
    all.append(char(i));
  QFile bin(dir.filePath("all.bin"));
  ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
  bin.write(all);
  bin.close();
  const QByteArray utf8 = QString::fromUtf8("Zeile 1 — ümlaut\r\nline 2; 'quoted'").toUtf8();
  QFile text(dir.filePath("note.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(utf8);
  text.close();

  TPgQuery ins(c.get());
  ins.SetSQL("insert into stream_params.t values (:id, :at, :name, :data, :note)");
  ins.ParamByName("id").SetAsInteger(1);
  ins.ParamByName("at").SetAsDateTime(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 120)));
  ins.ParamByName("name").SetAsString("O'Brien; \"x\"");
  ins.ParamByName("data").LoadFromFile(dir.filePath("all.bin"), ftBlob);
  ins.ParamByName("note").LoadFromFile(dir.filePath("note.txt"), ftMemo);
  EXPECT_EQ(ins.Execute(), 1);
  ins.ParamByName("id").SetAsInteger(2);
  for (const char* p : {"at", "name", "data", "note"})
    ins.ParamByName(p).Clear();
  EXPECT_EQ(ins.Execute(), 1);
  EXPECT_THROW(ins.ParamByName("nope"), Exception);

  TPgQuery q(c.get());
  q.SetUniDirectional(true);
  q.SetSQL("select * from stream_params.t order by id");
  q.Open();
  EXPECT_EQ(q.FieldByName("at")->AsDateTime(),
            QDateTime(QDate(2023, 12, 31), QTime(23, 59, 58, 120)));
  EXPECT_EQ(q.FieldByName("name")->AsString(), "O'Brien; \"x\"");
  EXPECT_EQ(q.FieldByName("data")->AsBytes(), all);
  EXPECT_EQ(q.FieldByName("note")->AsString(), QString::fromUtf8(utf8));
  q.FieldByName("data")->SaveToFile(dir.filePath("data.out"));
  q.FieldByName("note")->SaveToFile(dir.filePath("note.out"));
  EXPECT_EQ(FileHash(dir.filePath("data.out")), FileHash(dir.filePath("all.bin")));
  EXPECT_EQ(FileHash(dir.filePath("note.out")), FileHash(dir.filePath("note.txt")));
  q.Next();
  for (const char* f : {"at", "name", "data", "note"})
    EXPECT_TRUE(q.FieldByName(f)->IsNull()) << f;
  q.FieldByName("data")->SaveToFile(dir.filePath("null.out"));
  EXPECT_EQ(QFileInfo(dir.filePath("null.out")).size(), 0) << "NULL saves as an empty file";
}

// 100 MiB written through a parameter loaded from a file, read back by
// another process through the streaming query and saved to a file.
TEST(PgStream, HundredMebibyteValueRoundTripsInBoundedMemory) {
  SV_REQUIRE_PG();
  constexpr qint64 size = 100ll << 20;
  auto c = OpenTestConnection();
  FreshSchema(*c, "stream_big");
  c->ExecSQL("create table stream_big.t (id int primary key, data bytea)");
  // External storage keeps the value out of line and uncompressed, so the random bytes are stored
  // at their full 100 MiB.
  c->ExecSQL("alter table stream_big.t alter column data set storage external");
  QTemporaryDir dir;
  const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
  WriteRandomFile(in, size, 7);
  {
    TPgQuery ins(c.get());
    ins.SetSQL("insert into stream_big.t values (1, :data)");
    ins.ParamByName("data").LoadFromFile(in, ftBlob);
    EXPECT_EQ(ins.Execute(), 1);
  }
  EXPECT_EQ(c->SelectValue("select octet_length(data) from stream_big.t").toLongLong(), size);

  QProcess reader;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGHOST", TTestEnv::PgHost());
  env.insert("PGPORT", QString::number(TTestEnv::PgPort()));
  env.insert("PGUSER", TTestEnv::PgUser());
  env.insert("PGPASSWORD", TTestEnv::PgPassword());
  env.insert("PGDATABASE", TTestEnv::PgDatabase());
  reader.setProcessEnvironment(env);
  // The read runs in a separate process, so the peak memory it prints as peak_kib= belongs to that
  // read alone. The PG* variables set above give it this test's logon.
  reader.start(SV_LOBREADER, {"select data from stream_big.t where id = 1", out});
  ASSERT_TRUE(reader.waitForFinished(240000));
  const QString report = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().constData();
  ASSERT_TRUE(report.startsWith("peak_kib=")) << qPrintable(report);
  // The digits after the nine-character prefix are KiB, hence the factor 1024. The reader's peak
  // must stay below three times the value, which is 300 MiB for a 100 MiB value.
  const qint64 peak = report.mid(9).toLongLong() * 1024;
  EXPECT_LT(peak, 3 * size) << "peak memory of the reader: " << peak / (1 << 20) << " MiB";
  EXPECT_EQ(QFileInfo(out).size(), size);
  EXPECT_EQ(FileHash(out), FileHash(in)) << "the value must come back byte for byte";
  std::printf("reader peak: %lld MiB for a %lld MiB value\n", peak >> 20, size >> 20);
  c->ExecSQL("drop schema stream_big cascade");
}
