/*
 * Tests, against a live PostgreSQL server, how large objects travel between files and table
 * columns in both directions. The exporter writes each row's object to a file named from another
 * column, and the importer turns each file in a folder into a new object referenced from an
 * inserted or updated row. The fixture gives each test its own database, created in SetUp and
 * dropped in TearDown. Import builds a fresh TLobImporter over the shared Imports session each
 * time, so settings a test changes carry into its later imports. Put, Objects, NewObject and Md5
 * let tests write source files, count and create objects, and compare contents.
 */
#include <QCryptographicHash>
#include <QThread>
#include <set>

#include "ExportFixture.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "UPgError.h"

namespace {

// Export and import of a column that refers to large objects.
class LargeObjectTest : public ExportTest {
protected:
  void SetUp() override {
    ExportTest::SetUp();
    // A fatal failure in the base setup leaves nothing to build on; Database then stays empty,
    // which TearDown takes as the sign that nothing was created.
    if (HasFatalFailure())
      return;
    // The input folder is emptied and remade so that files from an earlier run are never imported
    // again.
    In = TTestEnv::Home() + "/in";
    QDir(In).removeRecursively();
    QDir().mkpath(In);
    // By default file bytes go into column data and the file's name into column name; tests
    // override these per case.
    Imports.Schema = Schema;
    Imports.LobField = "data";
    Imports.NameField = "name";
    Imports.LoadFolder = In;
    // Large objects belong to a database: one of the test's own keeps the
    // counts free of other tests' objects.
    Database = QStringLiteral("sv_lo_%1").arg(QCoreApplication::applicationPid());
    // Dropping with force first ends any session still attached, so a database with the same name
    // left by an earlier run cannot block the create.
    TTestEnv::Psql("drop database if exists " + Database + " with (force)");
    TTestEnv::Psql("create database " + Database);
    // The base setup made the schema in the shared database, so after the switch it has to be made
    // again here.
    Connection()->Close();
    Connection()->SetDatabase(Database);
    Connection()->Open();
    FreshSchema(*Connection(), Schema);
    // The lo extension supplies the lo domain and the lo_manage trigger function that later tests
    // rely on.
    Exec("create extension lo");
  }

  void TearDown() override {
    // An empty name means SetUp stopped before choosing a database, so there is nothing to drop.
    if (Database.isEmpty())
      return;
    Connection()->Close();
    TTestEnv::Psql("drop database if exists " + Database + " with (force)");
    // The schema the fixture made in the shared database.
    TTestEnv::Psql("drop schema if exists \"" + Schema + "\" cascade");
  }

  // Another connection to the test's database.
  std::unique_ptr<TPgConnection> OpenOther() {
    // Used to watch committed rows from outside the import's transaction and to end the import's
    // server process.
    auto c = std::make_unique<TPgConnection>();
    ApplyTestLogon(*c);
    c->SetDatabase(Database);
    c->Open();
    return c;
  }

