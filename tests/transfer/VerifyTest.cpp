/*
 * Tests for the check that compares an exported folder with the table column it came from, and an
 * imported folder with the table the import filled. Each test exports or imports, changes a file
 * or a row, then runs a verifier. Verify gathers what the verifier reports into a TOutcome: its
 * three counts, the status's error and converted counts, the log's lines and the summary note.
 * ImportVerifyTest adds a load folder and an import session, imports through it and then verifies
 * against that same session.
 */
#include <QFileInfo>
#include <QProcess>
#include <functional>
#include <unistd.h>

#include "ExportFixture.h"
#include "UChecksumFile.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "ULobExportVerifier.h"
#include "ULobImportSession.h"
#include "ULobImportVerifier.h"
#include "ULobImporter.h"
#include "UValueDigest.h"

namespace {

// Exports a table, changes one side, and checks the folder against the
// column.
class VerifyTest : public ExportTest {
protected:
  // What one check reports: the verifier's counts of missing, different and extra files, the
  // status's failed and converted rows, the log's lines with their time stamps removed, and the
  // status's summary note.
  struct TOutcome {
    qint64 Missing = 0, Different = 0, Extra = 0, Errors = 0, Converted = 0;
    QStringList Log;
    QString Note;
  };

  // Checks the task's folder, logging to Log.
  TOutcome Verify(TLobVerifier& verifier, TTaskSession& task) {
    // Removing the log first keeps lines of an earlier Verify in the same test out of LogLines.
    QFile::remove(Log);
    // The outputer is bound to the verifier's status and attached before Execute, so every message
    // of the run reaches the log file that LogLines then reads.
    verifier.SetSession(&task);
    TLogConvertOutputer outputer;
    outputer.SetLogFile(Log);
    outputer.SetStatus(verifier.Status());
    outputer.Attach();
    verifier.Execute();
    // Checked after every run, including runs that find nothing, because later Exec calls go
    // through the same connection.
    EXPECT_TRUE(Idle()) << "the shared connection is left outside any transaction";
    return {verifier.MissingFiles(),       verifier.DifferentFiles(),    verifier.ExtraFiles(),
            verifier.Status()->Errors,     verifier.Status()->Converted, LogLines(Log),
            verifier.Status()->SummaryNote};
  }
  // Checks the fixture's export session Session, with a verifier built on the fixture's factory.
  TOutcome Verify() {
    TLobExportVerifier verifier(Factory.get());
    return Verify(verifier, Session);
  }

  // ASSERT_TRUE returns only from this helper, so a failed open skips the write and the test
  // itself goes on to its next line.
  static void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(data);
  }
  // A file that cannot be opened reads as empty bytes.
  static QByteArray Read(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }
};

// The summary note of a check that found no difference; the log's last line ends with it too.
const QString Same = "The folder and the column hold the same bytes.";

} // namespace

