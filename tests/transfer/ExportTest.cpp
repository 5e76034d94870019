/*
 * Runs TLobExporter end to end against a real PostgreSQL schema through the ExportTest fixture.
 * Each test creates and fills tables, sets Session fields through Use or directly, calls Run, and
 * compares the files under the output folder, byte for byte, with an expected map. It also checks
 * Status counters, log lines and the connection's transaction state. Hooks passed to Run set
 * Status callbacks (OnStart, OnProgress, OnError, OnMessage, OnFinish) before Execute, to watch or
 * steer the run: stopping it, killing the backend, or changing files mid-run. Process-wide
 * settings changed for a test, such as the file-size limit and the SIGXFSZ handler, are put back
 * right after the run.
 */
#include <QRegularExpression>
#include <QThread>
#include <functional>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "ExportFixture.h"
#include "UConvertStatus.h"
#include "UException.h"

namespace {

// The regular files under the folder (no links, FIFOs or devices, which
// reading could block on or lead elsewhere).
std::map<QString, QByteArray> RegularFilesUnder(const QString& folder) {
  // Keys are paths relative to the folder ("sub/3.bin"), so maps compare equal whatever the
  // absolute location.
  std::map<QString, QByteArray> files;
  // Hidden is needed for dot-named temporary files and System for FIFOs to be listed at all. Which
  // ones are read is decided by the lstat check below.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    struct stat st;
    // lstat judges a link itself rather than its target, and anything that is not a regular file
    // is skipped before the open, so a FIFO is never opened.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
      continue;
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    files[QDir(folder).relativeFilePath(path)] = f.readAll();
  }
  return files;
}

// Group 1 is the record count. Group 2 is whatever follows the elapsed time, empty for a run with
// no failed or skipped rows, or for example ".  1 rows can not convert.".
const QRegularExpression Summary(R"(^(\d+) records    Elapsed: \d\d:\d\d:\d\d\.\d{3}(.*)$)");

} // namespace

// Names and extensions come from columns and are reduced to safe file names. "/", "\\", ":" and
// "?" in a name become "_", while CR and LF are dropped. "/" in an extension becomes ".", and a
// name that would be empty, "." or ".." becomes "_". Rows 11 and 12 both give dup.bin, and rows 13
// and 14 both give a_b.x, so 15 rows leave 13 files and Replaced is 2.
TEST_F(ExportTest, NamesAndExtensionsFromColumnsKeepEveryByte) {
  Exec("create table " + Schema + ".docs (id int, name text, ext text, data bytea)");
  struct {
    QVariant name, ext, data;
    QString file;
  } rows[] = {
      {"report", ".PDF", Bytes(300000, 1), "report.PDF"},
      {"pic", "image/png", Bytes(5000, 2), "pic.image.png"},
      {"a/b:c?.txt", "pdf", Bytes(10, 3), "a_b_c_.txt.pdf"},
      {"two\r\nlines\n", "txt", Bytes(1, 4), "twolines.txt"},
      // A name part that would be empty, "." or ".." never hides a file
      // or names a folder.
      {QVariant(), "dat", Bytes(7, 5), "_.dat"},
      {"empty", "bin", QVariant(), "empty.bin"},
      {"zero", "bin", QByteArray(""), "zero.bin"},
      {"say \"hi\"", QVariant(), Bytes(3, 6), "say hi"},
      {"back\\slash", "x\\y/z", Bytes(4, 7), "back_slash.xy.z"},
      {"..", QVariant(), Bytes(5, 8), "_"},
      {"dup", "bin", Bytes(100, 9), "dup.bin"},
      {"dup", "bin", Bytes(100, 10), "dup.bin"},
      {"a/b", "x", Bytes(10, 11), "a_b.x"},
      {"a\\b", "x", Bytes(10, 12), "a_b.x"},
      {"..", "bin", Bytes(6, 13), "_.bin"},
  };
  // Filled in row order, so a later row with the same file name overwrites the earlier entry,
  // matching the last-row-wins rule the exporter keeps.
  std::map<QString, QByteArray> expected;
  int id = 0;
  for (auto& r : rows) {
    // ids run 1 to 15 in insert order, matching the serial numbers the log gives for the rows that
    // replaced a file.
    Exec("insert into " + Schema + ".docs values ($1, $2, $3, $4)", {++id, r.name, r.ext, r.data});
    expected[r.file] = r.data.toByteArray(); // the later of two rows wins
  }
  // A file from an earlier run is overwritten without a note.
  QFile old(Out + "/pic.image.png");
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("older content than the value");
  old.close();
  QThread::msleep(50);

  // The name comes from column name and the extension from column ext. The fixed extension is
  // empty, since ExtType is 0 when a field is given.
  Use("docs", "name", "", "ext");
  // Changed by someone else while the run goes on, that file is still not
  // one this run wrote.
  Run([&](TLobExporter& e) {
    // OnStart fires before any row is written. The file changes after the run began but before row
    // 2 writes it, and it still ends holding row 2's value with no replace note.
    e.Status()->OnStart = [&] {
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Append));
      old.write(" and more");
      old.close();
    };
  });

  // Compares every file under Out, so an extra file, such as a leftover temporary, fails the test
  // as well.
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_EQ(Status().Total, 15);
  EXPECT_EQ(Status().Converted, 15);
  EXPECT_EQ(Status().Errors, 0);
  EXPECT_EQ(Status().Replaced, 2) << "a run that replaced its own files is not a clean run";
  const QStringList log = LogLines(Log);
  // Expected are two replace notes in row order, then the count of files written more than once,
  // then the summary line.
  ASSERT_EQ(log.size(), 4) << qPrintable(log.join('\n'));
  EXPECT_EQ(log[0], "Serial: 12. The file " + Out +
                        "/dup.bin was written before in this run; this row's value replaces it.");
  EXPECT_EQ(log[1], "Serial: 14. The file " + Out +
                        "/a_b.x was written before in this run; this row's value replaces it.");
  EXPECT_EQ(log[2],
            "2 files were written by more than one row; each holds the value of its last row.");
  auto m = Summary.match(log[3]);
  ASSERT_TRUE(m.hasMatch()) << qPrintable(log[3]);
  EXPECT_EQ(m.captured(1), "15");
  // An empty tail means no "rows can not convert" note. Replacements alone do not produce one.
  EXPECT_EQ(m.captured(2), "") << "no failed rows";
}

