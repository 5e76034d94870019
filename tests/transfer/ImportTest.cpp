/*
 * Tests the import of files from a folder into table columns through TLobImporter on the
 * ImportTest fixture: each test creates its table, writes files under In with Put, sets fields of
 * Session, calls Run and then checks the rows through Rows, the status counters, the errors
 * gathered from OnError and the lines of the log. The cases cover walking the tree and filtering
 * by extension, the SQL built for insert and update, name columns of number, date and time types,
 * update mode's row matching, failures of one file against failures of the whole run, which column
 * types take files, large files sent by COPY in pieces, batched commits with savepoints and their
 * retry file by file, resumed runs that skip stored names, and the content-type column. SummaryOf
 * splits the log's closing line.
 */
#include <QCryptographicHash>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "ImportFixture.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "ULobStreamLoader.h"
#include "ULogConvertOutputer.h"
#include "UNameLookup.h"
#include "UPgField.h"
#include "UPgQuery.h"

namespace {

// Splits a summary such as "8 records    Elapsed: 00:00:01.234.  1 files did not match the
// extension." into "8" and ".  1 files did not match the extension."; a run with no note leaves
// the second part empty.
const QRegularExpression Summary(R"(^(\d+) records    Elapsed: \d\d:\d\d:\d\d\.\d{3}(.*)$)");

// The summary line's count of records and what follows the elapsed time.
std::pair<QString, QString> SummaryOf(const QString& line) {
  const QRegularExpressionMatch m = Summary.match(line);
  // On no match the failure is recorded and both captures come back empty.
  EXPECT_TRUE(m.hasMatch()) << qPrintable(line);
  return {m.captured(1), m.captured(2)};
}

} // namespace

TEST_F(ImportTest, InsertsEveryMatchingFileOfTheTreeInOrderByteForByte) {
  // kept has a default, so the check below shows that the insert sets only the name, data and
  // folder columns.
  Exec("create table " + Schema +
       ".docs (id serial, name text, data bytea, folder text, kept text default 'x')");
  std::map<QString, QByteArray> files{
      {"a.pdf", Bytes(300000, 1)},           {"b.PDF", Bytes(10, 2)},
      {"c.pdf.bak", Bytes(10, 3)},           {".DS_Store", Bytes(10, 4)},
      {"report.2020.pdf", Bytes(4000, 5)},   {"empty.pdf", QByteArray()},
      {"zeros.pdf", QByteArray(1000, '\0')}, {"docs/d.pdf", Bytes(70000, 6)},
      {"docs/deeper/e.pdf", Bytes(5, 7)},    {".hidden/h.pdf", Bytes(5, 8)},
      {"zeta/z.pdf", Bytes(5, 9)},
  };
  for (const auto& [name, data] : files)
    Put(name, data);
  // In/docs/loop points back at In; following it would import the tree again.
  ASSERT_TRUE(QFile::link(In, In + "/docs/loop")) << "a link back up must not be followed";
  Session.Table = "docs";
  // The extension is matched on the last one and without regard to case: b.PDF and report.2020.pdf
  // are taken, c.pdf.bak is not.
  Session.Ext = ".pdf";
  Session.IncludeSubFolder = true;
  Session.FolderField = "folder";
  // The doubled slash must not reach the folder column, which gets the clean absolute path, as the
  // expected rows show.
  Session.LoadFolder = In + "//";
  Run();

  // Ordered by id, that is by import order: the files of a folder by name, then its subfolders, so
  // docs/d.pdf follows zeros.pdf; .hidden and .DS_Store are absent, and the name ends at the first
  // dot ("report").
  const QStringList rows =
      Rows("select name, folder, md5(data), kept from " + Schema + ".docs order by id");
  const struct {
    QString name, file;
  } expected[] = {{"a", "a.pdf"},
                  {"b", "b.PDF"},
                  {"empty", "empty.pdf"},
                  {"report", "report.2020.pdf"},
                  {"zeros", "zeros.pdf"},
                  {"d", "docs/d.pdf"},
                  {"e", "docs/deeper/e.pdf"},
                  {"z", "zeta/z.pdf"}};
  ASSERT_EQ(rows.size(), std::size(expected)) << qPrintable(rows.join('\n'));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const QString folder = QFileInfo(In + "/" + expected[i].file).absolutePath();
    EXPECT_EQ(rows[i], expected[i].name + "|" + folder + "|" + Md5(files[expected[i].file]) + "|x");
  }
  // Total counts only the matching files: 8 of the 11 written.
  EXPECT_EQ(Status().Total, 8);
  EXPECT_EQ(Status().Converted, 8);
  EXPECT_EQ(Status().Errors, 0);
  const QStringList log = TakeLog();
  // Only the summary line, since no file failed.
  ASSERT_EQ(log.size(), 1) << qPrintable(log.join('\n'));
  // c.pdf.bak; .DS_Store is no one's document and not counted.
  EXPECT_EQ(SummaryOf(log[0]),
            std::make_pair(QString("8"), QString(".  1 files did not match the extension.")));

  // With the extension kept, and every file of the folder alone.
  Exec("truncate " + Schema + ".docs");
  // Second run: no extension filter, the top folder alone, names keeping their extension and no
  // folder column, which leaves folder NULL; c.pdf.bak now goes in, .DS_Store still does not.
  Session.Ext = "";
  Session.IncludeSubFolder = false;
  Session.IncludeNameExt = true;
  Session.FolderField = "";
  Run();
  EXPECT_EQ(Rows("select name, folder from " + Schema + ".docs order by id"),
            (QStringList{"a.pdf|<null>", "b.PDF|<null>", "c.pdf.bak|<null>", "empty.pdf|<null>",
                         "report.2020.pdf|<null>", "zeros.pdf|<null>"}));
}

TEST_F(ImportTest, TextColumnsGetTheFileText) {
  Exec("create table " + Schema + ".notes (name text, data text)");
  // Valid UTF-8 with a CRLF inside; the md5 check shows the text is stored unchanged.
  const QByteArray text = "Gr\xC3\xBC\xC3\x9F"
                          "e\r\nline two\n";
  Put("a.txt", text);
  // A Latin-1 byte is no UTF-8: only this file fails, with the server's message after its path.
  const QString bad = Put("b.txt", "caf\xE9");
  Session.Table = "notes";
  QStringList errors;
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
  EXPECT_EQ(Rows("select name, md5(data) from " + Schema + ".notes"),
            QStringList{"a|" + Md5(text)});
  ASSERT_EQ(errors.size(), 1);
  EXPECT_TRUE(errors[0].startsWith(bad + "\r\ninvalid byte sequence for encoding \"UTF8\""))
      << qPrintable(errors[0]);
}

