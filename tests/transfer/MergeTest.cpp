/*
 * Tests that TLobMerger writes one column of every selected row into a single output file, with a
 * separator after each value. The fixture's table t holds a null value, an empty value and a large
 * value. Merger builds a fresh merger aimed at Output for each run, and Merged reads back what the
 * run left. The runs in a test reuse the same output file one after another.
 */
#include "TransferDb.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "ULobMerger.h"

namespace {

class MergeTest : public TransferDb {
protected:
  void SetUp() override {
    TransferDb::SetUp();
    if (HasFatalFailure())
      return;
    Exec("create table " + Schema + ".t (id int, data bytea)");
    // Row 4 is empty rather than null, so it still adds a separator. Row 5 binds Big as $1.
    Exec("insert into " + Schema + ".t values (1, 'A'), (2, null), (3, 'B'), (4, ''), (5, $1)",
         {Big});
    Output = Out + "/merged.bin";
  }

  std::unique_ptr<TLobMerger> Merger(const QString& where) {
    auto m = std::make_unique<TLobMerger>(Factory.get());
    m->SetSchema(Schema);
    m->SetTable("t");
    m->SetLobField("data");
    m->SetWhere(where);
    m->SetOutputFileName(Output);
    return m;
  }

  QByteArray Merged() const {
    QFile f(Output);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }

  const QByteArray Big = Bytes(1 << 20, 42);
  QString Output;
  QString LastSummaryNote;
};

} // namespace

TEST_F(MergeTest, ValuesFollowEachOtherWithALineBreakAndNullsAreSkipped) {
  QFile old(Output);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The 3 << 20 bytes are longer than anything the merge writes, so any leftover tail would show
  // that the file was not truncated.
  old.write(QByteArray(3 << 20, 'x'));
  old.close();
  auto m = Merger("");
  ASSERT_TRUE(m->Execute());
  EXPECT_EQ(Merged(), "A\r\nB\r\n\r\n" + Big + "\r\n") << "the older, longer content is gone";
  // Converted counts all five rows, including the null row that wrote nothing.
  EXPECT_EQ(m->Status()->Converted, 5);

  // A leading keyword in any case, with spaces and a line break inside, is kept as given. The run
  // selects rows 1, 2 and 3, and row 2 is null.
  m = Merger("  WHERE id in (1, 2,\r\n 3)");
  m->Execute();
  EXPECT_EQ(Merged(), "A\r\nB\r\n");
  m = Merger("id <> 2");
  // The rows with id <> 2 are 1, 3, 4 and 5. Stopping once Converted reaches 2 ends the run after
  // A and B.
  m->Status()->OnProgress = [&] {
    if (m->Status()->Converted == 2)
      m->Stop();
  };
  m->Execute();
  EXPECT_EQ(Merged(), "A\r\nB\r\n") << "a stop after two rows keeps their values";
}

TEST_F(MergeTest, TheSeparatorIsChosenByItsName) {
  const struct {
    const char* Text;
    bool Known;
    QByteArray Merged; // of the rows A, NULL, B
  } cases[] = {
      {"crlf", true, "A\r\nB\r\n"},
      {"LF", true, "A\nB\n"},
      {" None ", true, "AB"},
      {"cr", false, ""},
      {"", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    QByteArray separator = "unchanged";
    // Case and surrounding spaces are ignored. An unknown name returns false and leaves the
    // argument as it was.
    EXPECT_EQ(TLobMerger::SeparatorFromText(c.Text, separator), c.Known);
    if (!c.Known) {
      EXPECT_EQ(separator, "unchanged");
      continue;
    }
    auto m = Merger("id < 4");
    m->SetSeparator(separator);
    ASSERT_TRUE(m->Execute());
    EXPECT_EQ(Merged(), c.Merged);
  }
}

TEST_F(MergeTest, RejectedStatementOrOutputEndsTheRun) {
  QFile old(Output);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("kept");
  old.close();
  // "limit" is no condition here: it gets " where " in front.
  auto m = Merger("limit 5");
  EXPECT_EQ(m->BuildMergeSelect(), "select \"data\" from \"" + Schema + "\".\"t\" where limit 5");
  // Only "where" as a word of its own is the keyword.
  EXPECT_EQ(Merger("whereabouts = 1")->BuildMergeSelect(),
            "select \"data\" from \"" + Schema + "\".\"t\" where whereabouts = 1");
  // A tab after the keyword also marks it as a word of its own, so nothing is put in front.
  EXPECT_EQ(Merger("WHERE\tx = 1")->BuildMergeSelect(),
            "select \"data\" from \"" + Schema + "\".\"t\" WHERE\tx = 1");
  EXPECT_THROW(m->Execute(), Exception);
  EXPECT_EQ(Merged(), "kept") << "the output is not touched when the statement fails";

  // An output file inside a folder that does not exist cannot be created, and the message names
  // its full path.
  Output = Out + "/missing/merged.bin";
  m = Merger("");
  try {
    m->Execute();
    ADD_FAILURE() << "the run did not fail";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Cannot create file \"" + Output + "\""))
        << qPrintable(e.Message());
  }
  EXPECT_EQ(Connection()->SelectValue("select 7").toInt(), 7) << "the connection is free again";
}

TEST_F(MergeTest, LargeObjectsFollowEachOtherAndMissingOnesAreSkippedWithANotice) {
  const auto object = [&](const QByteArray& data) {
    return Connection()->SelectValue("select lo_from_bytea(0, $1)", {data}).toLongLong();
  };
  const qint64 gone = object("gone");
  // It is unlinked at once, so gone is an oid that row 3 names but that no large object holds.
  Exec("select lo_unlink($1)", {gone});
  Exec("create table " + Schema + ".objs (id int, data oid)");
  Exec("insert into " + Schema + ".objs values (1, $1), (2, null), (3, $2), (4, $3)",
       {object(Big), gone, object("B")});
  const auto run = [&](int largeObject) {
    auto m = Merger("id > 0 order by id");
    m->SetTable("objs");
    // 1 reads the column as large object references, while -1, used below, leaves that for the
    // merger to work out.
    m->SetLargeObject(largeObject);
    QStringList notices;
    m->Status()->OnMessage = [&] { notices << m->Status()->Message; };
    m->Execute();
    LastSummaryNote = m->Status()->SummaryNote;
    return std::make_pair(m->MissingObjects(), notices);
  };
  const auto [missing, notices] = run(1);
  EXPECT_EQ(Merged(), Big + "\r\nB\r\n");
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(LastSummaryNote, "1 rows name a large object that does not exist: nothing was "
                             "written for them.");
  // There is one notice for the missing object, naming row 3 and its oid. The null row 2 gives no
  // notice.
  EXPECT_EQ(notices, QStringList{QString("Serial: 3. The large object %1 does not exist: nothing "
                                         "was written for it.")
                                     .arg(gone)});

  // Without the missing one, the column is found to hold references.
  Exec("delete from " + Schema + ".objs where id = 3");
  run(-1);
  EXPECT_EQ(Merged(), Big + "\r\nB\r\n");
}