  // A failed ASSERT here returns from this helper only, not from the calling test; the file is
  // flushed and closed when f leaves scope.
  void Put(const QString& name, const QByteArray& data) {
    QFile f(In + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }

  // The hook runs after the session is set and before Execute, so a test can attach status
  // callbacks that fire during the run; Importer outlives the call so its Status and LargeObjects
  // can be checked afterwards.
  void Import(const std::function<void(TLobImporter&)>& hook = {}) {
    Importer = std::make_unique<TLobImporter>(Factory.get());
    Importer->SetSession(&Imports);
    if (hook)
      hook(*Importer);
    Importer->Execute();
  }

  // pg_largeobject_metadata is per database, so in the test's own database this counts only
  // objects the test made.
  qint64 Objects() {
    return Connection()->SelectValue("select count(*) from pg_largeobject_metadata").toLongLong();
  }
  // A new object holding the bytes; its oid.
  qint64 NewObject(const QByteArray& data) {
    // Passing 0 lets the server choose the oid.
    return Connection()->SelectValue("select lo_from_bytea(0, $1)", {data}).toLongLong();
  }

  // Hex digests keep failure output short when files of up to a hundred pieces are compared.
  static QByteArray Md5(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex();
  }

  TLobImportSession Imports;
  std::unique_ptr<TLobImporter> Importer;
  QString In;
  QString Database;
};

// File sizes in the first test sit around this size: exactly one, one byte past it, and a hundred
// of it.
const qint64 Piece = qint64(1) << 20;

} // namespace

TEST_F(LargeObjectTest, FilesOfEverySizeGoIntoObjectsAndComeBackToTheByte) {
  Exec("create table " + Schema + ".docs (name text, data lo)");
  const std::pair<QString, qint64> sizes[] = {
      {"empty", 0}, {"one", 1}, {"piece", Piece}, {"piece1", Piece + 1}, {"big", 100 * Piece}};
  std::map<QString, QByteArray> md5;
  for (const auto& [name, size] : sizes) {
    // Each size passes a different second argument to Bytes; the digest map records what every
    // file must hold on its way back.
    const QByteArray data = Bytes(int(size), quint64(size) + 1);
    Put(name + ".bin", data);
    md5[name + ".bin"] = Md5(data);
  }
  // Counted first, since objects made in earlier steps of the test are counted too.
  const qint64 before = Objects();
  Imports.Table = "docs";
  Import();
  // LargeObjects is true although Imports.LargeObject was never set: the column's lo type was
  // enough.
  EXPECT_TRUE(Importer->LargeObjects()) << "a column of the lo domain needs no choice";
  EXPECT_EQ(Importer->Status()->Errors, 0) << qPrintable(Importer->Status()->LastError);
  EXPECT_EQ(Objects(), before + 5);
  // Five distinct oids show that every file, the empty one included, got an object of its own.
  EXPECT_EQ(
      Connection()->SelectValue("select count(distinct data) from " + Schema + ".docs").toInt(), 5);

  // From the table, and from a query that reads the column.
  for (const QString& query : {QString(), "select name, data from " + Schema + ".docs"}) {
    SCOPED_TRACE(qPrintable(query));
    // Out is emptied so files from the previous pass cannot satisfy the comparison.
    QDir(Out).removeRecursively();
    Use("docs", "name", "bin");
    Session.Query = query;
    Session.FromType = query.isEmpty() ? 0 : 1;
    Run();
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    EXPECT_EQ(Exporter->MissingObjects(), 0);
    std::map<QString, QByteArray> got;
    for (const auto& [name, data] : FilesUnder(Out))
      got[name] = Md5(data);
    // Comparing name-to-digest maps checks both that each file came back under the same name and
    // that its content matches byte for byte.
    EXPECT_EQ(got, md5);
    EXPECT_TRUE(Idle());
  }
}

TEST_F(LargeObjectTest, NullAndMissingObjectsGiveEmptyFilesWithANoticeNamingTheRow) {
  Exec("create table " + Schema + ".t (id int, data oid)");
  // Making an object and unlinking it yields an oid that names no existing object.
  const qint64 gone = NewObject("x");
  Exec("select lo_unlink($1)", {gone});
  Exec("insert into " + Schema + ".t values (1, $1), (2, null), (3, $2)",
       {NewObject("kept"), gone});
  Use("t", "id", "dat");
  // The reference to no object keeps the column from being found as one.
  Session.LargeObject = 1;
  // Ordering by id makes each row's serial in the log equal its id, which the expected notices
  // rely on.
  Session.Where = "true order by id";
  Run();
  EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  // Only the dangling reference counts as missing; the null row does not.
  EXPECT_EQ(Exporter->MissingObjects(), 1);
  const std::map<QString, QByteArray> expected{{"1.dat", "kept"}, {"2.dat", ""}, {"3.dat", ""}};
  EXPECT_EQ(FilesUnder(Out), expected);
  const QStringList log = LogLines(Log);
  EXPECT_TRUE(log.contains("Serial: 2. The value is NULL: the file " + Out + "/2.dat is empty."))
      << qPrintable(log.join('\n'));
  EXPECT_TRUE(
      log.contains(QString("Serial: 3. The large object %1 does not exist: the file %2/3.dat "
                           "is empty.")
                       .arg(gone)
                       .arg(Out)))
      << qPrintable(log.join('\n'));
  // Filtering and checking for one match proves the summary line appears exactly once, with the
  // count matching MissingObjects.
  EXPECT_TRUE(log.filter("1 files are empty: the large object their row refers to does not "
                         "exist.")
                  .size() == 1)
      << qPrintable(log.join('\n'));

  // Resuming compares the files with the objects' sizes.
  QFile::remove(Out + "/1.dat");
  // With 1.dat removed, the resumed run rewrites it and skips 2.dat and 3.dat, whose size of zero
  // already matches the null and missing objects.
  Session.SkipSameSize = true;
  Run();
  EXPECT_EQ(Status().Skipped, 2);
  EXPECT_EQ(FilesUnder(Out), expected);
}

TEST_F(LargeObjectTest, AFileThatFailsLeavesNoObjectBehind) {
  // The check constraint makes the row for bad.txt fail, so the test can see whether that file's
  // object survives the failure.
  Exec("create table " + Schema + ".t (name text check (name <> 'bad'), data oid)");
  Put("good.txt", "good");
  Put("bad.txt", "bad");
  Imports.Table = "t";
  // Both commit modes must leave exactly good.txt's object and row behind.
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batched" : "one transaction per file");
    Exec("delete from " + Schema + ".t");
    const qint64 before = Objects();
    Imports.BatchCommit = batch;
    Import();
    EXPECT_EQ(Importer->Status()->Errors, 1);
    EXPECT_EQ(Objects(), before + 1) << "the file that failed left no object";
    // Reading each row's object back as text shows the one remaining row holds the good file's
    // bytes.
    EXPECT_EQ(Connection()
                  ->SelectValue("select string_agg(name || '=' || convert_from(lo_get(data), "
                                "'UTF8'), ',') from " +
                                Schema + ".t")
                  .toString(),
              "good=good");
  }