// Six rows doc1 to doc6, each case changing one side in one way and expecting exactly one count,
// and one log line, to move.
TEST_F(VerifyTest, FindsEachKindOfDifferenceAndNothingElse) {
  Exec("create table " + Schema + ".docs (id int primary key, name text, data bytea)");
  // Row i holds 1000 * i bytes seeded with i, so doc2 holds 2000 and doc3 3000; row 6 holds NULL,
  // which the cut-file and NULL cases show is checked as 0 bytes.
  for (int i = 1; i <= 6; ++i)
    Exec("insert into " + Schema + ".docs values ($1, $2, $3)",
         {i, QString("doc%1").arg(i), i == 6 ? QVariant() : QVariant(Bytes(1000 * i, i))});
  // Files are named from the name column with extension bin, as doc3.bin in the cases shows.
  Use("docs", "name", "bin");
  // The line expected after the row's context line, with %1 standing for the output folder; an
  // empty line means the log holds only the summary.
  const struct {
    const char* what;
    std::function<void()> change;
    qint64 missing, different, extra;
    QString line; // the log's line after the context
  } cases[] = {
      {"nothing", [] {}, 0, 0, 0, ""},
      {"one byte of one file",
       [this] {
         // Flipping the low bit of byte 1500 of doc3's 3000 bytes keeps the size and changes the
         // hash, so the message is about the SHA-256, not the size.
         QByteArray b = Read(Out + "/doc3.bin");
         b[1500] = char(b[1500] ^ 1);
         Write(Out + "/doc3.bin", b);
       },
       0, 1, 0,
       "The file %1/doc3.bin differs from the value: it has its size but not its SHA-256."},
      {"a file cut short", [this] { Write(Out + "/doc2.bin", Read(Out + "/doc2.bin").left(10)); },
       0, 1, 0, "The file %1/doc2.bin holds 10 bytes; the value holds 2000."},
      {"a missing file", [this] { QFile::remove(Out + "/doc4.bin"); }, 1, 0, 0,
       "The file %1/doc4.bin is missing."},
      {"an extra file", [this] { Write(Out + "/sub/stray.txt", "x"); }, 0, 0, 1,
       "No row names this file."},
      {"a row changed on the server",
       [this] { Exec("update " + Schema + ".docs set data = $1 where id = 5", {Bytes(5000, 99)}); },
       0, 1, 0,
       "The file %1/doc5.bin differs from the value: it has its size but not its SHA-256."},
      {"a NULL value that got bytes",
       [this] { Exec("update " + Schema + ".docs set data = 'x' where id = 6"); }, 0, 1, 0,
       "The file %1/doc6.bin holds 0 bytes; the value holds 1."},
      {"a link in a file's place",
       [this] {
         // doc1.bin is replaced by a symbolic link to doc2.bin; the link's relative target
         // resolves inside the same folder. A link counts as different, not as missing.
         QFile::remove(Out + "/doc1.bin");
         ASSERT_EQ(symlink("doc2.bin", QFile::encodeName(Out + "/doc1.bin")), 0);
       },
       0, 1, 0, "%1/doc1.bin is no regular file."},
  };
  // Each case starts over: the earlier cases changed rows 5 and 6, so both are reset before the
  // export is rerun into a fresh folder.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("update " + Schema + ".docs set data = null where id = 6");
    Exec("update " + Schema + ".docs set data = $1 where id = 5", {Bytes(5000, 5)});
    QDir(Out).removeRecursively();
    // The empty sub folder is there for the extra-file case; the "nothing" case shows that an
    // empty folder counts as no extra file.
    QDir().mkpath(Out + "/sub");
    Run();
    ASSERT_EQ(Status().Errors, 0);
    c.change();
    const TOutcome o = Verify();
    EXPECT_EQ(o.Missing, c.missing);
    EXPECT_EQ(o.Different, c.different);
    EXPECT_EQ(o.Extra, c.extra);
    // Only rows fail, so an extra file adds to Extra but not to Errors.
    EXPECT_EQ(o.Errors, c.missing + c.different)
        << "rows that differ fail; extra files are no rows";
    // Converted counts the rows that matched: one missing file leaves 6 - 1 = 5.
    EXPECT_EQ(o.Converted, 6 - c.missing - c.different);
    // With nothing found, the log is one summary line beginning with the record count and ending
    // with the Same note.
    if (QString(c.line).isEmpty()) {
      EXPECT_EQ(o.Note, Same);
      ASSERT_EQ(o.Log.size(), 1) << qPrintable(o.Log.join('\n'));
      EXPECT_TRUE(o.Log[0].startsWith("6 records    Elapsed: ")) << qPrintable(o.Log[0]);
      EXPECT_TRUE(o.Log[0].endsWith(".  " + Same)) << qPrintable(o.Log[0]);
      continue;
    }
    // Otherwise three lines: the context (the row's serial number, or the extra file's path), the
    // message, and the summary ending with the note.
    ASSERT_EQ(o.Log.size(), 3) << qPrintable(o.Log.join('\n'));
    EXPECT_EQ(o.Log[1], QString(c.line).arg(Out));
    EXPECT_NE(o.Note, Same);
    EXPECT_TRUE(o.Log[2].endsWith(o.Note));
    if (c.extra)
      EXPECT_EQ(o.Log[0], Out + "/sub/stray.txt");
    else
      EXPECT_TRUE(o.Log[0].startsWith("Serial: ")) << qPrintable(o.Log[0]);
  }
}

