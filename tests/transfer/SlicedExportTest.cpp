#include <QThread>
#include <libpq-fe.h>
#include <set>

#include "ExportFixture.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "UPgQuery.h"

namespace {

// Values over 64 KiB are read in slices of an odd size, so the tests stay
// fast and a slice never ends at the value's end by chance.
const qint64 Large = 64 * 1024;

class SlicedExportTest : public ExportTest {
protected:
  // A run that counts the slices it reads and notes the second
  // connections that read them.
  void RunSliced(const std::function<void(TLobExporter&)>& hook = {}) {
    Slices = Parts = 0;
    LargestPart = 0;
    Run([&](TLobExporter& e) {
      e.LargeValueSize = Large;
      e.Slices.SliceSize = 20000;
      e.PartSize = 20000;
      e.OnPart = [this](qint64 bytes) {
        ++Parts;
        LargestPart = std::max(LargestPart, bytes);
      };
      e.Slices.OnSlice = [this, &e] { NoteSlice(e); };
      if (hook)
        hook(e);
    });
  }

  void NoteSlice(TLobExporter& e) {
    ++Slices;
    SiblingPids.insert(PQbackendPID(e.Slices.Connection()->Handle()));
  }

  // The second connections of the runs are closed: no transaction of
  // theirs is left open. A backend goes a moment after its client.
  bool SiblingsGone() const {
    for (int i = 0; i < 100; ++i) {
      int left = 0;
      for (int pid : SiblingPids)
        left += Connection()
                    ->SelectValue("select count(*) from pg_stat_activity where pid = $1", {pid})
                    .toInt();
      if (left == 0)
        return true;
      QThread::msleep(20);
    }
    return false;
  }

  int Slices = 0;
  int Parts = 0;
  qint64 LargestPart = 0;
  std::set<int> SiblingPids;
};

// Slices needed for a value of that size.
int SlicesOf(qint64 size) {
  return int((size + 19999) / 20000);
}

// A value that compresses well, so the server keeps it compressed.
QByteArray Compressible(int size) {
  QByteArray b(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i)
    b[i] = char('a' + (i / 1000) % 26);
  return b;
}

} // namespace

TEST_F(SlicedExportTest, LargeValuesComeInSlicesToTheByte) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  const QVariant values[] = {QVariant(),
                             QByteArray(""),
                             Bytes(10, 1),
                             Bytes(Large - 1, 2),
                             Bytes(Large, 3),
                             Bytes(Large + 1, 4),
                             Bytes(3 * Large + 7, 5),
                             Compressible(5 * Large)};
  std::map<QString, QByteArray> expected;
  int id = 0, slices = 0;
  for (const QVariant& v : values) {
    Exec("insert into " + Schema + ".t values ($1, $2)", {++id, v});
    expected[QString("%1.bin").arg(id)] = v.toByteArray();
    if (v.toByteArray().size() > Large)
      slices += SlicesOf(v.toByteArray().size());
  }
  // The value kept compressed comes in sixteen larger slices, as each slice
  // is decompressed from the value's start.
  slices += 16 - SlicesOf(5 * Large);
  Use("t", "id", "bin");
  // The second connection plans the slice statement once for all slices.
  std::set<QString> prepared;
  RunSliced([&](TLobExporter& e) {
    e.Slices.OnSlice = [&] {
      NoteSlice(e);
      prepared.insert(e.Slices.Connection()
                          ->SelectValue("select string_agg(name, ',') from pg_prepared_statements "
                                        "where statement like 'select substring(%'")
                          .toString());
    };
  });
  EXPECT_EQ(prepared.size(), 1u) << "one prepared slice statement for every slice";
  EXPECT_FALSE(prepared.begin()->isEmpty()) << "the slices are read by a prepared statement";
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_EQ(Status().Converted, id);
  EXPECT_EQ(Status().Errors, 0);
  EXPECT_EQ(Slices, slices) << "only the values over the limit are read in slices";
  EXPECT_EQ(Exporter->Slices.Connection(), nullptr) << "the second connection was closed";
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(SiblingsGone());
}

