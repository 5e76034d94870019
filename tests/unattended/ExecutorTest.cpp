/*
 * Tests running saved LOB transfer tasks against a test database. Export, import and verify
 * executors are given a session and an outputer, run with Execute, and report their result through
 * its return value and FailedRecords; their messages go to a log file and to the debug log. The
 * fixture builds on TransferDb, points the global SourceDBObjectFactory at the fixture's factory
 * for each test, and gives the executors a TLogConvertOutputer writing run.log under the test
 * home. Further tests cover how the session factory picks a task kind from a file extension, and
 * how the session manager and saver ask before saving and complete file names.
 */
#include "TScriptedMessageHandler.h"
#include "TransferDb.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "ULobExportSession.h"
#include "ULobExportSessionExecutor.h"
#include "ULobImportSession.h"
#include "ULobImportSessionExecutor.h"
#include "ULobObjectFactory.h"
#include "ULobVerifier.h"
#include "ULobVerifySessionExecutor.h"
#include "ULogConvertOutputer.h"
#include "USessionManager.h"
#include "USessionSaver.h"
#include "UStorage.h"
#include "UTarnwickSessionObjectFactory.h"

namespace {

// Adds a LOB object factory, a log-writing outputer and the log's path to the database fixture.
class ExecutorTest : public TransferDb {
protected:
  void SetUp() override {
    TransferDb::SetUp();
    // When the base set-up fails fatally, the rest of the set-up is skipped.
    if (HasFatalFailure())
      return;
    // The factory's exporter works on the application's connection.
    SourceDBObjectFactory = Factory.get();
    // Every run's outputer lines land in this file, which the tests read back with LogLines.
    Log = TTestEnv::Home() + "/run.log";
    Outputer.SetLogFile(Log);
  }
  void TearDown() override {
    // The global is cleared before the base tears down, so it does not keep pointing at the
    // fixture's factory once that is released.
    SourceDBObjectFactory = nullptr;
    TransferDb::TearDown();
  }

  // A table t of two rows (1: two bytes, 2: NULL) and a task that exports
  // it to Out as <id>.bin.
  void ExportTwoRows(TLobExportSession& session) {
    Exec("create table " + Schema + ".t (id int, data bytea)");
    Exec("insert into " + Schema + ".t values (1, '\\x0102'), (2, null)");
    session.Schema = Schema;
    session.Table = "t";
    session.LobField = "data";
    session.NameField = "id";
    // ExtType 1 with Ext "bin" and NameField id gives file names such as 1.bin; the NULL row
    // yields an empty 2.bin.
    session.ExtType = 1;
    session.Ext = "bin";
    session.UnloadFolder = Out;
  }

  TLobObjectFactory Lob;
  TLogConvertOutputer Outputer;
  QString Log;
};

// An outputer that does not follow a run's status.
class TPlainOutputer : public TOutputer {
public:
  // Attach does nothing, so this outputer is not tied to the run's status, and the executor
  // refuses to run with it.
  void Attach() override {}
};

} // namespace

TEST_F(ExecutorTest, ExportRunsAndReportsAFailedRunOnce) {
  TLobExportSession session;
  ExportTwoRows(session);
  TLobExportSessionExecutor executor(Lob);
  executor.SetSession(&session);
  executor.SetOutputer(&Outputer);
  // Both rows are written, the NULL one as an empty file, and no record fails.
  EXPECT_TRUE(executor.Execute());
  EXPECT_EQ(executor.FailedRecords(), 0);
  std::map<QString, QByteArray> expected{{"1.bin", "\x01\x02"}, {"2.bin", ""}};
  EXPECT_EQ(FilesUnder(Out), expected);

  // The same executor runs again with the changed session, as a dialog does.
  session.Table = "gone";
  // The log file and the debug log are emptied so the checks below see only this failed run.
  QFile::remove(Log);
  TDebugHelper::ClearDebugLog();
  EXPECT_FALSE(executor.Execute());
  const QString message = "relation \"" + Schema + ".gone\" does not exist";
  // The failure is reported once: a single log line carrying the database's message and no records
  // summary, plus one error entry in the debug log naming the executor method.
  EXPECT_EQ(LogLines(Log), QStringList{message}) << "one outputer line, no summary";
  EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains(
      "[error]\tIn TLobExportSessionExecutor.Execute, " + message));
}