TEST_F(ImportTest, StatementsNameTheirParametersAfterTheColumns) {
  Session.Table = "Docs";
  Session.LobField = "data";
  Session.NameField = "name";
  TLobImporter importer(Factory.get());
  importer.SetSession(&Session);
  // Schema and table are quoted, so "Docs" keeps its capital letter.
  const QString table = "\"" + Schema + "\".\"Docs\"";
  // Parameters are named after their columns while all names are plain words.
  EXPECT_EQ(importer.BuildInsertSql(),
            "insert into " + table + " (\"name\",\"data\") values (:name,:data)");
  EXPECT_EQ(importer.BuildUpdateSql(),
            "update " + table + " set \"data\" = :data where \"name\" = :name");
  Session.FolderField = "name";
  EXPECT_EQ(importer.BuildInsertSql(),
            "insert into " + table + " (\"name\",\"data\") values (:name,:data)")
      << "a folder column that is the name column is not stored";
  // A separate folder column joins both statements; the update sets it along with data.
  Session.FolderField = "dir";
  EXPECT_EQ(importer.BuildInsertSql(),
            "insert into " + table + " (\"name\",\"data\",\"dir\") values (:name,:data,:dir)");
  EXPECT_EQ(importer.BuildUpdateSql(),
            "update " + table + " set \"data\" = :data,\"dir\" = :dir where \"name\" = :name");
  // Names that are no plain words never reach the statement unquoted.
  Session.NameField = "file name";
  Session.LobField = "x:y) values (1,2); drop table t; --";
  Session.FolderField = "Dir";
  // Once any name is no plain word, each column is quoted and the parameters become :p1, :p2, :p3
  // in column order.
  EXPECT_EQ(importer.BuildInsertSql(), "insert into " + table +
                                           " (\"file name\",\"x:y) values (1,2); drop table t; "
                                           "--\",\"Dir\") values (:p1,:p2,:p3)");
}

TEST_F(ImportTest, OneStatementIsPlannedPerRunWithTheColumnsTypes) {
  // An int name column: the file names "1" to "3" are stored as numbers.
  Exec("create table " + Schema + ".nums (name int, data bytea)");
  for (int i = 1; i <= 3; ++i)
    Put(QString("%1.bin").arg(i), Bytes(100 * i, i));
  Session.Table = "nums";
  Run();
  // generic_plans plus custom_plans of the one prepared insert counts its executions, 3, one per
  // file, and its parameter types are the columns' integer and bytea.
  EXPECT_EQ(Status().Converted, 3);
  // The run's statement stays prepared on the shared connection: one
  // statement, executed once per file.
  EXPECT_EQ(Rows("select parameter_types::text, generic_plans + custom_plans from "
                 "pg_prepared_statements where statement like 'insert into%'"),
            QStringList{"{integer,bytea}|3"});
}

TEST_F(ImportTest, ColumnsWithOddNamesImport) {
  Exec("create table " + Schema +
       ".\"Odd\" (\"file name\" text, \"Data\" bytea, \"data\" text, \"x) --\" text)");
  Put("one.bin", Bytes(100, 1));
  Session.Table = "Odd";
  Session.NameField = "file name";
  Session.LobField = "Data";
  Session.FolderField = "data"; // differs from "Data" only in letter case
  // The first run stores the file name in "file name", its bytes in "Data" and its folder in
  // "data".
  Run();
  Session.NameField = "x) --";
  Session.FolderField = "";
  // The second run puts the file name into "x) --" with no folder column; "order by 1" puts this
  // row, whose "file name" is NULL, last.
  Run();
  EXPECT_EQ(Rows("select \"file name\", md5(\"Data\"), \"data\" = $$" + In + "$$, \"x) --\" from " +
                 Schema + ".\"Odd\" order by 1"),
            (QStringList{"one|" + Md5(Bytes(100, 1)) + "|True|<null>",
                         "<null>|" + Md5(Bytes(100, 1)) + "|<null>|one"}));
}

TEST_F(ImportTest, UpdateModeFillsMatchingRowsAndReportsFilesWithoutExactlyOne) {
  Exec("create table " + Schema + ".docs (name varchar(20), data bytea, folder text, n int)");
  // Row a already has data, b has two rows, and c matches no file and must stay as it is.
  Exec("insert into " + Schema +
       ".docs values ('a', '\\x00', null, 1), ('b', null, null, 2), ('b', null, null, 3), "
       "('c', '\\x0102', null, 4)");
  Put("a.bin", Bytes(5000, 1));
  Put("b.bin", Bytes(6000, 2));
  Put("nobody.bin", Bytes(10, 3));
  Put("sub/ghost.bin", Bytes(10, 4));
  Session.Table = "docs";
  // Update mode: each file sets data and folder on the rows whose name equals the file's name.
  Session.ImportType = 1;
  Session.IncludeSubFolder = true;
  Session.FolderField = "folder";
  Run();

  // Both b rows get b.bin; c keeps its data and its NULL folder.
  EXPECT_EQ(Rows("select name, md5(data), folder, n from " + Schema + ".docs order by n"),
            (QStringList{"a|" + Md5(Bytes(5000, 1)) + "|" + In + "|1",
                         "b|" + Md5(Bytes(6000, 2)) + "|" + In + "|2",
                         "b|" + Md5(Bytes(6000, 2)) + "|" + In + "|3",
                         "c|" + Md5(QByteArray("\x01\x02")) + "|<null>|4"}));
  EXPECT_EQ(Status().Converted, 4) << "files without a row still count as converted";
  // nobody.bin and sub/ghost.bin are among the 4 converted; no matching row is a note, so Errors
  // stays 0.
  EXPECT_EQ(Status().Errors, 0);
  EXPECT_EQ(Status().SummaryNote, "2 files matched no row. 1 files matched more than one row.");
  // 3 = 2 files with no row + 1 file with two rows.
  EXPECT_EQ(Importer->UnsettledFiles(), 3);
  const QStringList log = TakeLog();
  // Each of the three files logs its path and then its reason, followed by the summary: 7 lines.
  ASSERT_EQ(log.size(), 7) << qPrintable(log.join('\n'));
  EXPECT_EQ(log.mid(0, 6),
            (QStringList{In + "/b.bin", "2 rows match \"b\"", In + "/nobody.bin",
                         "no row matches \"nobody\" in field \"name\"", In + "/sub/ghost.bin",
                         "no row matches \"ghost\" in field \"name\""}));
  EXPECT_EQ(
      SummaryOf(log[6]),
      std::make_pair(QString("4"),
                     QString(".  2 files matched no row. 1 files matched more than one row.")));

  // A run where every file matches one row has no note.
  QFile::remove(In + "/b.bin");
  QFile::remove(In + "/nobody.bin");
  QDir(In + "/sub").removeRecursively();
  // Only a.bin is left and it matches one row: no note, and the summary has nothing after the
  // elapsed time.
  Run();
  EXPECT_EQ(Status().SummaryNote, "");
  EXPECT_EQ(Importer->UnsettledFiles(), 0);
  EXPECT_EQ(SummaryOf(TakeLog().value(0)), std::make_pair(QString("1"), QString()));
}

