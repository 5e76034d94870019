#include "ULobCmdLineProcessor.h"

#include <QFile>
#include <QFileInfo>

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UOutputer.h"
#include "USessionExecutor.h"
#include "USessionObjectFactory.h"
#include "UStringList.h"
#include "UTaskSession.h"
#include "UUniSqlExecutor.h"

TExitCode TLobCmdLineProcessor::SetupFailedCode() const {
  return ParamValue(QStringLiteral("verify")).isEmpty() ? ecSetupFailed : ecRunFailed;
}

bool TLobCmdLineProcessor::Execute() {
  TaskFile = ParamValue(QStringLiteral("task"));
  VerifyFile = ParamValue(QStringLiteral("verify"));
  if (!VerifyFile.isEmpty()) {
    if (!TaskFile.isEmpty()) {
      LogError(QStringLiteral("task= and verify= do not go together: a task that sets Verify=1 "
                              "checks its folder when it is done."));
      return false;
    }
    TaskFile = VerifyFile;
  }
  const QFileInfo task(TaskFile);
  if (!TaskFile.isEmpty() && task.exists() && !task.isFile()) {
    // Nothing to log on for; and reading a pipe would wait for ever.
    LogError(QStringLiteral("task file: ") + TaskFile +
             (task.isDir() ? QStringLiteral(" is a folder.")
                           : QStringLiteral(" is not a regular file.")));
    return false;
  }
  const bool ok = LogonSourceDB();
  if (ok) {
    if (!TaskFile.isEmpty()) {
      ExecuteTask();
    } else {
      SqlFile = ParamValue(QStringLiteral("sql"));
      if (!SqlFile.isEmpty())
        ExecuteSql();
    }
  }
  return ok;
}

bool TLobCmdLineProcessor::HasDBParams() const {
  for (int i = 0; i < Params.Count(); ++i) {
    const QString key = Params.Names(i).toLower();
    if (key.contains(QLatin1String("database")) || key.contains(QLatin1String("server")))
      return true;
  }
  return false;
}

bool TLobCmdLineProcessor::TaskFileHasSection(const QString& name) const {
  if (TaskFile.isEmpty())
    return false;
  return TMyIniFile(TaskFile).SectionExists(name);
}

bool TLobCmdLineProcessor::LogonSourceDB() {
  try {
    if (!DBObjectFactory)
      return false;
    if (HasDBParams())
      return DBObjectFactory->GetDBLogon()->LogonFromParams(Params);
    if (TaskFileHasSection(QStringLiteral("SourceDB")))
      return DBObjectFactory->GetDBLogon()->LogonFromIni(TaskFile, QStringLiteral("SourceDB"));
    LogError(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
    return false;
  } catch (const std::exception& e) {
    LogError(QStringLiteral("Exception on logon."));
    LogError(ExceptionMessage(e));
    return false;
  }
}

void TLobCmdLineProcessor::ExecuteTask() {
  if (!QFile::exists(TaskFile)) {
    LogError(QStringLiteral("task file: ") + TaskFile + QStringLiteral(" not exists."));
    SetExitCode(SetupFailedCode());
    return;
  }
  LogInfo(VerifyFile.isEmpty() ? TaskFile : QStringLiteral("verify ") + TaskFile);
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(TaskFile)) {
    LogError(QStringLiteral("invalid task file."));
    SetExitCode(SetupFailedCode());
    return;
  }
  std::unique_ptr<TTaskSession> session;
  try {
    session = SessionObjectFactory->CreateSession(TaskFile);
  } catch (const std::exception& e) {
    // A task file that does not say exactly what to do runs nothing.
    LogError(ExceptionMessage(e));
    SetExitCode(SetupFailedCode());
    return;
  }
  std::unique_ptr<TOutputer> outputer = SessionObjectFactory->CreateOutputer(TaskFile, LogFile);
  std::unique_ptr<TSessionExecutor> executor =
      VerifyFile.isEmpty() ? SessionObjectFactory->CreateExecutor(TaskFile)
                           : SessionObjectFactory->CreateVerifyExecutor(TaskFile);
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  try {
    if (!executor->Execute())
      SetExitCode(ecRunFailed);
    else if (executor->FailedRecords() > 0 || executor->ReplacedRecords() > 0)
      SetExitCode(ecRecordsFailed);
  } catch (const std::exception& e) {
    LogError(QStringLiteral("Exception on Execute Task."));
    LogError(ExceptionMessage(e));
    SetExitCode(ecRunFailed);
  }
  if (outputer->LogWriteFailed())
    NoteLogWriteFailed();
  executor.reset();
  outputer.reset();
  session.reset();
}