// Plain ASCII names go to the file system as the row holds them; every
// other name takes the way through text, and both give the same files.
TEST_F(ExportTest, NamesOfEveryKindWithAFixedExtension) {
  // Name columns of several SQL types go through the same naming. char(6) keeps its padding ("pad
  // "), bool is written "True", and bytea is taken as UTF-8 text ("été"). Tab and DEL survive, "?"
  // becomes "_", and "." or "" becomes "_". The fixed extension ".b/n" always ends as ".b.n".
  const struct {
    const char* type;
    QVariant name;
    QString file;
  } cases[] = {
      {"text", "plain-Name_1 2~", "plain-Name_1 2~.b.n"},
      {"text", "café", "café.b.n"},
      {"text", "tab\there", "tab\there.b.n"},
      {"text", "del\x7f", "del\x7f.b.n"},
      {"text", ".", "_.b.n"},
      {"text", "", "_.b.n"},
      {"text", "a?b", "a_b.b.n"},
      {"varchar(20)", "trail ", "trail .b.n"},
      {"char(6)", "pad", "pad   .b.n"},
      {"int", 42, "42.b.n"},
      {"bool", true, "True.b.n"},
      {"bytea", QByteArray("raw"), "raw.b.n"},
      {"bytea", QByteArray("\xc3\xa9t\xc3\xa9"), "été.b.n"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    // A new table per case (t1, t2, and so on) with one row, and the output folder is emptied each
    // time, so exactly one file is expected.
    const QString table = "t" + QString::number(++n);
    Exec("create table " + Schema + "." + table + " (name " + c.type + ", data bytea)");
    // Bytes(20, n) differs per case, so a file left from another case could not match.
    Exec("insert into " + Schema + "." + table + " values ($1, $2)", {c.name, Bytes(20, n)});
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    Use(table, "name", ".b/n");
    Run();
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    EXPECT_EQ(FilesUnder(Out), (std::map<QString, QByteArray>{{c.file, Bytes(20, n)}}));
  }
}

// Serial names go into a folder per SubCount rows, named by the first and last serial it can hold.
// The first is (i - 1) / 100 * 100 + 1, so row 250 lands in 201-300/250.bin. The nested unload
// folder does not exist beforehand and must be created.
TEST_F(ExportTest, SerialNamesGoToOneSubFolderPerHundredRows) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  std::map<QString, QByteArray> expected;
  for (int i = 1; i <= 250; ++i) {
    QByteArray v = Bytes(16 + i, i);
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, v});
    // Integer division keeps the hundreds: i = 100 gives 1 and i = 101 gives 101.
    const int lower = (i - 1) / 100 * 100 + 1;
    expected[QString("%1-%2/%3.bin").arg(lower).arg(lower + 99).arg(i)] = v;
  }
  Use("t", "", ".bin");
  // Type 1 splits by row count. Type 2, used later, takes the folder from a column.
  Session.SubFolderCreateType = 1;
  Session.SubCount = 100;
  Session.UnloadFolder = Out + "/not/yet/there";
  Run();
  EXPECT_EQ(FilesUnder(Out + "/not/yet/there"), expected);
  EXPECT_EQ(Status().Converted, 250);
  // Serials past the 32-bit range still work: serial 3000000001 with 1000 per folder gives the
  // folder 3000000001-3000001000.
  EXPECT_EQ(TLobExporter::CountFolderName(3000000001, 1000), "3000000001-3000001000");
}