  // A batch of two files commits them together: another connection sees
  // the rows two at a time.
  Exec("delete from " + Schema + ".t");
  // With good and bad still in the folder, six files are imported; bad fails, so five rows remain.
  for (int i = 1; i <= 4; ++i)
    Put(QString("more%1.txt").arg(i), "more");
  Imports.BatchCommit = true;
  Imports.BatchFiles = 2;
  auto other = OpenOther();
  std::set<int> seen;
  // The other connection sees only committed rows, so the counts recorded at each progress call
  // show where commits fell; the last batch, more4 alone, commits after the final call, which is
  // why 5 is never recorded.
  Import([&](TLobImporter& i) {
    i.Status()->OnProgress = [&] {
      seen.insert(other->SelectValue("select count(*) from " + Schema + ".t").toInt());
    };
  });
  EXPECT_EQ(Importer->Status()->Errors, 1);
  EXPECT_EQ(Connection()->SelectValue("select count(*) from " + Schema + ".t").toInt(), 5);
  EXPECT_EQ(seen, (std::set<int>{0, 2, 4})) << "bad, good, more1 ... more4: good and more1 first";
  Exec("delete from " + Schema + ".t");

  // Update mode writes a new object into the matching row.
  QDir(In).removeRecursively();
  QDir().mkpath(In);
  Exec("insert into " + Schema + ".t values ('old', null)");
  Put("old.txt", "newer");
  // IncludeNameExt is left unset, so the match key is the name without its extension and old.txt
  // updates the row named old.
  Imports.ImportType = 1;
  Imports.BatchCommit = false;
  const qint64 before = Objects();
  Import();
  EXPECT_EQ(Importer->Status()->Errors, 0) << qPrintable(Importer->Status()->LastError);
  // The row held null before, so the update adds exactly one object and unlinks none.
  EXPECT_EQ(Objects(), before + 1);
  EXPECT_EQ(Connection()
                ->SelectValue("select convert_from(lo_get(data), 'UTF8') from " + Schema +
                              ".t where name = 'old'")
                .toString(),
            "newer");
}