TEST_F(ImportTest, NumericNameColumnsTakeWholeNumbers) {
  Exec("create table " + Schema + ".nums (id bigint primary key, data bytea)");
  Session.Table = "nums";
  Session.NameField = "id";
  Session.IncludeNameExt = true; // numbers always lose their extension
  const struct {
    QString file;
    QString id; // empty: the file fails with the message
    QString message;
  } cases[] = {
      {"7_002.bin", "7002", ""},
      {"12a.bin", "", "\"12a\" can not insert to field \"id\""},
      {"3.tar.gz", "3", ""},
      {"-5.bin", "-5", ""},
      {"$FFFFFFFF.bin", "4294967295", ""},
      {"0x10.bin", "16", ""},
      {"9223372036854775807.bin", "9223372036854775807", ""},
      {"9_223_372_036_854_775_808.bin", "",
       "\"9223372036854775808\" can not insert to field \"id\""},
      {"1.5.bin", "1", ""},
      {"_.bin", "", "\"\" can not insert to field \"id\""},
      {"16.dup", "", "duplicate key value violates unique constraint \"nums_pkey\""},
  };
  // The names show the rules: "_" is dropped ("7_002" is 7002), "$" and "0x" read hex, the name
  // ends at the first dot ("1.5" is 1), the largest bigint fits and one more does not, and
  // "16.dup" fails as a duplicate because "0x10.bin" sorts before it and already stored 16.
  for (const auto& c : cases)
    Put(c.file, c.file.toUtf8());
  QStringList errors;
  // Errors are gathered as they come and sorted below, since only the set matters.
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });

  QStringList expectedRows, expectedErrors;
  for (const auto& c : cases) {
    if (c.id.isEmpty())
      expectedErrors << In + "/" + c.file + "\r\n" + c.message;
    else
      expectedRows << c.id + "|" + Md5(c.file.toUtf8());
  }
  expectedRows.sort();
  QStringList rows = Rows("select id, md5(data) from " + Schema + ".nums");
  rows.sort();
  EXPECT_EQ(rows, expectedRows);
  errors.sort();
  expectedErrors.sort();
  EXPECT_EQ(errors, expectedErrors);
  // 12a, the overflow, "_" and 16.dup.
  EXPECT_EQ(Status().Errors, 4);
  EXPECT_EQ(Status().Converted, 7) << "the run went on after each failed file";
  // The note counts the 4 failed files.
  EXPECT_EQ(SummaryOf(LogLines(Log).last()),
            std::make_pair(QString("7"), QString(".  4 rows can not convert.")));
}

TEST_F(ImportTest, DateNameColumnsGetTheDateTheNameSays) {
  Exec("create table " + Schema +
       ".dates (id serial, d date, ts timestamp(6), t time(3), data bytea)");
  Session.Table = "dates";
  const struct {
    const char* column;
    QStringList files;  // in import order; the first one sets the layout
    QStringList values; // stored value per file, or "!" + the failure
  } runs[] = {
      {"d",
       {"19991231.jpg", "20200131.jpg", "2020-02-01.jpg"},
       {"1999-12-31", "2020-01-31", "!\"2020-02-01\" does not match the date format \"yyyymmdd\""}},
      {"d", {"2020.01.31.jpg", "2021.12.24.x.jpg"}, {"2020-01-31", "!*"}},
      // No extension: the name is the whole date, never "2020.01".
      {"d", {"2020.01.31", "2020.02.01.jpg", "2020.02.02.x y"}, {"2020-01-31", "2020-02-01", "!*"}},
      {"d", {"31.01.2020.png"}, {"2020-01-31"}},
      {"d",
       {"02 March 2020.jpg", "03 mar 2020.jpg", "04 Foo 2020.jpg"},
       {"2020-03-02", "2020-03-03", "!*"}},
      {"d", {"43831.jpg", "43832.jpg"}, {"2020-01-01", "2020-01-02"}},
      {"ts",
       {"2020-01-31 10:20:30.45.jpg", "2020-01-31 10:20:30.67.jpg"},
       {"2020-01-31 10:20:30.45", "2020-01-31 10:20:30.67"}},
      {"ts",
       {"2020-01-31 10:20:30.123456.jpg", "2020-01-31 23:59:59.000001.jpg"},
       {"2020-01-31 10:20:30.123456", "2020-01-31 23:59:59.000001"}},
      {"ts",
       {"2020-01-31 10:20:30+02:00.jpg", "2020-01-31 10:20:30-05.jpg"},
       {"2020-01-31 10:20:30", "2020-01-31 10:20:30"}},
      {"ts", {"43831.75.jpg"}, {"2020-01-01 18:00:00"}},
      {"t",
       {"12:30:00 AM.jpg", "12:30:00 PM.jpg", "01:05:09 PM.jpg"},
       {"00:30:00", "12:30:00", "13:05:09"}},
      {"ts",
       {"cover.jpg", "2020-01-31T10:20:30.jpg", "2020-02-29T23:00:00.jpg",
        "2021-02-29T23:00:00.jpg"},
       {"!Can not read \"cover\": unknown date format \"Cannot Detect\"", "2020-01-31 10:20:30",
        "2020-02-29 23:00:00", "!\"2021-02-29T23:00:00\" is not a valid date or time"}},
  };
  // Each run starts with no files and with ids from 1, so order by id is import order.
  for (const auto& r : runs) {
    SCOPED_TRACE(qPrintable(r.files.join(", ")));
    QDir(In).removeRecursively();
    Exec("truncate " + Schema + ".dates restart identity");
    // Files are taken in name order: numbered sub-folders keep the order.
    Session.IncludeSubFolder = true;
    QStringList paths;
    for (int i = 0; i < r.files.size(); ++i)
      paths << Put(QString("%1/%2").arg(i).arg(r.files[i]), r.files[i].toUtf8());
    Session.NameField = r.column;
    QStringList errors;
    Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });

    QStringList expectedRows, expectedErrors;
    for (int i = 0; i < r.files.size(); ++i) {
      // A value starting with "!" is the expected failure; "!*" fixes only the path, and any
      // message may follow it.
      if (!r.values[i].startsWith('!'))
        expectedRows << r.values[i] + "|" + Md5(r.files[i].toUtf8());
      else if (r.values[i] == "!*")
        expectedErrors << paths[i] + "\r\n*";
      else
        expectedErrors << paths[i] + "\r\n" + r.values[i].mid(1);
    }
    // Offsets in a name are dropped for a timestamp without time zone, and "12:30:00 AM" is 00:30.
    EXPECT_EQ(
        Rows(QString("select %1::text, md5(data) from %2.dates order by id").arg(r.column, Schema)),
        expectedRows);
    // Errors keep import order here, so they are compared one by one rather than sorted.
    ASSERT_EQ(errors.size(), expectedErrors.size()) << qPrintable(errors.join('\n'));
    for (int i = 0; i < errors.size(); ++i) {
      if (expectedErrors[i].endsWith('*'))
        EXPECT_TRUE(errors[i].startsWith(expectedErrors[i].chopped(1))) << qPrintable(errors[i]);
      else
        EXPECT_EQ(errors[i], expectedErrors[i]);
    }
  }
}