// Folder values are split at "\\" into nested folders. Inside a part, "/" becomes "_", and a part
// of "." or ".." becomes "_". A leading "/" becomes "_abs" and "../../../tmp" becomes one folder,
// so no value reaches above or beside out. A NULL folder writes to out itself.
TEST_F(ExportTest, SubFoldersByFieldStayInsideTheUnloadFolder) {
  Exec("create table " + Schema + ".t (id int, folder text, data bytea)");
  struct {
    QVariant folder;
    QString file;
  } rows[] = {{QVariant(), "1.bin"},  {"x/y", "x_y/2.bin"},
              {"..", "_/3.bin"},      {"a\\b", "a/b/4.bin"},
              {".", "_/5.bin"},       {"\\..\\up", "_/up/6.bin"},
              {"/abs", "_abs/7.bin"}, {"../../../tmp", ".._.._.._tmp/8.bin"}};
  std::map<QString, QByteArray> expected;
  int id = 0;
  for (auto& r : rows) {
    QByteArray v = Bytes(9, ++id);
    Exec("insert into " + Schema + ".t values ($1, $2, $3)", {id, r.folder, v});
    // Keys start with "out/" because the comparison lists base, one level above the unload folder,
    // and so would show anything written outside it.
    expected["out/" + r.file] = v;
  }
  Use("t", "", "bin");
  Session.SubFolderCreateType = 2;
  Session.SubField = "folder";
  const QString base = TTestEnv::Home() + "/exp";
  Session.UnloadFolder = base + "/out";
  Run();
  EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  EXPECT_EQ(FilesUnder(base), expected) << "nothing lands outside the unload folder";

  // Links among the sub-folders, put there by anyone, are not followed.
  const QString elsewhere = base + "/elsewhere";
  QDir().mkpath(elsewhere);
  QDir().mkpath(base + "/out/deep");
  // Both links point to the same outside folder. One sits directly under out and one sits a level
  // deeper, under a real folder.
  ASSERT_TRUE(QFile::link(elsewhere, base + "/out/linked"));
  ASSERT_TRUE(QFile::link(elsewhere, base + "/out/deep/inner"));
  // Truncating restarts the rows, so the error lines below refer to serials 1 and 2 of the second
  // run.
  Exec("truncate " + Schema + ".t");
  // In the SQL text 'deep\\inner' reaches the table as deep\inner, which the exporter splits into
  // deep/inner, the nested link.
  Exec("insert into " + Schema + ".t values (1, 'linked', 'x'), (2, 'deep\\inner', 'y'), " +
       "(3, 'deep', 'z')");
  QStringList errors;
  // Each row error arrives through OnError with LastError set to the serial, CRLF, the reason and
  // the stage.
  Run([&](TLobExporter& e) { e.Status()->OnError = [&] { errors << e.Status()->LastError; }; });
  EXPECT_EQ(errors, (QStringList{"Serial: 1\r\n\"" + base +
                                     "/out/linked\" is a link; files are not written through it. "
                                     "On Save LOB to file.",
                                 "Serial: 2\r\n\"" + base +
                                     "/out/deep/inner\" is a link; files are not written through "
                                     "it. On Save LOB to file."}));
  // Nothing reached the link target, and row 3 went to the real folder deep.
  EXPECT_TRUE(FilesUnder(elsewhere).empty());
  EXPECT_EQ(FilesUnder(base + "/out/deep"), (std::map<QString, QByteArray>{{"3.bin", "z"}}));
}

// BuildExportSelect quotes the schema, the table and each column. It lists the LOB, name,
// extension and sub-folder fields in that order, appends Where after "where", and drops a final
// ";". The loop then shows how Where text is joined: a leading "where" keyword is not doubled, a
// bare LIMIT needs no where, and words such as limited or whereabouts stay conditions. Total at
// OnStart is -1 when the statement cannot be counted.
TEST_F(ExportTest, StatementsFromWhereAndQuery) {
  // The statement text itself, for the table-based form.
  Session.Schema = "public";
  Use("files", "id", "", "", "doc");
  Session.Where = "id < 100";
  TLobExporter exporter(Factory.get());
  exporter.SetSession(&Session);
  EXPECT_EQ(exporter.BuildExportSelect(),
            R"(select "doc","id" from "public"."files" where id < 100)");
  // Each extra field is added as its own quoted column after the name.
  Session.ExtType = 0;
  Session.ExtField = "kind";
  Session.SubFolderCreateType = 2;
  Session.SubField = "dir";
  Session.Where = "x=1;";
  EXPECT_EQ(exporter.BuildExportSelect(),
            R"(select "doc","id","kind","dir" from "public"."files" where x=1)");
  // A query left in the task counts only when the task says to export one.
  Session.Query = "select doc, id from elsewhere";
  EXPECT_EQ(exporter.BuildExportSelect(),
            R"(select "doc","id","kind","dir" from "public"."files" where x=1)");
  // FromType 1 uses Query word for word, with no quoting and no Where.
  Session.FromType = 1;
  EXPECT_EQ(exporter.BuildExportSelect(), "select doc, id from elsewhere");
  Session.FromType = 0;

  // limited is true only for ids 1 and 2, and whereabouts is 'home' only for id 3, which the
  // keyword cases below rely on.
  Exec("create table " + Schema + ".t (id int, data bytea, limited boolean, whereabouts text)");
  for (int i = 1; i <= 10; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2, $3, $4)",
         {i, Bytes(i, i), i <= 2, i == 3 ? QVariant("home") : QVariant()});
  const QString t = Schema + ".t";
  struct {
    QString where, query;
    QList<int> ids;
    int totalAtStart;
  } cases[] = {
      {"", "", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10},
      {"id <= 3", "", {1, 2, 3}, 3},
      {"where id > 8", "", {9, 10}, 2},
      {"  LIMIT 2", "", {1, 2}, 2},
      {"id = 5;", "", {5}, 1},
      {"WHERE id in (1,\r\n 2)", "", {1, 2}, 2},
      // The keywords count only as words of their own.
      {"limited", "", {1, 2}, 2},
      {"whereabouts = 'home'", "", {3}, 1},
      {"where\tid = 4", "", {4}, 1},
      {"id = 1", "select data, id from " + t + " where id between 4 and 6;", {4, 5, 6}, 3},
      // A semicolon before a final blank stays.
      {"", "select data, id from " + t + " where id < 3; ", {1, 2}, 2},
      // Rows that cannot be counted (a data-modifying WITH cannot be a
      // subquery) are exported all the same.
      {"",
       "with u as (update " + t + " set id = id where id > 8 returning data, id) select * from u",
       {9, 10},
       -1},
  };
  // Back to the test schema: the statement checks above used "public" without running anything.
  Session.Schema = Schema;
  Use("t", "id", "bin");
  // Switches off the field sub-folders set for the statement checks above, so files land straight
  // in Out.
  Session.SubFolderCreateType = 0;
  for (auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.where + " | " + c.query));
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    Session.Where = c.where;
    Session.Query = c.query;
    // Query is used only with FromType 1, so an empty query selects the table form.
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    int totalAtStart = 0;
    // Total is read at OnStart, the only point where it is the up-front count. A data-modifying
    // WITH leaves it at -1.
    Run([&](TLobExporter& e) { e.Status()->OnStart = [&] { totalAtStart = e.Status()->Total; }; });
    std::map<QString, QByteArray> expected;
    for (int id : c.ids)
      expected[QString("%1.bin").arg(id)] = Bytes(id, id);
    EXPECT_EQ(FilesUnder(Out), expected);
    EXPECT_EQ(totalAtStart, c.totalAtStart);
    // Converted counts rows written even when no count was possible.
    EXPECT_EQ(Status().Converted, c.ids.size());
  }
}