TEST_F(LargeObjectTest, OidColumnsAreFoundFromTheirValuesAndTheTaskKeyForcesEitherWay) {
  Exec("create table " + Schema + ".refs (id int, data oid)");
  Exec("insert into " + Schema + ".refs values (1, $1), (2, null)", {NewObject("one")});
  Exec("create table " + Schema + ".nums (id int, data oid)");
  // An oid value with no object behind it, so detection sees an oid column whose values are not
  // references.
  Exec("insert into " + Schema + ".nums values (1, 4000000000)");
  Exec("create table " + Schema + ".blobs (id int, data bytea)");
  Exec("insert into " + Schema + ".blobs values (1, 'b')");
  Exec("create table " + Schema + ".los (id int, data lo)");
  Exec("insert into " + Schema + ".los values (1, $1)", {NewObject("lo")});
  const QString notLob = "Field 'data' is not a LOB field";
  const QString noOid =
      "The column \"data\" holds no large-object references: it is no oid column.";
  const QString notDetected =
      "The column \"data\" is of type oid, but its first 100 values do not all name existing "
      "large objects, so it is not taken for large-object references. LargeObject=1 in the task "
      "(Large-object column: Yes) forces it.";
  // Each case pairs a table and a LargeObject key with the message fragment the run must fail
  // with, or the content of 1.dat when it succeeds.
  const struct {
    const char* table;
    int key;
    QString failure; // empty when the run exports
    QByteArray first;
  } cases[] = {
      {"refs", TTaskSession::LargeObjectDetect, "", "one"},       {"refs", 0, notLob, ""},
      {"nums", TTaskSession::LargeObjectDetect, notDetected, ""}, {"nums", 1, "", ""},
      {"los", TTaskSession::LargeObjectDetect, "", "lo"},         {"los", 0, notLob, ""},
      {"blobs", TTaskSession::LargeObjectDetect, "", "b"},        {"blobs", 1, noOid, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.table).arg(c.key).toStdString());
    QDir(Out).removeRecursively();
    Use(c.table, "id", "dat");
    Session.LargeObject = c.key;
    if (c.failure.isEmpty()) {
      Run();
      // operator[] on the returned map gives an empty array when no 1.dat was written, so an empty
      // expected value matches either an empty file or none.
      EXPECT_EQ(FilesUnder(Out)["1.dat"], c.first);
    } else {
      try {
        Run();
        // Reached only if Run returned instead of throwing.
        ADD_FAILURE() << "the run did not fail";
      } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(c.failure)) << qPrintable(e.Message());
      }
    }
    EXPECT_TRUE(Idle());
  }

  // An import into a plain oid column forced off keeps to the column types
  // files go into.
  Put("2.txt", "two");
  Imports.Table = "refs";
  Imports.NameField = "id";
  Imports.LargeObject = 0;
  // Refused: with large-object handling off, text files cannot go into an oid column.
  EXPECT_THROW(Import(), Exception);
  // An oid column whose values name no objects is said to be one.
  Imports.Table = "nums";
  Imports.LargeObject = TTaskSession::LargeObjectDetect;
  try {
    Import();
    ADD_FAILURE() << "the import into an undetected oid column ran";
  } catch (const Exception& e) {
    // The import reports the full detection message on its own, with nothing around it.
    EXPECT_EQ(e.Message(), notDetected);
  }
  Imports.Table = "refs";
  Imports.LargeObject = TTaskSession::LargeObjectDetect;
  // Detection accepts refs because its only non-null value names a live object.
  Import();
  EXPECT_TRUE(Importer->LargeObjects());
  // The file name 2 goes into the int column id; the existing row 2 has null data, so filtering on
  // a non-null reference finds the imported row.
  EXPECT_EQ(Connection()
                ->SelectValue("select convert_from(lo_get(data), 'UTF8') from " + Schema +
                              ".refs where id = 2 and data is not null")
                .toString(),
            "two");
}