TEST_F(SlicedExportTest, PartitionsAndOtherSourcesGiveTheSameFiles) {
  Exec("create table " + Schema + ".p (id int, data bytea, body text) partition by range (id)");
  Exec("create table " + Schema + ".p1 partition of " + Schema + ".p for values from (1) to (3)");
  Exec("create table " + Schema + ".p2 partition of " + Schema + ".p for values from (3) to (9)");
  Exec("create view " + Schema + ".v as select * from " + Schema + ".p");
  std::map<QString, QByteArray> expected, expectedText;
  for (int id = 1; id <= 4; ++id) {
    const QByteArray value = Bytes(int(Large) * id + id, id);
    const QByteArray text = QByteArray(int(Large) + id, char('a' + id));
    Exec("insert into " + Schema + ".p values ($1, $2, $3)",
         {id, value, QString::fromLatin1(text)});
    expected[QString("%1.bin").arg(id)] = value;
    expectedText[QString("%1.bin").arg(id)] = text;
  }
  struct {
    const char* what;
    QString table, query, lob;
    bool sliced;
  } cases[] = {
      {"a partitioned table", "p", "", "data", true},
      {"one partition", "p2", "", "data", true},
      {"a view (no row positions)", "v", "", "data", false},
      {"a query of the user's", "p", "select data, id from " + Schema + ".p", "data", false},
      {"a text column", "p", "", "body", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    Use(c.table, "id", "bin", "", c.lob);
    Session.Query = c.query;
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    RunSliced();
    std::map<QString, QByteArray> want = c.lob == "body" ? expectedText : expected;
    if (c.table == "p2")
      want.erase("1.bin"), want.erase("2.bin");
    EXPECT_EQ(FilesUnder(Out), want);
    EXPECT_EQ(Status().Errors, 0);
    EXPECT_EQ(Slices > 0, c.sliced);
    EXPECT_EQ(Parts > 0, !c.sliced) << "values that cannot be sliced come in parts";
    EXPECT_TRUE(Idle());
  }
}

TEST_F(SlicedExportTest, ValuesChangedDuringTheRunAreWrittenAsTheRunBeganWithThem) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  std::map<QString, QByteArray> expected;
  for (int id = 1; id <= 4; ++id) {
    Exec("insert into " + Schema + ".t values ($1, $2)", {id, Bytes(2 * Large, id)});
    expected[QString("%1.bin").arg(id)] = Bytes(2 * Large, id);
  }
  std::unique_ptr<TPgConnection> other = Connection()->OpenSibling();
  Use("t", "id", "bin");
  Session.Where = "id > 0 order by id";
  RunSliced([&](TLobExporter& e) {
    e.Status()->OnProgress = [&] {
      if (e.Status()->Converted != 1)
        return;
      other->ExecSQL("update " + Schema + ".t set data = $1 where id = 3", {Bytes(3 * Large, 9)});
      other->ExecSQL("delete from " + Schema + ".t where id = 4");
      // Without the snapshot, the old row versions could be gone.
      other->ExecSQL("vacuum " + Schema + ".t");
    };
  });
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_EQ(Status().Errors, 0);
  EXPECT_EQ(Slices, 4 * SlicesOf(2 * Large));
  EXPECT_EQ(other->SelectValue("select count(*) from " + Schema + ".t").toInt(), 3)
      << "the other session's changes stand";
}

TEST_F(SlicedExportTest, ALostSecondConnectionFailsItsRowOnlyAndStopEndsBothTransactions) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int id = 1; id <= 3; ++id)
    Exec("insert into " + Schema + ".t values ($1, $2)", {id, Bytes(2 * Large, id)});
  std::unique_ptr<TPgConnection> other = Connection()->OpenSibling();
  Use("t", "id", "bin");
  Session.Where = "id > 0 order by id";
  bool killed = false;
  RunSliced([&](TLobExporter& e) {
    e.Slices.OnSlice = [&] {
      NoteSlice(e);
      if (e.Status()->Converted == 1 && !killed) {
        killed = true;
        other->SelectValue("select pg_terminate_backend($1, 5000)",
                           {PQbackendPID(e.Slices.Connection()->Handle())});
      }
    };
  });
  EXPECT_TRUE(killed);
  std::map<QString, QByteArray> expected{{"1.bin", Bytes(2 * Large, 1)},
                                         {"3.bin", Bytes(2 * Large, 3)}};
  EXPECT_EQ(FilesUnder(Out), expected) << "no part of row 2's value under its name";
  EXPECT_EQ(Status().Errors, 1);
  EXPECT_EQ(Status().Converted, 2);
  const QStringList log = LogLines(Log);
  ASSERT_GE(log.size(), 2);
  EXPECT_EQ(log[0], "Serial: 2");
  EXPECT_TRUE(log[1].endsWith(". On Save LOB to file.")) << qPrintable(log[1]);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(SiblingsGone());

  // Stopped after a large value, the run leaves no transaction open.
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  RunSliced([&](TLobExporter& e) {
    e.Status()->OnProgress = [&] {
      if (e.Status()->Converted == 1)
        e.Stop();
    };
  });
  EXPECT_EQ(FilesUnder(Out).size(), 1u);
  EXPECT_EQ(Exporter->Slices.Connection(), nullptr);
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(SiblingsGone());

  // A run that fails (its own connection lost in the middle of a large
  // value, with more rows than the wire holds still to come) ends the
  // second connection too; the value read to its end is written whole.
  Exec("create table " + Schema + ".u (id int, data bytea)");
  Exec("insert into " + Schema + ".u values (1, $1)", {Bytes(2 * Large, 1)});
  Exec("insert into " + Schema + ".u select g, $1 from generate_series(2, 200) g",
       {Bytes(60000, 2)});
  Use("u", "id", "bin");
  Session.Where.clear();
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  const int mainPid = PQbackendPID(Connection()->Handle());
  bool lost = false;
  try {
    RunSliced([&](TLobExporter& e) {
      e.Slices.OnSlice = [&] {
        NoteSlice(e);
        if (!lost) {
          lost = true;
          other->SelectValue("select pg_terminate_backend($1, 5000)", {mainPid});
        }
      };
    });
    ADD_FAILURE() << "the run did not fail";
  } catch (const std::exception&) {
  }
  EXPECT_TRUE(lost);
  const auto files = FilesUnder(Out);
  EXPECT_LT(files.size(), 200u);
  EXPECT_EQ(files.at("1.bin"), Bytes(2 * Large, 1));
  EXPECT_EQ(Exporter->Slices.Connection(), nullptr);
  Connection()->Close();
  Connection()->Open();
  EXPECT_TRUE(SiblingsGone());
}