// A text column is written as its UTF-8 bytes, CRLF and all, and a NULL value gives an empty file.
TEST_F(ExportTest, TextValuesAreWrittenAsStored) {
  Exec("create table " + Schema + ".notes (name text, body text)");
  const QString text = QString::fromUtf8("Grüße, 東京\r\n<a/>\n");
  Exec("insert into " + Schema + ".notes values ('n1', $1), ('n2', null)", {text});
  Use("notes", "name", "txt", "", "body");
  Run();
  std::map<QString, QByteArray> expected{{"n1.txt", text.toUtf8()}, {"n2.txt", QByteArray()}};
  EXPECT_EQ(FilesUnder(Out), expected);
}

// Errors found before or during the opening of the statement throw out of Run. There are server
// errors (an unknown column or relation, bad syntax) and the exporter's own checks: a field
// missing from the query's result, a non-LOB field, SubCount 0, a blank folder or query. In each
// case OnFinish is not called, no file is written, and the connection ends up idle and usable.
TEST_F(ExportTest, RunFailuresEndTheRunWithTheReason) {
  Exec("create table " + Schema + ".t (id int, name varchar(10), data bytea)");
  Exec("insert into " + Schema + ".t values (1, 'a', '\\x01')");
  const QString query = "select data, name from " + Schema + ".t";
  struct {
    QString table, query, lobField, nameField, where;
    int subType, subCount;
    QString message;
  } cases[] = {
      {"t", "", "data", "nope", "", 0, 0, "column \"nope\" does not exist"},
      {"", query, "data", "nope", "", 0, 0, "Field 'nope' not found"},
      {"", query, "name", "name", "", 0, 0, "Field 'name' is not a LOB field"},
      {"t", "", "data", "id", "id = = 1", 0, 0, "syntax error at or near \"=\""},
      {"gone", "", "data", "id", "", 0, 0, "relation \"" + Schema + ".gone\" does not exist"},
      {"t", "", "data", "id", "", 1, 0, "The number of rows per sub-folder must be at least 1."},
      {"t", "", "data", "id", "", 0, 0, "No folder to export to is set."},
      {"t", " ", "data", "id", "", 0, 0, "No query to export from is set."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.message));
    Use(c.table, c.nameField, "", "", c.lobField);
    Session.Query = c.query;
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    Session.Where = c.where;
    Session.SubFolderCreateType = c.subType;
    Session.SubCount = c.subCount;
    // Only the no-folder case gets a blank folder. The others need a real one to reach their own
    // error.
    Session.UnloadFolder = c.message.startsWith("No folder") ? "  " : Out;
    bool finished = false;
    try {
      Run([&](TLobExporter& e) { e.Status()->OnFinish = [&] { finished = true; }; });
      ADD_FAILURE() << "the run did not fail";
    } catch (const Exception& e) {
      EXPECT_TRUE(e.Message().contains(c.message)) << qPrintable(e.Message());
    }
    EXPECT_FALSE(finished) << "no summary for a failed run";
    EXPECT_TRUE(FilesUnder(Out).empty());
    // A trivial query that must succeed shows no statement is still pending on the connection.
    EXPECT_EQ(Connection()->SelectValue("select 7").toInt(), 7) << "the connection is free again";
    EXPECT_TRUE(Idle()) << "the run's transaction was ended";
  }
}

// 1 / (id - 3) fails on the server at row 3. Rows 1 and 2 are already written and stay, while the
// run throws the server's message unchanged and does not finish.
TEST_F(ExportTest, AStatementFailingAfterSomeRowsFailsTheRun) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int i = 1; i <= 5; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(10, i)});
  Use("t", "id", "bin");
  Session.Query = "select data, id, 1 / (id - 3) as x from " + Schema + ".t";
  Session.FromType = 1;
  bool finished = false;
  try {
    Run([&](TLobExporter& e) { e.Status()->OnFinish = [&] { finished = true; }; });
    ADD_FAILURE() << "the run did not fail";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "division by zero");
  }
  EXPECT_FALSE(finished) << "not reported as a finished run";
  std::map<QString, QByteArray> expected{{"1.bin", Bytes(10, 1)}, {"2.bin", Bytes(10, 2)}};
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_EQ(Connection()->SelectValue("select 7").toInt(), 7) << "the connection is free again";
  EXPECT_TRUE(Idle()) << "the run's transaction was ended";
}