TEST_F(ImportTest, AFileThatFailsFailsAloneWithItsPath) {
  Exec("create table " + Schema + ".docs (name text, data bytea)");
  Exec("create table " + Schema + ".short (name text, data varchar(4))");
  const QString a = Put("a.bin", Bytes(100, 1));
  const QString b = Put("b.bin", Bytes(100, 2));
  const QString c = Put("c.bin", Bytes(100, 3));
  Session.Table = "docs";
  QStringList errors;
  // b disappears after the folder was read, c before its own turn comes.
  Run([&](TLobImporter& i) {
    // OnStart fires after the folder was listed, so b is counted yet missing when its turn comes.
    i.Status()->OnStart = [&] { QFile::remove(b); };
    i.Status()->OnProgress = [&] {
      // Once a is stored, c is removed before it is read.
      if (i.Status()->Converted == 1)
        QFile::remove(c);
    };
    i.Status()->OnError = [&] { errors << i.Status()->LastError; };
  });
  EXPECT_EQ(Rows("select name, md5(data) from " + Schema + ".docs"),
            QStringList{"a|" + Md5(Bytes(100, 1))});
  EXPECT_EQ(errors,
            (QStringList{b + "\r\nCannot open file \"" + b + "\": No such file or directory",
                         c + "\r\nCannot open file \"" + c + "\": No such file or directory"}));
  EXPECT_EQ(Status().Errors, 2);
  // All 3 listed files count towards Total, though two failed.
  EXPECT_EQ(Status().Total, 3);

  // A value longer than its column gets the hint.
  Put("b.bin", "abcd");
  Put("c.bin", "abcdefgh");
  Session.Table = "short";
  errors.clear();
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
  EXPECT_EQ(Rows("select name, data from " + Schema + ".short"), QStringList{"b|abcd"});
  ASSERT_EQ(errors.size(), 2);
  // a is no valid text for the varchar column, and fails without the size hint.
  EXPECT_TRUE(errors[0].startsWith(a + "\r\n")) << "not text: " << qPrintable(errors[0]);
  EXPECT_FALSE(errors[0].contains("LOB Max Column Size"));
  // Only a value longer than the column gets the hint before the server's message.
  EXPECT_EQ(errors[1], c + "\r\nThe LOB file size is big then LOB Max Column Size.\r\n\r\n"
                           "value too long for type character varying(4)");
}

TEST_F(ImportTest, RunFailuresAndEmptyFolders) {
  Exec("create table " + Schema + ".docs (name text, data bytea)");
  Put("a.bin", "a");
  const struct {
    QString table, lob, name, folder, loadFolder, message;
  } cases[] = {
      {"gone", "data", "name", "", In, "relation \"" + Schema + ".gone\" does not exist"},
      {"docs", "nope", "name", "", In, "column \"nope\" does not exist"},
      {"docs", "data", "name", "nope", In, "column \"nope\" does not exist"},
      {"docs", "data", "name", "", " ", "No folder to import from is set."},
      {"docs", "data", "name", "", In + "/missing",
       "The folder \"" + In + "/missing\" cannot be read: No such file or directory"},
      {"docs", "data", "name", "", In + "/a.bin/", "\"" + In + "/a.bin\" is not a folder."},
  };
  // Each case must end the whole run with an Exception before any file: OnFinish never fires and
  // no row is stored.
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.message));
    Session.Table = c.table;
    Session.LobField = c.lob;
    Session.NameField = c.name;
    Session.FolderField = c.folder;
    // " " is blank and counts as no folder; "a.bin/" names a file, and the message drops the
    // trailing slash.
    Session.LoadFolder = c.loadFolder;
    bool finished = false;
    try {
      Run([&](TLobImporter& i) { i.Status()->OnFinish = [&] { finished = true; }; });
      ADD_FAILURE() << "the run did not fail";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    EXPECT_FALSE(finished);
    EXPECT_EQ(Connection()->SelectValue("select count(*) from " + Schema + ".docs").toInt(), 0);
  }

  // A folder without files: a run of 0 files.
  Session.Table = "docs";
  Session.LobField = "data";
  Session.NameField = "name";
  Session.FolderField = "";
  QDir().mkpath(In + "/empty");
  Session.LoadFolder = In + "/empty";
  Run();
  EXPECT_EQ(Status().Total, 0);
  // An empty folder is a normal run of 0 files with a bare summary.
  EXPECT_EQ(SummaryOf(TakeLog().value(0)), std::make_pair(QString("0"), QString()));
}

TEST_F(ImportTest, TheLobColumnTypeDecidesHowFilesGoOrEndsTheRun) {
  Exec("create domain " + Schema + ".doc as text");
  Exec("create domain " + Schema + ".jdoc as jsonb");
  Exec("create domain " + Schema + ".num as integer");
  // Written as the server prints json values, so the stored text reads back byte for byte as the
  // file.
  const QByteArray json = R"({"a": [1, true, null], "b": "Gr)"
                          "\xC3\xBC\xC3\x9F"
                          R"(e"})";
  const QByteArray xml = "<doc a=\"1\">Gr\xC3\xBC\xC3\x9F"
                         "e</doc>";
  const struct {
    QString type;
    QByteArray content; // stored as its text
    QString failure;    // the run's message when the type takes no files
  } cases[] = {
      {"bytea", QByteArray("\x00\x01zz", 4), ""},
      {"text",
       "line\r\nGr\xC3\xBC\xC3\x9F"
       "e\n",
       ""},
      {"varchar(40)", "plain text", ""},
      {"char(5)", "hello", ""},
      {"json", json, ""},
      {"jsonb", json, ""},
      {"xml", xml, ""},
      {Schema + ".doc", "in a domain", ""},
      {Schema + ".jdoc", json, ""},
      {"integer", "abcd", "integer"},
      {"timestamp", "12345678", "timestamp without time zone"},
      {"text[]", "{a,b}", "text[]"},
      {Schema + ".num", "abcd", "integer"},
  };
  Session.Table = "t";
  // The failing cases must stop the run with a message naming the base type, "integer" for the num
  // domain, and store nothing; the rest store the file as bytes or as its text, char(5) getting
  // exactly five characters.
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.type));
    Exec("drop table if exists " + Schema + ".t");
    Exec("create table " + Schema + ".t (name text, data " + c.type + ")");
    QDir(In).removeRecursively();
    Put("f.dat", c.content);
    if (!c.failure.isEmpty()) {
      try {
        Run();
        ADD_FAILURE() << "the run did not fail";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "The column \"data\" is of type " + c.failure +
                                   ": files can be imported only into bytea or text columns "
                                   "(text, varchar, char, json, jsonb, xml).");
      }
      EXPECT_EQ(Rows("select count(*) from " + Schema + ".t"), QStringList{"0"});
      continue;
    }
    Run();
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    const QString expected = Md5(c.content);
    // Non-bytea values are hashed as text to compare with the file's bytes.
    EXPECT_EQ(Rows("select md5(" + QString(c.type == "bytea" ? "data" : "data::text") + ") from " +
                   Schema + ".t"),
              QStringList{expected});
  }

  // A NUL byte cannot be part of any text: that file fails alone.
  Exec("drop table " + Schema + ".t");
  // The folder still holds f.dat ("abcd") from the last case, which now imports next to nul.dat.
  Exec("create table " + Schema + ".t (name text, data text)");
  const QString nul = Put("nul.dat", QByteArray("a\0b", 3));
  QStringList errors;
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
  // Only nul.dat fails; f is stored.
  EXPECT_EQ(errors,
            QStringList{nul + "\r\nThe text holds a NUL byte, which no text value can hold."});
  EXPECT_EQ(Rows("select name from " + Schema + ".t"), QStringList{"f"});
}