// Large values of a query (or a view, or a text column) come in parts, each
// a row of its own: to the byte, in order, and counted as one record.
TEST_F(SlicedExportTest, LargeValuesOfOtherSourcesComeInPartsToTheByte) {
  Exec("create table " + Schema + ".t (id int, data bytea, body text, doc jsonb)");
  // Text whose parts end inside a character.
  QString text;
  while (text.size() < 2 * Large)
    text += QString::fromUtf8("Gr\u00fc\u00dfe \u6771\u4eac ");
  const QString json = "{\"k\": \"" + QString(3 * Large, 'j') + "\"}";
  const struct {
    QVariant data, body, doc;
  } rows[] = {
      {Bytes(10, 1), "short", "{}"},
      {Bytes(3 * Large + 7, 2), text, json},
      {QVariant(), QVariant(), QVariant()},
      {QByteArray(""), "", "[]"},
      {Compressible(5 * Large), text + "x", "{\"a\": 1}"},
      {Bytes(Large, 6), QString(Large, 'z'), "2"},
  };
  std::map<QString, std::map<QString, QByteArray>> expected; // by column
  int id = 0;
  for (const auto& r : rows) {
    Exec("insert into " + Schema + ".t values ($1, $2, $3, $4::jsonb)",
         {++id, r.data, r.body, r.doc});
    const QString folder = QString("%1-%2/").arg((id - 1) / 2 * 2 + 1).arg((id - 1) / 2 * 2 + 2);
    expected["data"][folder + QString("%1.bin").arg(id)] = r.data.toByteArray();
    expected["body"][folder + QString("%1.bin").arg(id)] = r.body.toString().toUtf8();
    expected["doc"][folder + QString("%1.bin").arg(id)] =
        r.doc.isNull()
            ? QByteArray()
            : Connection()->SelectValue("select $1::jsonb::text", {r.doc}).toString().toUtf8();
  }
  const QString t = Schema + ".t";
  const struct {
    const char* what;
    QString lob, query;
    bool parted;
  } cases[] = {
      {"a query's bytea", "data", "select id, data from " + t + " order by id", true},
      {"a table's text", "body", "", true},
      {"a query's jsonb ending in a comment", "doc",
       "select doc, id from " + t + " order by id -- ", true},
      // Statements the wrapping does not suit keep to whole values.
      {"two columns of one name", "data", "select id, data, id from " + t + " order by id", false},
      {"a data-modifying WITH", "data",
       "with u as (update " + t + " set id = id returning id, data) select * from u order by id",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    // Serial names in folders of two rows: the parts are not records.
    Use("t", "", "bin", "", c.lob);
    Session.SubFolderCreateType = 1;
    Session.SubCount = 2;
    Session.Query = c.query;
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    int totalAtStart = 0;
    RunSliced(
        [&](TLobExporter& e) { e.Status()->OnStart = [&] { totalAtStart = e.Status()->Total; }; });
    EXPECT_EQ(FilesUnder(Out), expected[c.lob]);
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    EXPECT_EQ(Status().Converted, id);
    EXPECT_EQ(totalAtStart, c.query.startsWith("with") ? -1 : id);
    EXPECT_EQ(Parts > 0, c.parted);
    EXPECT_LE(LargestPart, 20000);
    EXPECT_TRUE(Idle());
  }

  // Without a large value the statement is not cut up at all.
  Use("t", "id", "bin", "", "data");
  Session.SubFolderCreateType = 0;
  Session.FromType = 1;
  Session.Query = "select id, data from " + t + " where id <> 2 and id <> 5";
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  RunSliced();
  EXPECT_EQ(FilesUnder(Out).size(), 4u);
  EXPECT_EQ(Status().Total, 4);
  EXPECT_FALSE(Exporter->DBQuery()->SQL().contains("sorvanto$part"));

  // Resuming reads the sizes of parted values too.
  Session.Query = "select id, data from " + t;
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  RunSliced();
  QFile::resize(Out + "/2.bin", 5);
  Session.SkipSameSize = true;
  RunSliced();
  EXPECT_EQ(Status().Skipped, id - 1);
  EXPECT_EQ(FilesUnder(Out)["2.bin"], rows[1].data.toByteArray());
  Session.SkipSameSize = false;
}