// Stop called from OnProgress once four rows are written ends the run normally: OnFinish fires,
// Total stays 10 and only four files exist. Each value is 70000 bytes. The final count shows the
// table is unchanged by the stopped run.
TEST_F(ExportTest, StopAfterFourRowsKeepsTheirFilesAndFreesTheConnection) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int i = 1; i <= 10; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(70000, i)});
  Use("t", "id", "bin");
  bool finished = false;
  Run([&](TLobExporter& e) {
    e.Status()->OnProgress = [&] {
      // Converted is read inside the callback, so Stop takes effect before the fifth file is
      // written.
      if (e.Status()->Converted == 4)
        e.Stop();
    };
    e.Status()->OnFinish = [&] { finished = true; };
  });
  std::map<QString, QByteArray> expected;
  for (int i = 1; i <= 4; ++i)
    expected[QString("%1.bin").arg(i)] = Bytes(70000, i);
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_TRUE(finished);
  EXPECT_EQ(Status().Converted, 4);
  EXPECT_EQ(Status().Total, 10) << "a stopped run keeps its total";
  EXPECT_TRUE(Idle()) << "the run's transaction was ended";
  EXPECT_EQ(Connection()->SelectValue("select count(*) from " + Schema + ".t").toInt(), 10);
}

// An empty table gives one summary line with "0 records" and no failure tail. A 300-character name
// then fails only its own row. The log then shows the serial line, the reason ending in the stage
// name, and a summary ending in the failed-row count, while the other rows are written and Total
// keeps 3.
TEST_F(ExportTest, EmptyTableAndFailedRows) {
  Exec("create table " + Schema + ".t (name text, data bytea)");
  Use("t", "name", "bin");
  Run();
  EXPECT_TRUE(FilesUnder(Out).empty());
  QStringList log = LogLines(Log);
  ASSERT_EQ(log.size(), 1);
  auto m = Summary.match(log[0]);
  ASSERT_TRUE(m.hasMatch()) << qPrintable(log[0]);
  EXPECT_EQ(m.captured(1), "0");
  EXPECT_EQ(m.captured(2), "");

  // A name too long for the file system fails its row only.
  Exec("insert into " + Schema + ".t values ('a', '\\x01'), ($1, '\\x02'), ('c', '\\x03')",
       {QString(300, 'n')});
  // The log is removed so that only the second run's lines are counted.
  QFile::remove(Log);
  Run();
  std::map<QString, QByteArray> expected{{"a.bin", "\x01"}, {"c.bin", "\x03"}};
  EXPECT_EQ(FilesUnder(Out), expected);
  EXPECT_EQ(Status().Errors, 1);
  EXPECT_EQ(Status().Converted, 2);
  EXPECT_EQ(Status().Total, 3) << "a run with failures keeps its total";
  log = LogLines(Log);
  ASSERT_EQ(log.size(), 3) << qPrintable(log.join('\n'));
  EXPECT_EQ(log[0], "Serial: 2");
  EXPECT_TRUE(log[1].endsWith(". On Save LOB to file.")) << qPrintable(log[1]);
  EXPECT_TRUE(log[2].endsWith(".  1 rows can not convert.")) << qPrintable(log[2]);
}

// The count and the rows come from one snapshot: rows another session inserts while the slow count
// runs are neither counted nor written. The condition sleeps 50 ms per row, and the rows are read
// newest first, so any row seen after the count would show up as an extra file.
TEST_F(ExportTest, CountAndRowsComeFromOneSnapshot) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int i = 1; i <= 10; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(20, i)});
  // Each row takes a while to pass the condition, so the count is still
  // running when another session adds rows.
  Exec("create function " + Schema +
       ".slow() returns boolean language plpgsql as "
       "$$ begin perform pg_sleep(0.05); return true; end $$");
  // A second connection, so the inserts commit outside the run's transaction.
  std::unique_ptr<TPgConnection> other = Connection()->OpenSibling();
  const int pid = Connection()->SelectValue("select pg_backend_pid()").toInt();
  std::thread inserter([&] {
    const QString counting = "select count(*) from pg_stat_activity where pid = $1 and "
                             "query like 'select count(*) from%' and state = 'active'";
    // Waits at most 500 × 5 ms for the run's count statement to be active on the run's backend,
    // then inserts rows 11 to 15.
    for (int i = 0; i < 500 && other->SelectValue(counting, {pid}).toInt() == 0; ++i)
      QThread::msleep(5);
    for (int i = 11; i <= 15; ++i)
      other->ExecSQL("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(20, i)});
  });
  Use("t", "id", "bin");
  // Read newest first, so rows added after the count would push original
  // rows past it.
  Session.Where = Schema + ".slow() order by id desc";
  qint64 totalAtStart = 0;
  Run([&](TLobExporter& e) { e.Status()->OnStart = [&] { totalAtStart = e.Status()->Total; }; });
  // Joined before checking, so all five inserts have committed.
  inserter.join();
  const auto files = FilesUnder(Out);
  EXPECT_EQ(qint64(files.size()), totalAtStart) << "the rows counted are the rows written";
  EXPECT_EQ(Status().Converted, totalAtStart);
  for (int i = 1; i <= 10; ++i)
    EXPECT_EQ(files.count(QString("%1.bin").arg(i)), 1u) << "row " << i << " was written";
  EXPECT_TRUE(Idle());

  // A user's statement that changes data keeps working, and every row it
  // returns is written even when there are more than were counted.
  Exec("create table " + Schema + ".flag (done boolean)");
  // grow() inserts rows 16 to 20 the first time it runs, guarded by the flag table. The count
  // therefore sees 15 rows, while the statement itself returns 20.
  Exec("create function " + Schema +
       ".grow() returns boolean language plpgsql as $$ begin "
       "if not exists (select from " +
       Schema + ".flag) then insert into " + Schema + ".flag values (true); insert into " + Schema +
       ".t select g, 'x' from generate_series(16, 20) g; end if; return true; end $$");
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  Session.Where.clear();
  Session.Query = "select data, id from " + Schema + ".t where " + Schema + ".grow()";
  Session.FromType = 1;
  Run([&](TLobExporter& e) { e.Status()->OnStart = [&] { totalAtStart = e.Status()->Total; }; });
  EXPECT_EQ(totalAtStart, 15) << "counted before the statement added rows";
  EXPECT_EQ(FilesUnder(Out).size(), 20u) << "every row the statement returned";
  EXPECT_EQ(Status().Converted, 20);
  EXPECT_TRUE(Idle());
  EXPECT_EQ(Connection()->SelectValue("select count(*) from " + Schema + ".t").toInt(), 20)
      << "the statement's changes were committed";

  // Inside a transaction of the user's, the run neither ends it nor spoils
  // it with a statement that cannot be counted.
  Exec("begin");
  QDir(Out).removeRecursively();
  QDir().mkpath(Out);
  Session.Query = "with u as (update " + Schema +
                  ".t set id = id where id > 18 returning data, id) select * from u";
  Run();
  EXPECT_EQ(FilesUnder(Out).size(), 2u);
  EXPECT_EQ(PQtransactionStatus(Connection()->Handle()), PQTRANS_INTRANS);
  Exec("rollback");
}