TEST_F(LargeObjectTest, ALostConnectionInABatchSaysWhichFilesWereCommitted) {
  Exec("create table " + Schema + ".t (name text, data oid)");
  for (int i = 1; i <= 5; ++i)
    Put(QString("a%1.txt").arg(i), "a");
  Imports.Table = "t";
  Imports.BatchCommit = true;
  Imports.BatchFiles = 2;
  auto other = OpenOther();
  // The importer's statements run on the fixture connection's server process, which is the one
  // ended below.
  const int pid = PQbackendPID(Connection()->Handle());
  try {
    Import([&](TLobImporter& i) {
      i.Status()->OnProgress = [&] {
        // The third file is in the open batch.
        if (i.Status()->Converted != 3)
          return;
        // The loop waits until the server no longer lists the process, so the importer's next
        // statement meets a closed connection instead of racing the termination.
        other->SelectValue("select pg_terminate_backend($1)", {pid});
        while (other->SelectValue("select count(*) from pg_stat_activity where pid = $1", {pid})
                   .toInt() > 0)
          QThread::msleep(10);
      };
    });
    ADD_FAILURE() << "the run did not stop";
  } catch (const Exception& e) {
    // a1 and a2 formed the first committed batch; a3 was in the open batch when the connection
    // died, so it and the two after it are reported as not imported.
    EXPECT_EQ(e.Message(), "The connection to the server was lost; the run stopped. Committed: the "
                           "first 2 of 5 files, up to and including \"" +
                               In +
                               "/a2.txt\" (less any reported as failed). Not imported: the "
                               "other 3 files, from \"" +
                               In + "/a3.txt\" on.");
  }
  // Read on the other connection, since the fixture connection is dead.
  EXPECT_EQ(other->SelectValue("select string_agg(name, ',' order by name) from " + Schema + ".t")
                .toString(),
            "a1,a2");
  // Both committed rows reference existing objects, and the object count lines up with the
  // committed batch only.
  EXPECT_EQ(other
                ->SelectValue("select count(*) from " + Schema +
                              ".t join pg_largeobject_metadata m on m.oid = data")
                .toInt(),
            2);
  // Reopened so that the fixture's later steps get a live connection.
  Connection()->Close();
  Connection()->Open();
}

TEST_F(LargeObjectTest, UpdatesIntoAnLoColumnWithItsTriggerLeaveNoOldObject) {
  Exec("create table " + Schema + ".docs (name text, data lo)");
  // lo_manage unlinks the object a row referenced when that reference is changed or the row is
  // deleted.
  Exec("create trigger docs_data before update or delete on " + Schema +
       ".docs for each row execute function lo_manage(data)");
  const qint64 old = NewObject("old");
  Exec("insert into " + Schema + ".docs values ('a', $1)", {old});
  Put("a.txt", "new");
  Imports.Table = "docs";
  Imports.ImportType = 1;
  const qint64 before = Objects();
  Import();
  EXPECT_EQ(Importer->Status()->Errors, 0) << qPrintable(Importer->Status()->LastError);
  // The import adds one object and the trigger unlinks one, so the count is unchanged.
  EXPECT_EQ(Objects(), before) << "the trigger unlinked the object the row referred to before";
  EXPECT_EQ(Connection()
                ->SelectValue("select count(*) from pg_largeobject_metadata where oid = $1", {old})
                .toInt(),
            0);
  EXPECT_EQ(Connection()
                ->SelectValue("select convert_from(lo_get(data), 'UTF8') from " + Schema + ".docs")
                .toString(),
            "new");
}