TEST_F(ImportTest, JsonbRoundTrips) {
  Exec("create table " + Schema + ".j (name text, data jsonb)");
  // As the server writes jsonb out, so the export gives back the same bytes.
  const QByteArray json = R"({"id": 7, "tags": ["x", "Gr)"
                          "\xC3\xBC\xC3\x9F"
                          R"(e"], "nested": {"ok": true}})";
  Put("doc.json", json);
  Session.Table = "j";
  Run();
  ASSERT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);

  TLobExportSession out;
  out.Schema = Schema;
  out.Table = "j";
  out.LobField = "data";
  out.NameField = "name";
  // ExtType 1 with Ext "json" names the exported file doc.json, as the expected map shows.
  out.ExtType = 1;
  out.Ext = "json";
  out.UnloadFolder = Out;
  TLobExporter exporter(Factory.get());
  exporter.SetSession(&out);
  exporter.Execute();
  // The exported bytes equal the file, so the jsonb stored and printed back matches it.
  EXPECT_EQ(FilesUnder(Out), (std::map<QString, QByteArray>{{"doc.json", json}}));
}

TEST_F(ImportTest, NamesThatAreNoTextAreReportedNeverAltered) {
  Exec("create table " + Schema + ".docs (name text, data bytea, folder text)");
  const QByteArray in = QFile::encodeName(In);
  // Writes through POSIX with the raw bytes as both name and content, since the name is not valid
  // text for a QString path.
  auto putNative = [&](const QByteArray& relative) {
    const int fd = ::open((in + "/" + relative).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, relative.constData(), relative.size()), relative.size());
    ::close(fd);
  };
  Put("good.bin", "good");
  putNative("caf\xE9.bin");
  ASSERT_EQ(::mkdir((in + "/dir\xFF").constData(), 0755), 0);
  putNative("dir\xFF/inner.bin");
  Session.Table = "docs";
  Session.IncludeSubFolder = true;
  QStringList errors;
  auto collect = [&](TLobImporter& i) {
    i.Status()->OnError = [&] { errors << i.Status()->LastError; };
  };
  // Without a folder column the folder's name is never stored, so dir\xFF/inner.bin goes in as
  // "inner" and only caf\xE9.bin fails.
  Run(collect);
  // The folder's name is not stored: the file in it can be imported.
  EXPECT_EQ(Rows("select name from " + Schema + ".docs order by 1"),
            (QStringList{"good", "inner"}));
  EXPECT_EQ(errors, QStringList{In + "/caf\\xE9.bin\r\nThe file name \"caf\\xE9.bin\" cannot be "
                                     "stored as text (it is no valid text in the client encoding "
                                     "UTF8); the file was not imported."});
  EXPECT_EQ(Status().Errors, 1);

  // With the folder stored, the file in it cannot be.
  Exec("truncate " + Schema + ".docs");
  errors.clear();
  // Storing the folder needs dir\xFF as text, so inner.bin now fails too, named by its whole path.
  Session.FolderField = "folder";
  Run(collect);
  EXPECT_EQ(Rows("select name from " + Schema + ".docs"), QStringList{"good"});
  ASSERT_EQ(errors.size(), 2);
  EXPECT_TRUE(errors[1].startsWith(In + "/dir\\xFF/inner.bin\r\nThe path \"" + In +
                                   "/dir\\xFF/inner.bin\" cannot be stored as text"))
      << qPrintable(errors[1]);
}

TEST_F(ImportTest, AFileTooLargeForOneMessageFailsAloneBeforeItIsSent) {
  Exec("create table " + Schema + ".docs (name text, data bytea)");
  // Sparse: the size without the disk space or the reading.
  const QString big = Put("big.bin", "");
  // resize makes a sparse file of 1181116006 bytes without writing them.
  ASSERT_TRUE(QFile::resize(big, qint64(1181116006))); // 1.1 GB
  Put("small.bin", "small");
  Session.Table = "docs";
  QStringList errors;
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
  ASSERT_EQ(errors.size(), 1);
  // Refused before it is sent, with its size in the message.
  EXPECT_TRUE(errors[0].startsWith(big + "\r\nThe file is too large to import: 1181116006 bytes; "
                                         "a value sent to the server can hold at most 10737"))
      << qPrintable(errors[0]);
  EXPECT_EQ(Rows("select name, data from " + Schema + ".docs"), QStringList{"small|small"})
      << "the connection outlived the large file";
}

// Files from 16 MiB on go by COPY in pieces; they must arrive as exactly as
// the small ones, fail alone, and leave the connection usable.
TEST_F(ImportTest, LargeFilesArriveWholeInPieces) {
  // 17 MiB + 3 bytes, over the 16 MiB from which files go by COPY.
  const int size = (17 << 20) + 3;
  const QByteArray bytes = Bytes(size, 5);
  QByteArray text(size, 'x');
  // Replaces 7 bytes with 7 bytes of UTF-8 and a newline, so the size stays the same.
  text.replace(0, 7, "Gr\xC3\xBC\xC3\x9F\n");
  const QByteArray json = "{\"k\": \"" + QByteArray(size, 'j') + "\"}";
  QByteArray badText = text;
  // An invalid byte in the middle, so the failure comes while the pieces are being sent.
  badText[size / 2] = '\xE9';
  // Only values under 10 characters pass the check, so the large text breaks it.
  Exec("create domain " + Schema + ".short_text as text check (length(value) < 10)");
  const struct {
    QString type;
    QByteArray content;
    QString failure; // start of the file's failure
  } cases[] = {
      {"bytea", bytes, ""},
      {"text", text, ""},
      {"varchar", text, ""},
      {"jsonb", json, ""},
      {"text", badText, "invalid byte sequence for encoding \"UTF8\""},
      {Schema + ".short_text", text, "value for domain " + Schema + ".short_text violates"},
  };
  Session.Table = "t";
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.type + (c.failure.isEmpty() ? "" : " failing")));
    Exec("drop table if exists " + Schema + ".t");
    Exec("create table " + Schema + ".t (name text, data " + c.type + ")");
    QDir(In).removeRecursively();
    const QString big = Put("big.dat", c.content);
    Put("small.dat", "{}");
    QStringList errors;
    // Each case runs as insert and then as update; the update finds the rows the insert stored, so
    // "small" still counts 1 after both.
    for (int importType : {0, 1}) {
      Session.ImportType = importType;
      errors.clear();
      QStringList streamed;
      Run([&](TLobImporter& i) {
        i.Status()->OnError = [&] { errors << i.Status()->LastError; };
        // After the first file, which went apart from the pipeline that
        // carries the files after it.
        i.Status()->OnProgress = [&] {
          // big.dat sorts before small.dat, so the first progress follows the large file; only
          // then is the temp table checked, once.
          if (streamed.isEmpty())
            streamed << Rows("select to_regclass('pg_temp.sv_import_buffer') is not null");
        };
      });
      EXPECT_EQ(streamed.value(0), "True") << "the large file went by COPY";
      // Non-bytea values are hashed as text.
      const QString column = c.type == "bytea" ? "data" : "data::text";
      if (c.failure.isEmpty()) {
        EXPECT_EQ(errors, QStringList());
        EXPECT_EQ(Rows("select name, md5(" + column + ") from " + Schema + ".t where name = 'big'"),
                  QStringList{"big|" + Md5(c.content)});
      } else {
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(big + "\r\n" + c.failure)) << qPrintable(errors[0]);
      }
      EXPECT_EQ(Rows("select count(*) from " + Schema + ".t where name = 'small'"),
                QStringList{"1"})
          << "the small file after the large one";
    }
  }
  Session.ImportType = 0;
}