// A value whose write fails leaves the earlier good file under its name untouched. No partial or
// temporary file remains either. Temporary files of killed runs are removed only when they are
// regular, follow the naming pattern, belong to a process that is gone, and lie in a folder this
// run writes. The copy under other/, the one of a running process, the one with a different name
// and the FIFO all stay.
TEST_F(ExportTest, AValueThatCannotBeWrittenLeavesNoFileUnderItsName) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  const QByteArray small1 = Bytes(100000, 1), big = Bytes(3 << 20, 2), small3 = Bytes(100000, 3);
  Exec("insert into " + Schema + ".t values (1, $1), (2, $2), (3, $3)", {small1, big, small3});
  // A good file of an earlier run under the name of the value that fails.
  const QByteArray good = "good content of an earlier run";
  QFile earlier(Out + "/2.bin");
  ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
  earlier.write(good);
  earlier.close();
  // Leftovers of killed runs: only regular files with our names, of
  // processes that are gone, in folders the run writes, are removed.
  // (Process ids never go past 2^22, so 99999999 is no running process.)
  const QString dead = ".sorvanto\\99999999-0123456789abcdef.part";
  // getppid names the parent process, which is running while the test runs, so this file must be
  // kept.
  const QString running = QString(".sorvanto\\%1-0123456789abcdef.part").arg(getppid());
  const QString deadFifo = ".sorvanto\\99999998-0123456789abcdef.part";
  for (const QString& name : {dead, running, QString(".sorvanto-1-x.part"), "other/" + dead}) {
    QDir().mkpath(QFileInfo(Out + "/" + name).path());
    QFile f(Out + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("partial");
  }
  // A FIFO under a dead process's name. It must survive because only regular files are removed.
  ASSERT_EQ(mkfifo(QFile::encodeName(Out + "/" + deadFifo).constData(), 0600), 0);

  Use("t", "id", "bin");
  // The file size limit stands in for a full disk: the second value's write
  // fails part way.
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, going past the limit makes the write fail with "File too large" instead
  // of ending the test process.
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old;
  // 1 MiB: the 100000-byte values fit, and the 3 MiB value fails part way.
  limit.rlim_cur = 1 << 20;
  setrlimit(RLIMIT_FSIZE, &limit);
  Run();
  // Restored at once, so the checks below and later tests run without the limit.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  std::map<QString, QByteArray> expected{{"1.bin", small1},
                                         {"2.bin", good},
                                         {"3.bin", small3},
                                         {running, "partial"},
                                         {".sorvanto-1-x.part", "partial"},
                                         {"other/" + dead, "partial"}};
  // The listing skips the FIFO, which is checked separately below.
  EXPECT_EQ(RegularFilesUnder(Out), expected) << "no partial file, no temporary file left";
  EXPECT_EQ(Status().Errors, 1);
  EXPECT_TRUE(Status().LastError.contains("File too large. On Save LOB to file."))
      << qPrintable(Status().LastError);
  QFileInfo fifo(Out + "/" + deadFifo);
  EXPECT_TRUE(fifo.exists() && !fifo.isFile()) << "only regular files are removed";
}