TEST_F(ExecutorTest, AVerifyAfterTheRunOrAloneCountsEveryDifference) {
  TLobExportSession session;
  ExportTwoRows(session);
  session.Verify = true;
  // A file of another run stays in the folder.
  QFile stray(Out + "/old.txt");
  // An empty leftover file that no row names; the verifier counts it as extra.
  ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
  stray.close();
  TLobExportSessionExecutor executor(Lob);
  executor.SetSession(&session);
  executor.SetOutputer(&Outputer);
  // Execute still returns true because the export itself worked; the difference the check finds
  // shows only in FailedRecords.
  EXPECT_TRUE(executor.Execute());
  EXPECT_TRUE(executor.Verified());
  EXPECT_EQ(executor.Verifier()->ExtraFiles(), 1);
  EXPECT_EQ(executor.FailedRecords(), 1) << "the run does not end as a success";
  const QStringList log = LogLines(Log);
  // Five lines in order: the export's summary, the check's header, the stray file's path, the
  // reason and a closing count.
  ASSERT_EQ(log.size(), 5) << qPrintable(log.join('\n'));
  EXPECT_TRUE(log[0].startsWith("2 records    Elapsed: ")) << "the export's summary first";
  EXPECT_EQ(log[1], "Checking the folder against the column ...");
  EXPECT_EQ(log[2], Out + "/old.txt");
  EXPECT_EQ(log[3], "No row names this file.");
  EXPECT_TRUE(log[4].endsWith("1 files are named by no row.")) << qPrintable(log[4]);

  // Alone, the check finds what changed since.
  QFile::remove(Out + "/old.txt");
  // With old.txt and 2.bin both gone, the standalone check finds one difference: the missing file
  // for row 2.
  QFile::remove(Out + "/2.bin");
  // The verify executor takes the factory and the session when constructed, and is still given the
  // session and outputer like the other executors.
  TLobVerifySessionExecutor verify(Lob, session);
  verify.SetSession(&session);
  verify.SetOutputer(&Outputer);
  EXPECT_TRUE(verify.Execute());
  EXPECT_EQ(verify.FailedRecords(), 1);
  // Without the task's key nothing is checked after the run.
  session.Verify = false;
  // With Verify off the export writes 2.bin again, so a fresh standalone check reports no
  // difference.
  EXPECT_TRUE(executor.Execute());
  EXPECT_FALSE(executor.Verified());
  EXPECT_EQ(executor.FailedRecords(), 0);
  // -1 turns a failed Execute into a mismatch instead of a stale count being read.
  EXPECT_EQ(verify.Execute() ? verify.FailedRecords() : -1, 0);
}

TEST_F(ExecutorTest, WrongClassesAndAFailedImport) {
  TLobExportSessionExecutor exportExecutor(Lob);
  TLobImportSession importSession;
  // An import session given to an export executor throws the cast message instead of running.
  exportExecutor.SetSession(&importSession);
  exportExecutor.SetOutputer(&Outputer);
  try {
    exportExecutor.Execute();
    ADD_FAILURE() << "an import session ran as an export";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid class typecast");
  }
  TLobExportSession exportSession;
  TPlainOutputer plain;
  exportExecutor.SetSession(&exportSession);
  exportExecutor.SetOutputer(&plain);
  EXPECT_THROW(exportExecutor.Execute(), Exception) << "the outputer must follow the status";

  TLobImportSessionExecutor importExecutor(Lob);
  importExecutor.SetSession(&exportSession);
  importExecutor.SetOutputer(&Outputer);
  EXPECT_THROW(importExecutor.Execute(), Exception) << "an export session ran as an import";
  importSession.Schema = Schema;
  importSession.Table = "gone";
  importSession.LobField = "data";
  importSession.NameField = "name";
  importSession.LoadFolder = Out;
  importExecutor.SetSession(&importSession);
  TDebugHelper::ClearDebugLog();
  // A well-formed import of a missing table fails the way the export did: Execute returns false,
  // the log gets one line and the debug log one error.
  EXPECT_FALSE(importExecutor.Execute());
  const QString message = "relation \"" + Schema + ".gone\" does not exist";
  EXPECT_EQ(LogLines(Log), QStringList{message});
  EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains(
      "[error]\tIn TLobImportSessionExecutor.Execute, " + message));
}