TEST_F(ImportTest, AResumedInsertSkipsNamesAlreadyStored) {
  Exec("create table " + Schema + ".nums (name int, data bytea)");
  // 7 is already stored, so 007.bin must be skipped as the same number.
  Exec("insert into " + Schema + ".nums values (7, '\\x00')");
  Exec("create table " + Schema + ".words (name text, data bytea)");
  // A stored name with a quote, a backslash and a comma, and one in braces.
  Exec("insert into " + Schema + ".words values ($1, '\\x00'), ('{x}', '\\x00')",
       {QString("a\"b\\c,d")});
  const struct {
    QString table;
    QStringList files;
    QStringList rows; // name|size, in name order
    int skipped, errors;
  } cases[] = {
      // "007" is 7 as the column compares it; "x9" is no number and a
      // number out of the column's range cannot be looked up with the
      // others: both fail as they would without resuming.
      {"nums", {"007.bin", "8.bin", "x9.bin", "99999999999.bin"}, {"7|1", "8|3"}, 1, 2},
      // Quotes, backslashes, commas and braces reach the lookup unaltered.
      {"words",
       {"a\"b\\c,d.bin", "{x}.bin", "NULL.bin", "e.bin"},
       {"NULL|3", "a\"b\\c,d|1", "e|3", "{x}|1"},
       2,
       0},
  };
  // nums: 007 is skipped, 8 is stored, x9 and 99999999999 (beyond int) fail, giving 1 skipped and
  // 2 errors. words: both stored names are skipped, and NULL.bin stores the text "NULL", not a
  // null.
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.table));
    QDir(In).removeRecursively();
    for (const QString& f : c.files)
      Put(f, "abc");
    Session.Table = c.table;
    Session.SkipExistingNames = true;
    Run();
    // Collate "C" orders by bytes: "NULL" < "a..." < "e" < "{x}".
    EXPECT_EQ(Rows("select name, octet_length(data) from " + Schema + "." + c.table +
                   " order by name::text collate \"C\""),
              c.rows);
    EXPECT_EQ(Status().Skipped, c.skipped);
    EXPECT_EQ(Status().Errors, c.errors);
    const QStringList log = TakeLog();
    ASSERT_FALSE(log.isEmpty());
    // The summary's last sentence counts the skipped files.
    EXPECT_TRUE(log.last().endsWith(QString("%1 files were skipped: their name is already in the "
                                            "column \"name\".")
                                        .arg(c.skipped)))
        << qPrintable(log.last());
  }
}

TEST_F(ImportTest, BatchedRunsGiveEachFileItsOwnOutcome) {
  // unique makes a duplicate name fail its file.
  Exec("create table " + Schema + ".docs (name text unique, data bytea)");
  std::map<QString, QByteArray> files;
  for (int i = 1; i <= 9; ++i)
    files[QString("f%1.bin").arg(i)] = Bytes(100 * i, i);
  // A large file goes by COPY inside the batch; a duplicate name fails alone
  // while later files are in flight.
  files["f4.bin"] = Bytes((17 << 20) + 1, 44);
  // f6 is already there, so f6.bin fails while other files of its batch are in flight.
  Exec("insert into " + Schema + ".docs values ('f6', '\\x00')");
  for (const auto& [name, data] : files)
    Put(name, data);
  Session.Table = "docs";
  Session.BatchCommit = true;
  // 9 files in batches of 4.
  Session.BatchFiles = 4;
  QStringList errors;
  Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
  ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
  EXPECT_TRUE(errors[0].startsWith(In + "/f6.bin\r\nduplicate key value")) << qPrintable(errors[0]);
  // The existing f6 row keeps its single zero byte.
  QStringList expected{"f6|" + Md5(QByteArray(1, '\0'))};
  for (const auto& [name, data] : files)
    if (name != "f6.bin")
      expected << name.left(name.indexOf('.')) + "|" + Md5(data);
  expected.sort();
  EXPECT_EQ(Rows("select name, md5(data) from " + Schema + ".docs order by name"), expected);
  // 8 of the 9 files; f4 went by COPY inside its batch.
  EXPECT_EQ(Status().Converted, 8);
  EXPECT_EQ(Status().Errors, 1);
  // No transaction is left open after the run.
  EXPECT_EQ(PQtransactionStatus(Connection()->Handle()), PQTRANS_IDLE);
  EXPECT_EQ(Rows("select count(*) from pg_prepared_statements where statement like '%savepoint%'"),
            QStringList{"0"})
      << "the run's own statements do not stay on the shared connection";

  // Update mode: each file's rows are counted from its own reply.
  Exec("insert into " + Schema + ".docs values ('g1', null)");
  // Dropping unique lets f2 have two rows: the one from the first run and a new one with NULL
  // data.
  Exec("alter table " + Schema + ".docs drop constraint docs_name_key");
  Exec("insert into " + Schema + ".docs values ('f2', null)");
  QDir(In).removeRecursively();
  Put("f1.bin", "one");
  Put("f2.bin", "two");
  Put("none.bin", "x");
  Session.ImportType = 1;
  // Clears the earlier run's log.
  TakeLog();
  Run();
  // Both f2 rows get "two"; none.bin matches nothing, and g1 has no file.
  EXPECT_EQ(Rows("select count(*) from " + Schema + ".docs where data = 'two'"), QStringList{"2"});
  EXPECT_EQ(Rows("select count(*) from " + Schema + ".docs where data = 'one'"), QStringList{"1"});
  // f2 with two rows and none with no row.
  EXPECT_EQ(Importer->UnsettledFiles(), 2);
  const QStringList log = TakeLog();
  // Two files with path and reason, then the summary.
  ASSERT_EQ(log.size(), 5) << qPrintable(log.join('\n'));
  EXPECT_EQ(log.mid(0, 4), (QStringList{In + "/f2.bin", "2 rows match \"f2\"", In + "/none.bin",
                                        "no row matches \"none\" in field \"name\""}));
}