// Small values are written behind while the next rows come: what fails
// there is counted and told under its own row, in the order of the rows,
// among values written at once (a large one) and files written twice.
TEST_F(ExportTest, FilesWrittenBehindAreCountedAndToldUnderTheirRows) {
  Exec("create table " + Schema + ".t (id int, name text, data bytea)");
  std::map<QString, QByteArray> expected;
  for (int id = 1; id <= 300; ++id) {
    const QString name = QString("f%1").arg(id % 280);
    // Id 120 carries 100000 bytes, the large value in the mix. Every other row carries 1000 bytes.
    const QByteArray value = Bytes(id == 120 ? 100000 : 1000, id);
    Exec("insert into " + Schema + ".t values ($1, $2, $3)", {id, name, value});
    // Folders under five of the names stop their files.
    if (id % 50 == 0 && id < 280)
      ASSERT_TRUE(QDir().mkpath(Out + "/" + name + ".bin"));
    else
      expected[name + ".bin"] = value;
  }
  Use("t", "name", "bin");
  QStringList errors, messages;
  Run([&](TLobExporter& e) {
    // Keeps only the first line of each error, "Serial: N".
    e.Status()->OnError = [&] { errors << e.Status()->LastError.section("\r\n", 0, 0); };
    // Keeps the text before the first ".", the serial part of each replace note.
    e.Status()->OnMessage = [&] { messages << e.Status()->Message.section('.', 0, 0); };
  });
  EXPECT_EQ(errors, QStringList({"Serial: 50", "Serial: 100", "Serial: 150", "Serial: 200",
                                 "Serial: 250"}));
  QStringList rewrites;
  for (int id = 281; id <= 300; ++id)
    rewrites << QString("Serial: %1").arg(id);
  // The first 20 messages are the replace notes, in row order.
  EXPECT_EQ(messages.mid(0, 20), rewrites);
  EXPECT_EQ(Status().Errors, 5);
  EXPECT_EQ(Status().Converted, 295);
  EXPECT_EQ(Status().Replaced, 20);
  const std::map<QString, QByteArray> files = RegularFilesUnder(Out);
  EXPECT_EQ(files.size(), 275u);
  EXPECT_TRUE(files == expected) << "every file holds the value of its last row";
}

// A FIFO, a folder and a link in place of 2.bin, 3.bin and 4.bin each fail their row with the same
// message, and each is left in place. The link's outside target still holds "keep".
TEST_F(ExportTest, OnlyRegularFilesAreReplaced) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int i = 1; i <= 5; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(1000, i)});
  const QString outside = TTestEnv::Home() + "/outside.txt";
  QFile o(outside);
  ASSERT_TRUE(o.open(QIODevice::WriteOnly));
  o.write("keep");
  o.close();
  ASSERT_EQ(mkfifo(QFile::encodeName(Out + "/2.bin").constData(), 0600), 0);
  ASSERT_TRUE(QDir().mkpath(Out + "/3.bin"));
  ASSERT_TRUE(QFile::link(outside, Out + "/4.bin"));
  Use("t", "id", "bin");
  QStringList errors;
  Run([&](TLobExporter& e) { e.Status()->OnError = [&] { errors << e.Status()->LastError; }; });
  ASSERT_EQ(errors.size(), 3) << qPrintable(errors.join('\n'));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(errors[i], QString("Serial: %1\r\n\"%2/%1.bin\" exists and is not a regular file; it "
                                 "is left as it is.. On Save LOB to file.")
                             .arg(i + 2)
                             .arg(Out));
  std::map<QString, QByteArray> expected{{"1.bin", Bytes(1000, 1)}, {"5.bin", Bytes(1000, 5)}};
  EXPECT_EQ(RegularFilesUnder(Out), expected);
  EXPECT_FALSE(QFileInfo(Out + "/2.bin").isFile()) << "the FIFO is still there";
  EXPECT_TRUE(QFileInfo(Out + "/4.bin").isSymLink());
  ASSERT_TRUE(o.open(QIODevice::ReadOnly));
  EXPECT_EQ(o.readAll(), "keep") << "nothing was written through the link";
}

// A NUL in a bytea name or folder becomes "_", like other unfit characters: "a\\0b" gives a_b and
// "s\\0" gives folder s_. In the extension it is dropped, as a backslash is, so "b\\0in" gives
// "bin". "a_" and "a_b" are different names, so Replaced stays 0.
TEST_F(ExportTest, NulInNamesAndFoldersIsReplacedLikeOtherUnfitCharacters) {
  Exec("create table " + Schema + ".t (id int, name bytea, ext bytea, folder bytea, data bytea)");
  struct {
    QByteArray name, ext, folder;
    QString file;
  } rows[] = {
      {QByteArray("a\0b", 3), "bin", QByteArray(), "a_b.bin"},
      {QByteArray("a\0", 2), "bin", QByteArray(), "a_.bin"},
      {"c", QByteArray("b\0in", 4), QByteArray(), "c.bin"},
      {"d", "bin", QByteArray("s\0", 2), "s_/d.bin"},
  };
  std::map<QString, QByteArray> expected;
  int id = 0;
  for (auto& r : rows) {
    ++id;
    Exec("insert into " + Schema + ".t values ($1, $2, $3, $4, $5)",
         {id, r.name, r.ext, r.folder.isNull() ? QVariant() : QVariant(r.folder), Bytes(10, id)});
    expected[r.file] = Bytes(10, id);
  }
  Use("t", "name", "", "ext");
  Session.SubFolderCreateType = 2;
  Session.SubField = "folder";
  Run();
  EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  EXPECT_EQ(RegularFilesUnder(Out), expected);
  EXPECT_EQ(Status().Replaced, 0);
}

// An unusable unload folder fails the whole run with one exception before any row, so OnError
// never fires. A plain file as the folder gives its own message. A folder below a plain file
// cannot be created and gives the system's "Not a directory".
TEST_F(ExportTest, AFolderThatCannotBeWrittenFailsTheRunOnce) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  Exec("insert into " + Schema + ".t values (1, '\\x01'), (2, '\\x02')");
  const QString file = TTestEnv::Home() + "/plain-file";
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  struct {
    QString folder, message;
  } cases[] = {
      {file, "\"" + file + "\", the folder to export to, is not a folder."},
      {file + "/sub",
       "Cannot create the folder \"" + file + "/sub\" to export to: Not a directory"},
  };
  Use("t", "id", "bin");
  for (auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.folder));
    Session.UnloadFolder = c.folder;
    int errors = 0;
    try {
      Run([&](TLobExporter& e) { e.Status()->OnError = [&] { ++errors; }; });
      ADD_FAILURE() << "the run did not fail";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
    // No per-row error may come on top of the single run failure.
    EXPECT_EQ(errors, 0) << "no error per row";
    EXPECT_TRUE(Idle());
  }
  // A missing folder is created.
  Session.UnloadFolder = Out + "/new/folder";
  Run();
  EXPECT_EQ(RegularFilesUnder(Out).size(), 2u);
}