// Moving one file to another sub folder must show up as one missing file and one extra file, never
// as a different one, for sub folders by count and by field.
TEST_F(VerifyTest, FollowsTheNamingIntoSubFoldersAndSeesFilesMoved) {
  Exec("create table " + Schema + ".t (id int, dept text, data bytea)");
  // Rows whose id is a multiple of 3 have a NULL dept; the others all have the same dept value.
  for (int i = 1; i <= 25; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2, $3)",
         {i, i % 3 ? QVariant("a\\b/c") : QVariant(), Bytes(100 + i, i)});
  const struct {
    int subType;
    const char* from; // a file moved from here ...
    const char* to;   // ... to here
  } cases[] = {{1, "11-20/12.dat", "1-10/12.dat"}, {2, "a/b_c/4.dat", "4.dat"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subType);
    QDir(Out).removeRecursively();
    // An empty name column makes files take their serial number as name, as 12.dat shows.
    Use("t", "", "dat");
    Session.SubFolderCreateType = c.subType;
    Session.SubCount = 10;
    Session.SubField = "dept";
    // "order by id" keeps each serial number equal to the row's id, so the moved paths in cases
    // name known rows.
    Session.Where = "id > 0 order by id";
    Run();
    ASSERT_EQ(Status().Errors, 0);
    TOutcome o = Verify();
    EXPECT_EQ(o.Note, Same) << qPrintable(o.Log.join('\n'));
    EXPECT_EQ(o.Converted, 25);
    // The rename keeps the bytes, so the moved file matches no row and its row finds no file.
    ASSERT_TRUE(QFile::rename(Out + "/" + c.from, Out + "/" + c.to));
    o = Verify();
    EXPECT_EQ(o.Missing, 1);
    EXPECT_EQ(o.Extra, 1);
    EXPECT_EQ(o.Different, 0);
  }
}

// A tree rebuilt from stored paths keeps its names as they were.
TEST_F(VerifyTest, FollowsATreeRebuiltFromItsPaths) {
  // The stored names hold "?" and ":", which the export keeps on disk as they are; a.txt's folder
  // /srv/in/x/y becomes x/y once /srv/in is stripped.
  Exec("create table " + Schema + ".t (name text, dir text, data bytea)");
  Exec("insert into " + Schema +
       ".t values ('a?.txt', '/srv/in/x/y', 'one'), ('b:c.txt', '/srv/in', 'two')");
  // An empty extension leaves the stored names as the file names.
  Use("t", "name", "");
  Session.SubFolderCreateType = 2;
  Session.SubField = "dir";
  // With SubFolderPath the dir value is taken as a path of nested folders, and StripPrefix removes
  // the leading /srv/in; a value equal to the prefix lands in the top folder.
  Session.SubFolderPath = true;
  Session.StripPrefix = "/srv/in";
  Run();
  ASSERT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  ASSERT_TRUE(QFile::exists(Out + "/x/y/a?.txt"));
  TOutcome o = Verify();
  EXPECT_EQ(o.Note, Same) << qPrintable(o.Log.join('\n'));
  EXPECT_EQ(o.Converted, 2);
  // Renaming b:c.txt to b_c.txt leaves the row's own name without a file and adds one file that no
  // row names.
  ASSERT_TRUE(QFile::rename(Out + "/b:c.txt", Out + "/b_c.txt"));
  o = Verify();
  EXPECT_EQ(o.Missing, 1);
  EXPECT_EQ(o.Extra, 1);
}