// A resumed run decides from what the table held when it began, by the
// whole key of a row: more files than one lookup covers, with the same
// names in two folders.
TEST_F(ImportTest, AResumedRunSkipsByTheWholeKeyWhateverTheLookupWindows) {
  Exec("create table " + Schema + ".docs (id serial, name text, folder text, data bytea)");
  // Two folders of perFolder files each, more in all than one TNameLookup batch, with the same
  // names in both.
  const int perFolder = TNameLookup::Batch * 3 / 5;
  QStringList expected; // name|folder|md5 in the order the files are imported
  for (const QString folder : {"a", "b"})
    for (int i = 1; i <= perFolder; ++i) {
      // Four-digit numbers make name order follow the numbers.
      const QString name = QString("n%1.txt").arg(i, 4, 10, QChar('0'));
      // Contents differ per folder, so a file stored under the other folder's key would show.
      const QByteArray data = Bytes(64, folder == "a" ? i : 100000 + i);
      Put(folder + "/" + name, data);
      expected << name + "|" + In + "/" + folder + "|" + Md5(data);
    }
  Session.Table = "docs";
  Session.IncludeSubFolder = true;
  Session.IncludeNameExt = true;
  Session.SkipExistingNames = true;
  const QString rows =
      "select name, coalesce(folder, '<null>'), md5(data) from " + Schema + ".docs order by id";
  // With a folder column, batched and not; and without one, batched, where the names repeat across
  // folders.
  const struct { bool folderColumn, batch; } cases[] = {{true, true}, {true, false}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(
        QString("folder column %1, batched %2").arg(c.folderColumn).arg(c.batch).toStdString());
    Exec("truncate " + Schema + ".docs");
    Session.FolderField = c.folderColumn ? "folder" : "";
    Session.BatchCommit = c.batch;
    Run();
    QStringList all = expected;
    // Without a folder column, the folder part of each expected row becomes <null>.
    if (!c.folderColumn)
      all.replaceInStrings(QRegularExpression("\\|[^|]*/[ab]\\|"), "|<null>|");
    // The table is empty at the start, so nothing is skipped, not even the repeated names without
    // a folder column.
    EXPECT_EQ(Rows(rows), all) << "every file of an empty table's run";
    EXPECT_EQ(Status().Skipped, 0);
    if (!c.folderColumn)
      continue;
    // Resume after the rows of some of b's files were lost.
    Exec("delete from " + Schema + ".docs where folder like '%/b' and name > 'n0500.txt'");
    // Only b's rows named above n0500.txt are gone, so perFolder - 500 files are imported again.
    Run();
    // Skipped is all 2 * perFolder files minus the perFolder - 500 imported again.
    EXPECT_EQ(Status().Skipped, 2 * perFolder - (perFolder - 500));
    // Converted counts the skipped files too.
    EXPECT_EQ(Status().Converted, 2 * perFolder);
    // Ordering by folder and name gives the import order back, with no duplicate row.
    EXPECT_EQ(Rows("select name, folder, md5(data) from " + Schema + ".docs order by folder, name"),
              expected);
  }
  Session.BatchCommit = false;
  Session.SkipExistingNames = false;
}

// A large file that fails inside a batch takes its savepoint back, and with
// it anything made there: the files after it go in as if it had not been.
TEST_F(ImportTest, ALargeFileFailingInABatchFailsAlone) {
  // 17 MiB + 5 bytes, so the files go by COPY.
  const int size = (17 << 20) + 5;
  QByteArray good(size, 'g');
  QByteArray badText = good;
  badText[size / 2] = '\xE9';
  // The first case has an invalid byte in the middle; the second's check refuses exactly size + 1
  // bytes, which good + "x" has.
  const struct {
    QString type;
    QByteArray bad;
    QString failure;
  } cases[] = {
      {"text", badText, "invalid byte sequence for encoding \"UTF8\""},
      {"bytea check (octet_length(data) <> " + QString::number(size + 1) + ")", good + "x",
       "new row for relation \"t\" violates check constraint"},
  };
  Session.Table = "t";
  Session.BatchCommit = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.type));
    Exec("drop table if exists " + Schema + ".t");
    Exec("create table " + Schema + ".t (name text, data " + c.type + ")");
    QDir(In).removeRecursively();
    // a-bad sorts first, so it fails before the others of the same batch go in.
    const QString bad = Put("a-bad.dat", c.bad);
    Put("b-good.dat", good);
    Put("c-good.dat", good);
    Put("d-small.dat", "small");
    QStringList errors;
    Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
    EXPECT_TRUE(errors[0].startsWith(bad + "\r\n" + c.failure)) << qPrintable(errors[0]);
    const QString column = c.type == "text" ? "data::text" : "data";
    EXPECT_EQ(
        Rows("select name, md5(" + column + ") from " + Schema + ".t order by name"),
        (QStringList{"b-good|" + Md5(good), "c-good|" + Md5(good), "d-small|" + Md5("small")}));
    // The three files after the failed one.
    EXPECT_EQ(Status().Converted, 3);
  }
  Session.BatchCommit = false;
}

// A row a trigger discards is no file imported, whichever way it went.
TEST_F(ImportTest, AnInsertThatStoresNoRowFailsItsFile) {
  Exec("create table " + Schema + ".docs (name text, data bytea)");
  // DiscardInserts is given the table and "drop%"; the files named drop… are the ones expected to
  // fail.
  DiscardInserts("docs", "drop%");
  // Large, so this one goes by COPY.
  Put("drop-big.bin", Bytes((17 << 20) + 1, 1));
  Put("drop1.bin", "x");
  Put("keep1.bin", "k1");
  Put("drop2.bin", "y");
  Put("keep2.bin", "k2");
  Session.Table = "docs";
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batched" : "one file at a time");
    Exec("truncate " + Schema + ".docs");
    Session.BatchCommit = batch;
    QStringList errors;
    Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
    // The same message whether the file went by COPY or not.
    const QString why = "\r\nThe insert stored no row: a trigger or rule of the table discarded "
                        "it; the file was not imported.";
    EXPECT_EQ(errors, (QStringList{In + "/drop-big.bin" + why, In + "/drop1.bin" + why,
                                   In + "/drop2.bin" + why}));
    EXPECT_EQ(Rows("select name, data from " + Schema + ".docs order by name"),
              (QStringList{"keep1|k1", "keep2|k2"}));
    EXPECT_EQ(Status().Converted, 2);
    EXPECT_EQ(Status().Errors, 3);
  }
  Session.BatchCommit = false;
}

// Large files, which go apart from the pipeline, count towards a batch's
// files and bytes like the others.
TEST_F(ImportTest, LargeFilesCountTowardsTheirBatch) {
  // txid_current() is the transaction's, not the file's savepoint's.
  Exec("create table " + Schema +
       ".docs (name text, data bytea, tx bigint default txid_current())");
  for (int i = 1; i <= 4; ++i)
    Put(QString("big%1.bin").arg(i), QByteArray((17 << 20) + i, 'b'));
  Put("small.bin", "s");
  Session.Table = "docs";
  Session.BatchCommit = true;
  const struct {
    int files, mib;
    QString transactions; // files per transaction, in order
  } cases[] = {
      {500, 20, "2,2,1"},
      {3, 1000, "3,2"},
  };
  // With 20 MiB, a batch ends after the file that reaches it: big1 + big2 is 34 MiB, then big3 +
  // big4, then small alone, "2,2,1". With 3 files: big1 to big3, then big4 and small, "3,2".
  for (const auto& c : cases) {
    SCOPED_TRACE(QString("BatchFiles=%1 BatchMiB=%2").arg(c.files).arg(c.mib).toStdString());
    Exec("truncate " + Schema + ".docs");
    Session.BatchFiles = c.files;
    Session.BatchMiB = c.mib;
    Run();
    // Transactions are listed by their first name: big1, big3, small.
    EXPECT_EQ(Rows("select string_agg(n::text, ',' order by first) from (select count(*) n, "
                   "min(name) first from " +
                   Schema + ".docs group by tx) s"),
              QStringList{c.transactions});
  }
  Session.BatchCommit = false;
  // Sets the batch limits back to their defaults.
  Session.BatchFiles = TLobImportSession::DefaultBatchFiles;
  Session.BatchMiB = TLobImportSession::DefaultBatchMiB;
}