// An update that placed a file in no row or in several did not do what was
// asked: the run does not end as a success (exit code 3 on the command line).
TEST_F(ExecutorTest, ImportUpdatesWithoutExactlyOneRowCountAsFailed) {
  Exec("create table " + Schema + ".t (name text, data bytea)");
  // 'one' is unique, 'two' appears twice and 'none' not at all, so a file's update touches one,
  // two or zero rows.
  Exec("insert into " + Schema + ".t values ('one', null), ('two', null), ('two', null)");
  TLobImportSession session;
  session.Schema = Schema;
  session.Table = "t";
  session.LobField = "data";
  session.NameField = "name";
  // With ImportType 1 each file updates the rows whose name matches the file's base name.
  session.ImportType = 1;
  session.LoadFolder = Out;
  TLobImportSessionExecutor executor(Lob);
  executor.SetSession(&session);
  executor.SetOutputer(&Outputer);
  const struct {
    QStringList files;
    int failed;
  } cases[] = {{{"one.bin"}, 0},
               {{"one.bin", "none.bin"}, 1},
               {{"one.bin", "two.bin"}, 1},
               {{"two.bin", "none.bin"}, 2}};
  // Worked counts: one.bin alone hits one row, so 0 fail; adding none.bin, which hits no row,
  // gives 1; two.bin hits two rows, so 1; two.bin with none.bin gives 2. Execute returns true in
  // each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.files.join(",")));
    // The folder is rebuilt for each case, so files from the previous case are not counted again.
    QDir(Out).removeRecursively();
    QDir().mkpath(Out);
    for (const QString& f : c.files) {
      QFile file(Out + "/" + f);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    EXPECT_TRUE(executor.Execute());
    EXPECT_EQ(executor.FailedRecords(), c.failed);
  }
}

TEST(SessionObjects, TheExtensionChoosesTheKindWhateverItsLetterCase) {
  TLobObjectFactory lob;
  TTarnwickSessionObjectFactory factory(lob);
  struct {
    const char* path;
    bool session;
    const char* kind; // executor class, "" for none
  } cases[] = {
      {"/t/a.elt", true, "TLobExportSessionExecutor"},
      {"/t/a.ilt", true, "TLobImportSessionExecutor"},
      {"/t/E2.ELT", true, "TLobExportSessionExecutor"},
      {"/t/a.Ilt", true, "TLobImportSessionExecutor"},
      {"/t/a.elt.bak", false, ""},
      {"/t.elt/a", false, ""},
      {"a.ilt", true, "TLobImportSessionExecutor"},
      {"/t/a", false, ""},
  };
  // Only the final extension counts, in any letter case: a.elt.bak and a folder named t.elt are
  // not sessions and get no executor, while the relative a.ilt is one.
  for (auto& c : cases) {
    EXPECT_EQ(factory.IsSessionFile(c.path), c.session) << c.path;
    auto executor = factory.CreateExecutor(c.path);
    EXPECT_EQ(executor ? executor->ClassName() : QString(), c.kind) << c.path;
  }

  // A saved export task loads back as the export class, equal by SameAs, with FileName set to the
  // path it was read from.
  const QString path = TTestEnv::Home() + "/nightly.elt";
  TLobExportSession saved;
  saved.Table = "docs";
  saved.LobField = "data";
  saved.NameType = 1;
  saved.ExtType = 1;
  saved.UnloadFolder = "/srv/out";
  saved.SaveToFile(path);
  auto loaded = factory.CreateSession(path);
  ASSERT_TRUE(dynamic_cast<TLobExportSession*>(loaded.get()));
  EXPECT_TRUE(loaded->SameAs(saved));
  EXPECT_EQ(loaded->FileName, path);
  TLobImportSession import;
  import.Table = "docs";
  import.LobField = "data";
  import.NameField = "name";
  import.LoadFolder = "/srv/in";
  import.SaveToFile(TTestEnv::Home() + "/x.ilt");
  EXPECT_TRUE(
      dynamic_cast<TLobImportSession*>(factory.CreateSession(TTestEnv::Home() + "/x.ilt").get()));
  // Saving an empty session works; the check for missing fields happens only when it is loaded.
  TLobImportSession().SaveToFile(TTestEnv::Home() + "/unfinished.ilt");
  EXPECT_THROW(factory.CreateSession(TTestEnv::Home() + "/unfinished.ilt"), Exception)
      << "a task that lacks what a run needs runs nothing";
  EXPECT_THROW(factory.CreateSession("/t/missing.ilt"), Exception) << "a missing task runs nothing";
  // The outputer for a task writes to the log path it is given.
  auto outputer = factory.CreateOutputer(path, "/var/log/x.log");
  ASSERT_TRUE(dynamic_cast<TLogConvertOutputer*>(outputer.get()));
  EXPECT_EQ(outputer->LogFileName, "/var/log/x.log");
}