// Every row an update fills gets an object of its own; a file that fills
// no row, or whose insert a trigger discards, leaves no object behind.
TEST_F(LargeObjectTest, EachFilledRowOwnsItsObjectAndUnusedObjectsAreNotKept) {
  // The serial id gives a stable order, so objectsOf lists the two f1.bin rows in the order they
  // were inserted.
  Exec("create table " + Schema + ".li3 (id serial, name text, obj lo)");
  Exec("create trigger li3_obj before update or delete on " + Schema +
       ".li3 for each row execute function lo_manage(obj)");
  // A plain view over one table is updatable in PostgreSQL, and updates through it fire the
  // table's trigger.
  Exec("create view " + Schema + ".li3v as select * from " + Schema + ".li3");
  for (int i = 1; i <= 5; ++i)
    Put(QString("f%1.bin").arg(i), Bytes(1000 + i, i));
  Imports.Table = "li3";
  Imports.LobField = "obj";
  // With IncludeNameExt the match key keeps its extension, as the name column stores f1.bin.
  Imports.IncludeNameExt = true;
  Imports.ImportType = 1;
  // Joins the digests of the objects of the rows with the given name in id order, so two f1.bin
  // rows give two digests.
  const auto objectsOf = [&](const QString& name) {
    return Connection()
        ->SelectValue("select string_agg(md5(lo_get(obj)), ',' order by id) from " + Schema +
                          ".li3 where name = $1",
                      {name})
        .toString();
  };
  // Recomputed from the same Bytes arguments Put used for f1.bin and f2.bin.
  const QString f1 = QString::fromLatin1(Md5(Bytes(1001, 1)));
  const QString f2 = QString::fromLatin1(Md5(Bytes(1002, 2)));
  const struct {
    QString table;
    bool batch;
    QString f1Objects; // what the two f1.bin rows hold afterwards
    int errors;
  } cases[] = {
      {"li3", false, f1 + "," + f1, 0},
      {"li3", true, f1 + "," + f1, 0},
      // One update gives each row of a view its own object too.
      {"li3v", false, f1 + "," + f1, 0},
      // Batched, a view's rows cannot be told apart: the file that matches
      // two fails.
      {"li3v", true, "old,old", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("%1 batched %2").arg(c.table).arg(c.batch).toStdString());
    Exec("delete from " + Schema + ".li3");
    // Each pass refills three rows with an object each; the delete above had the trigger unlink
    // the previous pass's objects.
    for (const char* name : {"f1.bin", "f1.bin", "f2.bin"})
      Exec("insert into " + Schema + ".li3 (name, obj) values ($1, $2)",
           {QString(name), NewObject("old")});
    Imports.Table = c.table;
    Imports.BatchCommit = c.batch;
    Import();
    EXPECT_EQ(Importer->Status()->Errors, c.errors) << qPrintable(Importer->Status()->LastError);
    const QString old = QString::fromLatin1(Md5("old"));
    EXPECT_EQ(objectsOf("f1.bin"), QString(c.f1Objects).replace("old", old));
    EXPECT_EQ(objectsOf("f2.bin"), f2);
    // One object per row: either the new one, with the old unlinked by the trigger, or the old one
    // kept when the file failed.
    EXPECT_EQ(Objects(), 3) << "no object for f3 .. f5, nor for a file that failed";
    // Three distinct oids prove the two f1.bin rows do not share one object.
    EXPECT_EQ(
        Connection()->SelectValue("select count(distinct obj) from " + Schema + ".li3").toInt(), 3);
    if (c.errors > 0)
      continue;
    // Deleting one of the two rows (its trigger unlinks its object) leaves
    // the other one's value.
    Exec("delete from " + Schema + ".li3 where id = (select min(id) from " + Schema + ".li3)");
    EXPECT_EQ(objectsOf("f1.bin"), f1);
  }

  // An insert that a trigger discards takes its object back with it.
  Exec("delete from " + Schema + ".li3");
  DiscardInserts("li3", "f2%");
  Imports.Table = "li3";
  // Insert mode: all five files are offered as new rows into the emptied table.
  Imports.ImportType = 0;
  Imports.BatchCommit = false;
  Import();
  EXPECT_EQ(Importer->Status()->Errors, 1);
  EXPECT_TRUE(Importer->Status()->LastError.startsWith(In + "/f2.bin\r\nThe insert stored no row"))
      << qPrintable(Importer->Status()->LastError);
  // Four objects remain, one for each of f1, f3, f4 and f5; the discarded f2 insert left none.
  EXPECT_EQ(Objects(), 4);
}

// A resumed run says all that the full run said about the files it leaves
// as they are.
TEST_F(LargeObjectTest, AResumedExportReportsWhatTheFullRunReported) {
  Exec("create table " + Schema + ".twice (id int, name text, data bytea)");
  // The two rows named same write one file, so the second replaces the first and the run reports
  // one replacement.
  Exec("insert into " + Schema +
       ".twice values (1, 'same', 'ab'), (2, 'same', 'cd'), (3, 'x', 'e')");
  Exec("create table " + Schema + ".refs (id int, data oid)");
  // A live reference, an oid with no object behind it, and null: forced on, the second counts as
  // missing.
  Exec("insert into " + Schema + ".refs values (1, $1), (2, 4000000000), (3, null)",
       {NewObject("one")});
  const struct {
    QString table, name;
    int largeObject;
    qint64 replaced, missing;
  } cases[] = {
      {"twice", "name", TTaskSession::LargeObjectDetect, 1, 0},
      {"refs", "id", 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.table));
    QDir(Out).removeRecursively();
    Use(c.table, c.name, "dat");
    Session.LargeObject = c.largeObject;
    // The resumed pass skips all three rows yet must report the same replacements and missing
    // objects as the full pass.
    for (const bool resume : {false, true}) {
      Session.SkipSameSize = resume;
      Run();
      EXPECT_EQ(Status().Replaced, c.replaced) << "resumed " << resume;
      EXPECT_EQ(Exporter->MissingObjects(), c.missing) << "resumed " << resume;
      EXPECT_EQ(Status().Skipped, resume ? 3 : 0);
    }
  }
  Session.SkipSameSize = false;
}