// A check deferred to the commit fails a whole batch without naming a file:
// the batch's files are imported again one at a time, and only the file
// that breaks the check fails.
TEST_F(ImportTest, ABatchWhoseCommitIsRefusedIsImportedAgainFileByFile) {
  // f01 to f30, two digits so that name order follows the numbers.
  for (int i = 1; i <= 30; ++i)
    Put(QString("f%1.bin").arg(i, 2, 10, QChar('0')), QByteArray::number(i));
  Session.Table = "docs";
  Session.BatchCommit = true;
  Session.BatchFiles = 10;
  const struct {
    QString type;
    int largeObject;
    QString value; // how the stored value reads
  } cases[] = {
      {"bytea", TTaskSession::LargeObjectDetect, "convert_from(data, 'UTF8')"},
      {"oid", 1, "convert_from(lo_get(data), 'UTF8')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.type));
    Exec("drop table if exists " + Schema + ".docs");
    // Unique is checked only at commit, so a duplicate fails the whole batch rather than one file.
    Exec("create table " + Schema + ".docs (name text unique deferrable initially deferred, data " +
         c.type + ")");
    // f15 is already stored, with no data.
    Exec("insert into " + Schema + ".docs (name) values ('f15')");
    Session.LargeObject = c.largeObject;
    QStringList errors;
    Run([&](TLobImporter& i) { i.Status()->OnError = [&] { errors << i.Status()->LastError; }; });
    ASSERT_EQ(errors.size(), 1) << qPrintable(errors.join('\n'));
    // After the retry one file at a time, only f15.bin fails.
    EXPECT_TRUE(errors[0].startsWith(In + "/f15.bin\r\nduplicate key value"))
        << qPrintable(errors[0]);
    QStringList expected;
    for (int i = 1; i <= 30; ++i)
      if (i != 15)
        expected << QString("f%1|%2").arg(i, 2, 10, QChar('0')).arg(i);
    // "data is not null" leaves out the pre-stored f15 row.
    EXPECT_EQ(Rows("select name, " + c.value + " from " + Schema +
                   ".docs where data is not null order by name"),
              expected);
    EXPECT_EQ(Status().Converted, 29);
    EXPECT_EQ(Status().Errors, 1);
    const QStringList log = TakeLog();
    // The log names the refused batch, f11 to f20, what was committed before it, and that its
    // files are imported again.
    EXPECT_TRUE(log.contains("The batch of the files from \"" + In + "/f11.bin\" to \"" + In +
                             "/f20.bin\" was not committed: duplicate key value violates unique "
                             "constraint \"docs_name_key\". Committed before it: the first 10 of "
                             "30 files, up to and including \"" +
                             In +
                             "/f10.bin\". Its 10 files that had gone in are imported again, "
                             "one file per transaction."))
        << qPrintable(log.join('\n'));
    EXPECT_EQ(PQtransactionStatus(Connection()->Handle()), PQTRANS_IDLE);
  }
  Session.BatchCommit = false;
  Session.BatchFiles = TLobImportSession::DefaultBatchFiles;
  Session.LargeObject = TTaskSession::LargeObjectDetect;
}

// Each file's MIME type, told from its first bytes, goes into the content-type
// column, whichever way the file goes in: as bytea or as a large object, by
// insert or by update, one by one or in batches, read whole or streamed.
TEST_F(ImportTest, TheContentTypeColumnGetsEachFilesType) {
  std::map<QString, QString> expected;
  // Each line of manifest.tsv gives a base name, an extension and, in its fourth field, the
  // expected MIME type.
  QFile manifest(QString(SV_SAMPLES_DIR) + "/manifest.tsv");
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  for (const QByteArray& line : manifest.readAll().split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    // Lines with fewer than four fields, such as the empty one after the last newline, are
    // skipped.
    if (f.size() < 4)
      continue;
    QFile sample(QString(SV_SAMPLES_DIR) + "/" + f[0] + "." + f[1]);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    Put(QString::fromUtf8(f[0] + "." + f[1]), sample.readAll());
    expected[QString::fromUtf8(f[0])] = QString::fromUtf8(f[3]);
  }
  // The manifest lists 9 samples.
  ASSERT_EQ(expected.size(), 9u);
  Put("noise.dat", Bytes(5000, 7));
  // Bytes of no known type and an empty file both get application/octet-stream.
  expected["noise"] = "application/octet-stream";
  Put("nothing.dat", "");
  expected["nothing"] = "application/octet-stream";
  // Over the size from which files are streamed, a PDF is typed by its head.
  Put("big.pdf", "%PDF-1.7\n" + Bytes(int(TLobStreamLoader::Threshold), 8));
  // big.pdf is larger than Threshold, so it is streamed and typed by its head.
  expected["big"] = "application/pdf";

  const struct {
    const char* what;
    const char* type;
    int importType;
    bool batch;
  } cases[] = {{"bytea, insert", "bytea", 0, false},
               {"bytea, insert in batches", "bytea", 0, true},
               {"bytea, update", "bytea", 1, false},
               {"large objects, insert", "oid", 0, false},
               {"large objects, update", "oid", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Exec("drop table if exists " + Schema + ".docs");
    Exec("create table " + Schema + ".docs (name text, data " + c.type + ", mime text)");
    // For updates, each expected name first gets a row with mime 'old', so every file matches
    // exactly one row.
    if (c.importType == 1)
      for (const auto& [name, type] : expected)
        Exec("insert into " + Schema + ".docs (name, mime) values ($1, 'old')", {name});
    Session.Table = "docs";
    Session.ImportType = c.importType;
    Session.BatchCommit = c.batch;
    // 1 for large-object columns, 0 for bytea.
    Session.LargeObject = QLatin1String(c.type) == QLatin1String("oid") ? 1 : 0;
    Session.ContentTypeField = "mime";
    Run();
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    QStringList want;
    for (const auto& [name, type] : expected)
      want << name + "|" + type;
    EXPECT_EQ(Rows("select name, mime from " + Schema + ".docs order by name"), want);
    // Frees the large objects this case made.
    if (QLatin1String(c.type) == QLatin1String("oid"))
      Exec("select lo_unlink(data) from " + Schema + ".docs");
  }
  // A column that is not there ends the run before the first file.
  Session.ContentTypeField = "no_such_column";
  Session.ImportType = 0;
  // Run throws for the missing column before the first file.
  EXPECT_THROW(Run(), std::exception);
  Session.ContentTypeField.clear();
  Session.BatchCommit = false;
  Session.LargeObject = TTaskSession::LargeObjectDetect;
}