TEST(SessionSaving, AskOnlyForChangedSessionsAndCompleteFileNames) {
  TScriptedMessageHandler boxes;
  TLobExportSession session;
  // With nothing set the session counts as unchanged, and no box is shown.
  EXPECT_FALSE(TSessionManager::ConfirmSaveChanged(session)) << "an untouched session";
  session.Table = "docs";
  session.UnloadFolder = "/srv/out";
  // Only one answer is queued, and the later question is answered No.
  boxes.Answers = {TMsgResult::Yes};
  EXPECT_TRUE(TSessionManager::ConfirmSaveChanged(session));
  ASSERT_EQ(boxes.Shown.size(), 1);
  EXPECT_EQ(boxes.Shown[0].Text, "Save changed session now?\r\nFrom : docs\r\nTo : /srv/out");
  EXPECT_EQ(boxes.Shown[0].Buttons, TMsgButtons::YesNo);
  EXPECT_FALSE(TSessionManager::ConfirmSaveChanged(session)) << "the answer No";
  // Once saved, the session matches its file and no question is asked, so two boxes stay shown.
  session.SaveToFile(TTestEnv::Home() + "/saved.elt");
  EXPECT_FALSE(TSessionManager::ConfirmSaveChanged(session)) << "saved and unchanged";
  EXPECT_EQ(boxes.Shown.size(), 2);

  // A bare name is trimmed, its inner space becomes an underscore, .elt is added and the file is
  // placed in a fixed folder under Documents. A path keeps its folder and gains .elt, and a name
  // already ending in .elt is kept.
  const QString docs = GetDocumentsFolder() + "/Sorvanto/";
  struct {
    QString typed, name, error;
  } names[] = {
      {"  daily export ", docs + "daily_export.elt", ""},
      {TTestEnv::Home() + "/tasks x/x", TTestEnv::Home() + "/tasks x/x.elt", ""},
      {TTestEnv::Home() + "/saved.elt", TTestEnv::Home() + "/saved.elt", ""},
      {"  ", "", "Please choose/enter Sessoin file."},
  };
  QDir().mkpath(TTestEnv::Home() + "/tasks x");
  for (auto& n : names) {
    QString name = n.typed;
    // CheckFileName rewrites the name in place and returns an error text, which is empty when the
    // name works; in that case the file has been created.
    EXPECT_EQ(TSessionSaver::CheckFileName(name, "elt"), n.error) << qPrintable(n.typed);
    EXPECT_EQ(name, n.name);
    if (n.error.isEmpty()) {
      EXPECT_TRUE(QFile::exists(name)) << "the name is proven writable";
    }
  }
  // saved.elt is a file, so nothing can be created under it. The name still gets .elt, and the
  // error quotes the completed name between fixed opening and closing text.
  QString blocked = TTestEnv::Home() + "/saved.elt/inside";
  const QString error = TSessionSaver::CheckFileName(blocked, "elt");
  EXPECT_EQ(blocked, TTestEnv::Home() + "/saved.elt/inside.elt");
  EXPECT_TRUE(error.startsWith("Can not create Session file \"" + blocked + "\": "))
      << qPrintable(error);
  EXPECT_TRUE(error.endsWith(", please select another file.")) << qPrintable(error);

  // Saving goes through the dialog the window layer supplies.
  TSessionManager manager;
  QStringList batches;
  // The callback records each file for which the manager asks for a batch file.
  manager.OnMakeBatchFile = [&](const QString& f) { batches << f; };
  QString description;
  // The dialog callback picks the file and asks for a batch file; SaveSession builds the
  // description it passes from the session's source table and target folder.
  TSessionSaver::OnShowSaveDialog = [&](const QString& d, const TTaskSession&, QString& file,
                                        bool& makeBatch) {
    description = d;
    file = TTestEnv::Home() + "/batch.elt";
    makeBatch = true;
    return true;
  };
  TLobExportSession fresh;
  fresh.Table = "docs";
  fresh.UnloadFolder = "/srv/out";
  EXPECT_TRUE(manager.SaveSession(fresh));
  EXPECT_EQ(description, "Save Session (From : docs  To : /srv/out)");
  EXPECT_EQ(batches, QStringList{TTestEnv::Home() + "/batch.elt"});
  // SaveSession stores the chosen file name in the session.
  EXPECT_EQ(fresh.FileName, TTestEnv::Home() + "/batch.elt");
  // The static hook is cleared because its lambda captures locals that end with this test.
  TSessionSaver::OnShowSaveDialog = nullptr;
}