// With SkipSameSize on, a row whose file already has the value's byte size is not written. Its
// file stays whatever it holds. Text is compared by UTF-8 size: 10 × i "ü" characters take 20 × i
// bytes. A NULL value matches an empty file. After changing 2.bin, removing 3.bin and editing
// 4.bin in place, rows 1, 4 and 5 are skipped, so Skipped is 3 and Converted is 5.
TEST_F(ExportTest, AResumedRunSkipsFilesThatHaveTheValuesSize) {
  Exec("create table " + Schema + ".b (id int, data bytea)");
  Exec("create table " + Schema + ".x (id int, data text)");
  std::map<QString, QByteArray> bytes, texts;
  for (int i = 1; i <= 5; ++i) {
    const QByteArray b = i == 5 ? QByteArray() : Bytes(1000 * i, i);
    // Text whose size in the file differs from its character count.
    const QString t = QString(i * 10, QChar(0x00FC));
    Exec("insert into " + Schema + ".b values ($1, $2)", {i, i == 5 ? QVariant() : QVariant(b)});
    Exec("insert into " + Schema + ".x values ($1, $2)", {i, t});
    bytes[QString("%1.bin").arg(i)] = b;
    texts[QString("%1.bin").arg(i)] = t.toUtf8();
  }
  const struct {
    QString name, table, query;
    // A reference to bytes or texts, which outlive this array.
    const std::map<QString, QByteArray>& expected;
  } cases[] = {
      {"bytea table", "b", "", bytes},
      {"text table", "x", "", texts},
      {"query", "", "select id, data from " + Schema + ".b where id > 0;", bytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.name));
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    Use(c.table, "id", "bin");
    Session.Query = c.query;
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    // First run writes everything, giving the baseline files.
    Session.SkipSameSize = false;
    Run();
    ASSERT_EQ(FilesUnder(Out), c.expected);
    // A file of another size and a missing file are written again; a file
    // of the value's size stays as it is, whatever it holds.
    QFile::resize(Out + "/2.bin", 7);
    QFile::remove(Out + "/3.bin");
    QFile same(Out + "/4.bin");
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    same.write("z");
    same.close();
    std::map<QString, QByteArray> kept = c.expected;
    // 4.bin keeps its size with a different first byte, so it must be skipped and keep the 'z'.
    kept["4.bin"][0] = 'z';
    Session.SkipSameSize = true;
    int valuesRead = 0;
    // OnSlice counts values read from the server, so for bytea rows only the two that are written
    // are fetched.
    Run([&](TLobExporter& e) { e.Slices.OnSlice = [&] { ++valuesRead; }; });
    EXPECT_EQ(FilesUnder(Out), kept);
    EXPECT_EQ(Status().Converted, 5);
    EXPECT_EQ(Status().Skipped, 3);
    EXPECT_EQ(Status().Errors, 0);
    if (c.name == "bytea table")
      EXPECT_EQ(valuesRead, 2) << "only the values of the files written are read";
    const QStringList log = LogLines(Log);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().endsWith(
        ".  3 rows were skipped: their files were there with the value's size."))
        << qPrintable(log.last());
    QFile::remove(Log);
    EXPECT_TRUE(Idle());
  }
}

// The connection lost once every row is written takes nothing from a run
// that only reads; a user's statement that may have changed data says that
// its changes are lost.
TEST_F(ExportTest, AConnectionLostAfterTheLastRowLeavesACompleteRun) {
  Exec("create table " + Schema + ".t (id int, data bytea)");
  for (int i = 1; i <= 3; ++i)
    Exec("insert into " + Schema + ".t values ($1, $2)", {i, Bytes(100, i)});
  Use("t", "id", "bin");
  const struct {
    QString query, failure;
  } cases[] = {
      {"", ""},
      {"select id, data from " + Schema + ".t",
       "Every row was handled, but the connection was lost before the transaction of the "
       "statement was committed: changes the statement made are not kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.query));
    QDir(Out).removeRecursively();
    Session.FromType = c.query.isEmpty() ? 0 : 1;
    Session.Query = c.query;
    std::unique_ptr<TPgConnection> other = Connection()->OpenSibling();
    // The run uses this connection, so this is the backend that gets terminated.
    const int pid = PQbackendPID(Connection()->Handle());
    bool killed = false;
    QString failure;
    try {
      Run([&](TLobExporter& e) {
        e.Status()->OnProgress = [&] {
          if (e.Status()->Converted == 3 && !killed) {
            killed = true;
            // The second argument makes pg_terminate_backend wait up to 5000 ms for the backend to
            // end.
            other->SelectValue("select pg_terminate_backend($1, 5000)", {pid});
          }
        };
      });
    } catch (const Exception& e) {
      failure = e.Message();
    }
    EXPECT_TRUE(killed);
    EXPECT_TRUE(c.failure.isEmpty() ? failure.isEmpty() : failure.startsWith(c.failure))
        << qPrintable(failure);
    EXPECT_EQ(FilesUnder(Out).size(), 3u);
    EXPECT_EQ(Status().Converted, 3);
    // Reopened after each case so the next one runs on a live connection.
    Connection()->Close();
    Connection()->Open();
  }
}