void TLobCmdLineProcessor::ExecuteSql() {
  if (!DBObjectFactory) {
    LogError(QStringLiteral("can not execute sql file, check your parameter sql."));
    SetExitCode(ecSetupFailed);
    return;
  }
  LogInfo(QStringLiteral("start execute sql."));
  TUniSqlExecutor executor;
  executor.SetConnection(DBObjectFactory->GetConnection());
  bool read = false;
  try {
    // Run as written: literals and function bodies keep their line breaks.
    const QString text = LoadTextFile(SqlFile);
    read = true;
    // The log keeps its own CR LF lines.
    TStringList lines;
    lines.SetText(text);
    LogInfo(lines.Text());
    if (!executor.Execute(text))
      SetExitCode(ecRunFailed);
  } catch (const std::exception& e) {
    LogError(QStringLiteral("Exception on execute sql: ") + ExceptionMessage(e));
    SetExitCode(read ? ecRunFailed : ecSetupFailed);
  }
  LogInfo(QStringLiteral("end execute sql."));
}

bool TLobCmdLineProcessor::IsHelpRequest(const QStringList& arguments) {
  return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

QString TLobCmdLineProcessor::UsageText() {
  return QStringLiteral(
      "Usage: sorvanto [key=value ...]\n"
      "\n"
      "Without arguments Sorvanto opens its window. With arguments it runs one job\n"
      "without a window and writes only to its log file.\n"
      "\n"
      "  task=FILE      run an export (.elt) or import (.ilt) task file\n"
      "  verify=FILE    check that the folder of an export or import task and its\n"
      "                 column hold the same bytes: every row's file (named as the\n"
      "                 task names it) must exist with the value's size and SHA-256;\n"
      "                 rows without a file, files that differ and files no row names\n"
      "                 are logged. The server hashes the values (large objects in\n"
      "                 pieces), so only hashes cross the network. Exits 0 when both\n"
      "                 sides are the same, 3 when they are not, 2 when it cannot run.\n"
      "  sql=FILE       run an SQL script (only when no task is given)\n"
      "  logfile=FILE   append the run's log lines to FILE\n"
      "  server=HOST port=N database=NAME username=NAME password=TEXT unicode=True|False\n"
      "                 log on with these values (postgres_server=... and so on work\n"
      "                 too); without server= or database= the logon comes from the\n"
      "                 task file's [SourceDB] section. Without password= the\n"
      "                 PGPASSWORD variable or ~/.pgpass is used.\n"
      "  -h, --help     show this text\n"
      "\n"
      "Task-file keys, off unless the task sets them:\n"
      "  SkipSameSize=1       export, to resume a run: a row whose file is already\n"
      "                       there with the value's size is skipped (for a bytea\n"
      "                       column of a table, its value is not even read)\n"
      "  SkipExistingNames=1  import in insert mode, to resume a run: a file whose\n"
      "                       name value is already in the name column is skipped\n"
      "                       (looked up in batches)\n"
      "  BatchCommit=1        import: commit every BatchFiles=N files (500) or every\n"
      "                       BatchMiB=M MiB (64), whichever comes first, instead of\n"
      "                       after each file; much faster for many small files. A\n"
      "                       failing file is rolled back alone; a lost connection\n"
      "                       loses the files since the last commit (the log says\n"
      "                       exactly which files were committed and which not).\n"
      "  ExtType=2            export: each file's extension from its content (the\n"
      "                       type the MIME database gives its first 4 KiB: pdf,\n"
      "                       png, xml, json ...); Ext= when the type is unknown or\n"
      "                       has none\n"
      "  WriteChecksums=1     export: write SHA256SUMS into the folder, paths relative\n"
      "                       to it (cd there and run sha256sum -c SHA256SUMS)\n"
      "  Verify=1             export and import: check the folder against the column\n"
      "                       when the run is done, as verify= does; a difference\n"
      "                       makes the run exit 3\n"
      "  The log's summary says how many files were skipped. Skips these keys ask\n"
      "  for are the job itself: a run that skipped only those still exits 0.\n"
      "\n"
      "Large objects:\n"
      "  LargeObject=1|0      export and import: LobField refers to large objects\n"
      "                       (1) or not (0). Without the key a column of the lo\n"
      "                       domain does, and an oid column does when its first\n"
      "                       100 non-NULL values all name existing objects.\n"
      "                       Objects go in 1 MiB pieces; a NULL or missing object\n"
      "                       exports as an empty file with a notice (a missing one\n"
      "                       makes the run exit 3); each imported file becomes a\n"
      "                       new object in the same transaction as its row.\n"
      "\n"
      "Exit codes:\n"
      "  0  the run succeeded\n"
      "  1  wrong arguments, log file, logon or task file\n"
      "  2  the task or the SQL script failed as a whole\n"
      "  3  the task finished, but some records failed\n"
      "\n"
      "Example:\n"
      "  sorvanto task=nightly.elt logfile=nightly.log\n");
}
