#include "ULobCmdLineProcessor.h"

#include <QFile>
#include <QFileInfo>

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UOutputer.h"
#include "UReportRedactor.h"
#include "USessionExecutor.h"
#include "USessionObjectFactory.h"
#include "UStringList.h"
#include "UTaskSession.h"
#include "UUniSqlExecutor.h"

bool TLobCmdLineProcessor::Execute() {
  TaskFile = ParamValue(QStringLiteral("task"));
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
    if (key.contains(QLatin1String("database")) || key.contains(QLatin1String("server")) ||
        key.contains(QLatin1String("service")))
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
    SetExitCode(ecSetupFailed);
    return;
  }
  LogInfo(TaskFile);
  if (!SessionObjectFactory || !SessionObjectFactory->IsSessionFile(TaskFile)) {
    LogError(QStringLiteral("invalid task file."));
    SetExitCode(ecSetupFailed);
    return;
  }
  std::unique_ptr<TTaskSession> session;
  try {
    session = SessionObjectFactory->CreateSession(TaskFile);
  } catch (const std::exception& e) {
    // A task file that does not say exactly what to do runs nothing.
    LogError(ExceptionMessage(e));
    SetExitCode(ecSetupFailed);
    return;
  }
  std::unique_ptr<TOutputer> outputer = SessionObjectFactory->CreateOutputer(TaskFile, LogFile);
  std::unique_ptr<TSessionExecutor> executor = SessionObjectFactory->CreateExecutor(TaskFile);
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
    // The log keeps its own CR LF lines, and no passwords the script sets.
    TStringList lines;
    lines.SetText(text);
    LogInfo(TReportRedactor::Clean(lines.Text()));
    if (!executor.Execute(text))
      SetExitCode(ecRunFailed);
  } catch (const std::exception& e) {
    // The server quotes the failing statement.
    LogError(QStringLiteral("Exception on execute sql: ") +
             TReportRedactor::Clean(ExceptionMessage(e)));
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
      "  sql=FILE       run an SQL script (only when no task is given)\n"
      "  logfile=FILE   append the run's log lines to FILE\n"
      "  server=HOST port=N database=NAME username=NAME unicode=True|False\n"
      "                 log on with these values (postgres_server=... and so on work\n"
      "                 too); without server= or database= the logon comes from the\n"
      "                 task file's [SourceDB] section\n"
      "  passwordfile=FILE  the password is the first line of FILE, which only its\n"
      "                 owner may read (chmod 600)\n"
      "  password=-     read the password from standard input (typed without echo\n"
      "                 at a terminal)\n"
      "                 Without either, libpq's PGPASSWORD or ~/.pgpass (PGPASSFILE)\n"
      "                 is used. password=TEXT works too, but other users can read it\n"
      "                 in the process list while the program starts.\n"
      "  service=NAME   log on with an entry of ~/.pg_service.conf (PGSERVICEFILE);\n"
      "                 server=, port= and database= given as well win over it\n"
      "  sslmode=MODE   TLS to the server: disable, allow, prefer (the default),\n"
      "                 require, verify-ca or verify-full. Only verify-full checks\n"
      "                 that the server's certificate is signed by sslrootcert= and\n"
      "                 names the server; a server that fails it ends the run (1).\n"
      "  sslrootcert=FILE  the CA certificate the server's certificate is checked\n"
      "                 against (default ~/.postgresql/root.crt)\n"
      "  sslcert=FILE sslkey=FILE  a client certificate and its key, for servers\n"
      "                 that ask for one; the key must be readable by you only\n"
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
      "  The log's summary says how many files were skipped. Skips these keys ask\n"
      "  for are the job itself: a run that skipped only those still exits 0.\n"
      "\n"
      "Logon keys of a task file's [SourceDB] section, besides Server, Port,\n"
      "Database, Username and Password:\n"
      "  Service, SSLMode, SSLRootCert, SSLCert, SSLKey   as the keys above\n"
      "  UseSSH=1             through an SSH tunnel: SSHHost (a host or an alias of\n"
      "                       ~/.ssh/config), SSHPort, SSHUserName, SSHPassword,\n"
      "                       SSHAuth=password|key|agent|auto (auto: ssh-agent,\n"
      "                       then key files, then the password), SSHKeyFile,\n"
      "                       SSHKeyPassphrase, SSHJump=user@bastion:port (jump\n"
      "                       hosts, comma-separated). Passwords and the passphrase\n"
      "                       are written enciphered by the program (save the task\n"
      "                       from its dialog), never in the clear. A run cannot\n"
      "                       ask for a passphrase or accept an unknown host key:\n"
      "                       log on once in the window to store the key.\n"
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
      "Examples:\n"
      "  sorvanto task=nightly.elt logfile=nightly.log\n"
      "  sorvanto sql=cleanup.sql server=db1 database=demo username=app \\\n"
      "           passwordfile=$HOME/.config/app.pw logfile=cleanup.log\n");
}