// A query that ends in a comment still exports when the run wraps it.
TEST_F(LargeObjectTest, AQueryEndingInACommentCanBeWrapped) {
  Exec("create table " + Schema + ".b (id int, data bytea)");
  Exec("insert into " + Schema + ".b values (1, 'bytes')");
  Exec("create table " + Schema + ".refs (id int, data oid)");
  Exec("insert into " + Schema + ".refs values (1, $1)", {NewObject("object")});
  const struct {
    QString table;
    bool skipSameSize;
    int largeObject;
    QByteArray content;
  } cases[] = {
      {"b", true, 0, "bytes"},
      {"refs", false, 1, "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.table));
    QDir(Out).removeRecursively();
    // An empty table name leaves the query as the only source.
    Use("", "id", "dat");
    Session.FromType = 1;
    // A comment at the end of the query would hide anything the run appended on the same line.
    Session.Query = "select id, data from " + Schema + "." + c.table + " -- the note";
    // The cases pair the query with SkipSameSize for the bytea table and with forced large-object
    // handling for the oid table.
    Session.SkipSameSize = c.skipSameSize;
    Session.LargeObject = c.largeObject;
    Run();
    EXPECT_EQ(FilesUnder(Out)["1.dat"], c.content);
  }
  Session.SkipSameSize = false;
}

// Objects come with their rows, the rest of a large one in pieces; an
// object the user may not read fails its row alone, with the server's
// message, and the others are written whole.
TEST_F(LargeObjectTest, AnObjectTheUserMayNotReadFailsItsRowAlone) {
  Exec("create table " + Schema + ".t (id int, data oid)");
  // Two whole pieces plus three bytes, so the object's last piece is a partial one.
  const QByteArray big = Bytes(int(2 * Piece + 3), 7);
  const qint64 a = NewObject("readable"), b = NewObject("not for you"), c = NewObject(big);
  Exec("insert into " + Schema + ".t values (1, $1), (2, $2), (3, $3)", {a, b, c});
  // The process id keeps this role apart from roles made by other test processes.
  const QString role = QStringLiteral("sv_lo_reader_%1").arg(QCoreApplication::applicationPid());
  TTestEnv::Psql("drop role if exists " + role);
  TTestEnv::Psql("create role " + role + " login password 'reader'");
  Exec("grant usage on schema " + Schema + " to " + role);
  Exec("grant select on " + Schema + ".t to " + role);
  // Only a and c are granted; b stays unreadable to the role.
  for (const qint64 oid : {a, c})
    Exec(QString("grant select on large object %1 to %2").arg(oid).arg(role));
  // The export runs as the restricted role so the server applies its rights to each object.
  Connection()->Close();
  Connection()->SetUsername(role);
  Connection()->SetPassword("reader");
  Connection()->Open();
  Use("t", "id", "dat");
  Session.Where = "true order by id";
  QStringList errors;
  // OnError records every error as it happens, so a second failing row would show up in the count.
  Run([&](TLobExporter& e) { e.Status()->OnError = [&] { errors << e.Status()->LastError; }; });
  // The test logon is restored before any assertion, so the cleanup below still runs when an
  // ASSERT stops the test.
  Connection()->Close();
  ApplyTestLogon(*Connection());
  Connection()->SetDatabase(Database);
  Connection()->Open();
  // drop owned by acts on one database at a time, so the role's privileges are dropped both in the
  // test's database and in the one Psql connects to before the role itself can go.
  Exec("drop owned by " + role);
  TTestEnv::Psql("drop owned by " + role);
  TTestEnv::Psql("drop role " + role);
  ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
  EXPECT_TRUE(errors[0].startsWith("Serial: 2\r\n") &&
              errors[0].contains(QString("permission denied for large object %1").arg(b)))
      << qPrintable(errors[0]);
  // The failed row writes no file at all, unlike null or missing objects, which leave empty files.
  const std::map<QString, QByteArray> expected{{"1.dat", "readable"}, {"3.dat", big}};
  EXPECT_EQ(FilesUnder(Out), expected);
}