// Exports a text column and then a large-object column of the same rows, checks both, then damages
// the last byte of one file and expects exactly one different row.
TEST_F(VerifyTest, TextAndLargeObjectsAreHashedOnTheServer) {
  // Text is compared as the export writes it (UTF-8 here); large objects
  // are hashed piece by piece, one just over two pieces, one of exactly
  // one piece.
  const qint64 piece = TValueDigest::LargeObjectPiece;
  Exec("create table " + Schema + ".t (id int, body text, obj oid)");
  // big is 2 * piece + 7 bytes, so its last piece holds 7 bytes; whole is exactly one piece, the
  // boundary where no partial piece follows.
  const QByteArray big = Bytes(int(2 * piece + 7), 1);
  const QByteArray whole = Bytes(int(piece), 2);
  // The rows cover multi-byte UTF-8 text, NULL text, an empty large object and empty text; row 5,
  // added below, has no object at all.
  const struct {
    QVariant body;
    QByteArray object;
  } rows[] = {{QString::fromUtf8("caf\xC3\xA9 \xE2\x82\xAC"), big},
              {QVariant(), whole},
              {QString("plain"), QByteArray("")},
              {QString(""), Bytes(10, 3)}};
  int id = 0;
  for (const auto& r : rows)
    Exec("insert into " + Schema + ".t values ($1, $2, lo_from_bytea(0, $3))",
         {++id, r.body, r.object});
  Exec("insert into " + Schema + ".t values (5, 'no object', null)");
  for (const char* column : {"body", "obj"}) {
    SCOPED_TRACE(column);
    QDir(Out).removeRecursively();
    // Files are named by id with extension out, from the column of this pass.
    Use("t", "id", "out", "", column);
    Run();
    ASSERT_EQ(Status().Errors, 0);
    TOutcome o = Verify();
    EXPECT_EQ(o.Note, Same) << qPrintable(o.Log.join('\n'));
    EXPECT_EQ(o.Converted, 5);
    // A change in the last piece of the large object only.
    QByteArray b = Read(Out + "/1.out");
    // Flipping bit 0x40 of 1.out's last byte changes only its final piece in the object pass, and
    // only its last character's byte in the text pass.
    b[b.size() - 1] = char(b[b.size() - 1] ^ 0x40);
    Write(Out + "/1.out", b);
    o = Verify();
    EXPECT_EQ(o.Different, 1);
    EXPECT_EQ(o.Log.value(0), "Serial: 1") << qPrintable(o.Log.join('\n'));
  }
  // A reference to an object that is gone (the task then has to say that
  // the column holds references).
  Exec("select lo_unlink(obj) from " + Schema + ".t where id = 4");
  // Verify runs on the object export left by the loop's last pass. Row 1's file is still the
  // damaged one, and row 4's object is gone, which gives Different == 2.
  Session.LargeObject = 1;
  const TOutcome o = Verify();
  EXPECT_EQ(o.Different, 2);
  EXPECT_TRUE(
      o.Log.join('\n').contains(QRegularExpression("The large object \\d+ does not exist")));
  // Large objects belong to no schema, so dropping the test's schema would not remove them; row
  // 4's is already gone and row 5 has none.
  Exec("select lo_unlink(obj) from " + Schema + ".t where id < 4");
}

// A setting that makes the whole check impossible must throw instead of reporting rows, and must
// still leave the shared connection idle.
TEST_F(VerifyTest, ARunThatCannotCheckFailsAsAWhole) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  const struct {
    const char* what;
    std::function<void()> set;
    const char* message;
  } cases[] = {
      {"no folder", [this] { Session.UnloadFolder = Out + "/none"; },
       "does not exist or is no folder"},
      {"no table", [this] { Session.Table = "gone"; }, "does not exist"},
      {"no bytes", [this] { Session.LobField = "id"; }, "is not a LOB field"},
  };
  // Use and UnloadFolder restore a valid session before each case breaks exactly one setting, so a
  // message can come only from that case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Use("t", "id", "bin");
    Session.UnloadFolder = Out;
    c.set();
    try {
      Verify();
      // Reached only if Verify returned without throwing.
      ADD_FAILURE() << "the run went on";
    } catch (const std::exception& e) {
      EXPECT_TRUE(ExceptionMessage(e).contains(c.message)) << qPrintable(ExceptionMessage(e));
    }
    EXPECT_TRUE(Idle());
  }
}

namespace {

// Imports a folder, changes one side, and checks the folder against the
// table as the import task names its rows.
class ImportVerifyTest : public VerifyTest {
protected:
  // A fatal failure in the base SetUp leaves no database, so nothing more is set up.
  void SetUp() override {
    VerifyTest::SetUp();
    if (HasFatalFailure())
      return;
    // The import reads files from In into docs, storing the bytes in data and each file's name in
    // name.
    In = TTestEnv::Home() + "/in";
    Imports.Schema = Schema;
    Imports.Table = "docs";
    Imports.LobField = "data";
    Imports.NameField = "name";
    Imports.LoadFolder = In;
  }
  // Creates the file's parent folders first, so relative paths such as sub/0_3.txt work.
  void Put(const QString& relative, const QByteArray& data) {
    QDir().mkpath(QFileInfo(In + "/" + relative).absolutePath());
    Write(In + "/" + relative, data);
  }
  // Imports the folder, then checks it.
  TOutcome ImportAndVerify(const std::function<void()>& change) {
    // The import must go through without errors before the change, so that any difference found
    // comes only from the change.
    TLobImporter importer(Factory.get());
    importer.SetSession(&Imports);
    importer.Execute();
    EXPECT_EQ(importer.Status()->Errors, 0) << qPrintable(importer.Status()->LastError);
    change();
    TLobImportVerifier verifier(Factory.get());
    // The verifier is given the same session as the import, so it names rows and files as that
    // import did.
    return Verify(verifier, Imports);
  }

  QString In;
  TLobImportSession Imports;
};

} // namespace

// Three files are imported, one of them in a sub folder, for each case's choice of name column
// type and folder column; then one side changes.
TEST_F(ImportVerifyTest, FindsEachKindOfDifferenceByTheNamesTheImportGave) {
  const struct {
    const char* what;
    const char* nameType; // of the name column
    bool withFolder;
    bool relative; // folders stored relative to the load folder
    std::function<void()> change;
    qint64 missing, different, extra;
    QString line;
  } cases[] = {
      {"nothing", "text", true, false, [] {}, 0, 0, 0, ""},
      {"folders relative to the load folder", "text", true, true, [] {}, 0, 0, 0, ""},
      {"numbers spelt otherwise", "bigint", false, false, [] {}, 0, 0, 0, ""},
      {"one byte of one file", "text", true, false, [this] { Put("sub/0_3.txt", "hello, worle"); },
       0, 1, 0,
       "The file %1/sub/0_3.txt differs from the value: it has its size but not its SHA-256."},
      {"a missing file", "bigint", false, false, [this] { QFile::remove(In + "/1_000.pdf"); }, 1, 0,
       0, "No file of the folder gives this name."},
      {"a file the import does not take", "text", true, false, [this] { Put("new.pdf", "%PDF-"); },
       0, 0, 1, "No row names this file."},
      {"a row changed on the server", "text", true, false,
       [this] { Exec("update " + Schema + ".docs set data = 'other' where name = '2'"); }, 0, 1, 0,
       "The file %1/2.bin differs from the value: it has its size but not its SHA-256."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(In).removeRecursively();
    Put("1_000.pdf", "%PDF-1.4 one");
    Put("2.bin", "two!!");
    Put("sub/0_3.txt", "hello, world");
    // The table is rebuilt each case, since the name column's type varies and earlier cases
    // changed rows.
    Exec("drop table if exists " + Schema + ".docs");
    Exec(QString("create table %1.docs (name %2, dir text, data bytea)").arg(Schema, c.nameType));
    Imports.IncludeSubFolder = true;
    Imports.FolderField = c.withFolder ? "dir" : "";
    Imports.FolderRelative = c.relative;
    const TOutcome o = ImportAndVerify(c.change);
    EXPECT_EQ(o.Missing, c.missing);
    EXPECT_EQ(o.Different, c.different);
    EXPECT_EQ(o.Extra, c.extra);
    EXPECT_EQ(o.Converted, 3 - c.missing - c.different);
    if (c.line.isEmpty()) {
      EXPECT_EQ(o.Note, Same) << qPrintable(o.Log.join('\n'));
      continue;
    }
    ASSERT_EQ(o.Log.size(), 3) << qPrintable(o.Log.join('\n'));
    // Only lines that name a file carry %1; the missing-file line names none.
    EXPECT_EQ(o.Log[1], c.line.contains("%1") ? c.line.arg(In) : c.line);
  }
}
