/*
 * Runs one job without a window from key=value arguments. Execute checks the arguments, settles
 * which task, verify or SQL file to use, logs on to the database, and then runs either a task
 * session or an SQL script. The fields TaskFile, VerifyFile and SqlFile are set in Execute and
 * read by the later steps; a verify run stores its file in TaskFile as well, and a non-empty
 * VerifyFile is what marks verify mode. Failures of the job itself set an exit code, while
 * argument and logon problems make Execute return false. UsageText and ForThisProgram build the
 * help text, reworded for the program's actual name.
 */
#include "ULobCmdLineProcessor.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <libpq-fe.h>

#include "UCommandLine.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UMyIniFile.h"
#include "UOutputer.h"
#include "UPgConnection.h"
#include "UPgSqlScanner.h"
#include "UReportRedactor.h"
#include "USessionExecutor.h"
#include "USessionObjectFactory.h"
#include "UStringList.h"
#include "UStringUtils.h"
#include "UTaskSession.h"
#include "UUniSqlExecutor.h"

namespace {
// True inside an open transaction, including one that has already failed (PQTRANS_INERROR), where
// the server accepts only a rollback. Idle, active or unknown states give false, so the callers
// then send no commit or rollback.
bool InTransaction(TPgConnection* connection) {
  const PGTransactionStatusType status = PQtransactionStatus(connection->Handle());
  return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

// The first words of a statement, lower case, comments skipped.
QStringList LeadingWords(const QString& statement, int count) {
  QStringList words;
  int i = 0;
  const int n = statement.size();
  while (i < n && words.size() < count) {
    if (statement.mid(i, 2) == QLatin1String("--")) {
      i = statement.indexOf(u'\n', i);
      i = i < 0 ? n : i + 1;
    } else if (statement.mid(i, 2) == QLatin1String("/*")) {
      i = statement.indexOf(QLatin1String("*/"), i + 2);
      i = i < 0 ? n : i + 2;
    } else if (statement[i].isLetter()) {
      const int start = i;
      while (i < n && (statement[i].isLetterOrNumber() || statement[i] == u'_'))
        ++i;
      words << statement.mid(start, i - start).toLower();
    } else if (statement[i].isSpace()) {
      ++i;
    } else {
      break;
    }
  }
  return words;
}

// A statement that ends the transaction it runs in: the rest of the
// script would no longer be part of it.
bool EndsTransaction(const QString& statement) {
  // Four words are enough to tell the cases apart. "rollback" and "rollback work" give true, but
  // "rollback to savepoint a" gives false, because it only undoes part of the transaction and
  // leaves it open. "prepare transaction 'x'" gives true, while "prepare foo" gives false. A
  // statement with no leading word gives an empty first word and so false.
  const QStringList w = LeadingWords(statement, 4);
  const QString first = w.value(0);
  if (first == QLatin1String("commit") || first == QLatin1String("end") ||
      first == QLatin1String("abort"))
    return true;
  if (first == QLatin1String("rollback"))
    return !w.contains(QLatin1String("to"));
  return first == QLatin1String("prepare") && w.value(1) == QLatin1String("transaction");
}
} // namespace

// A verify run that cannot get started reports the run-failure code instead of the setup one. This
// matches the usage text, which says verify exits 2 when it cannot run.
TExitCode TLobCmdLineProcessor::SetupFailedCode() const {
  return ParamValue(QStringLiteral("verify")).isEmpty() ? ecSetupFailed : ecRunFailed;
}

// The order matters: arguments are checked, then the file paths are settled, then the logon
// happens, and only then does the job run. The returned value reflects only the arguments, the
// paths and the logon; the job's own outcome goes into the exit code.
bool TLobCmdLineProcessor::Execute() {
  if (!CheckArguments())
    return false;
  TaskFile = ParamValue(QStringLiteral("task"));
  VerifyFile = ParamValue(QStringLiteral("verify"));
  if (!VerifyFile.isEmpty()) {
    if (!TaskFile.isEmpty()) {
      LogError(QStringLiteral("task= and verify= do not go together: a task that sets Verify=1 "
                              "checks its folder when it is done."));
      return false;
    }
    if (!LocalFileParam(QStringLiteral("verify"), VerifyFile))
      return false;
    // From here on, the file checks and ExecuteTask work on TaskFile the same way for both task=
    // and verify=.
    TaskFile = VerifyFile;
  } else if (!LocalFileParam(QStringLiteral("task"), TaskFile)) {
    return false;
  }
  // sql= is ignored whenever a task or verify file is given.
  SqlFile = TaskFile.isEmpty() ? ParamValue(QStringLiteral("sql")) : QString();
  if (!LocalFileParam(QStringLiteral("sql"), SqlFile))
    return false;
  for (const QString& key :
       {QStringLiteral("passwordfile"), QStringLiteral("postgres_passwordfile")}) {
    // The value is trimmed and passed to LocalFileParam, which may change the path. The result is
    // written back into Params, because the logon code reads the password file from Params.
    const int i = Params.IndexOfName(key);
    QString file = i < 0 ? QString() : Trim(Params.ValueFromIndex(i));
    if (file.isEmpty())
      continue;
    if (!LocalFileParam(key, file))
      return false;
    Params[i] = Params.Names(i) + u'=' + file;
  }
  const QFileInfo task(TaskFile);
  // Only a path that exists is checked here. A missing task file passes this point and is reported
  // by ExecuteTask after the logon.
  if (!TaskFile.isEmpty() && task.exists() && !task.isFile()) {
    // Nothing to log on for; and reading a pipe would wait for ever.
    LogError(QStringLiteral("task file: ") + TaskFile +
             (task.isDir() ? QStringLiteral(" is a folder.")
                           : QStringLiteral(" is not a regular file.")));
    return false;
  }
  // The logon comes before the task file is checked as a session file, so a logon failure is
  // reported first.
  const bool ok = LogonSourceDB();
  if (ok) {
    if (!TaskFile.isEmpty()) {
      ExecuteTask();
    } else if (!SqlFile.isEmpty()) {
      ExecuteSql();
    }
  }
  return ok;
}

// The known keys, in lower case. ArgumentProblems compares each argument's key with this list
// after trimming it and making it lower case.
const QStringList& TLobCmdLineProcessor::Keys() {
  static const QStringList keys{
      QStringLiteral("task"),         QStringLiteral("verify"),
      QStringLiteral("sql"),          QStringLiteral("logfile"),
      QStringLiteral("username"),     QStringLiteral("postgres_username"),
      QStringLiteral("password"),     QStringLiteral("postgres_password"),
      QStringLiteral("passwordfile"), QStringLiteral("postgres_passwordfile"),
      QStringLiteral("server"),       QStringLiteral("postgres_server"),
      QStringLiteral("database"),     QStringLiteral("postgres_database"),
      QStringLiteral("port"),         QStringLiteral("postgres_port"),
      QStringLiteral("unicode"),      QStringLiteral("postgres_unicode"),
      QStringLiteral("service"),      QStringLiteral("postgres_service"),
      QStringLiteral("sslmode"),      QStringLiteral("postgres_sslmode"),
      QStringLiteral("sslrootcert"),  QStringLiteral("postgres_sslrootcert"),
      QStringLiteral("sslcert"),      QStringLiteral("postgres_sslcert"),
      QStringLiteral("sslkey"),       QStringLiteral("postgres_sslkey"),
      QStringLiteral("single"),       QStringLiteral("singletransaction"),
  };
  return keys;
}

// The keys that name a job; at least one of them must have a value.
const QStringList& TLobCmdLineProcessor::JobKeys() {
  static const QStringList keys{QStringLiteral("task"), QStringLiteral("verify"),
                                QStringLiteral("sql")};
  return keys;
}

// Collects every problem instead of stopping at the first, and numbers arguments from 1. Example:
// ["port=5432", "password="] has no problem per argument, since an empty password is allowed, but
// gives "Nothing to run" because no job key is set. ["sql=a.sql", "port"] gives "Argument 2 has no
// \"=\"".
QStringList TLobCmdLineProcessor::ArgumentProblems(const QStringList& arguments) {
  QStringList problems;
  bool job = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const qsizetype eq = argument.indexOf(u'=');
    if (eq < 0) {
      problems
          << QStringLiteral("Argument %1 has no \"=\": every argument is key=value.").arg(i + 1);
      continue;
    }
    const QString key = Trim(argument.left(eq)).toLower();
    if (!Keys().contains(key)) {
      problems << QStringLiteral("Unknown key \"%1\" (argument %2).").arg(key).arg(i + 1);
      continue;
    }
    // An empty password is a password; any other key without a value
    // would be taken as missing.
    const bool empty = Trim(argument.mid(eq + 1)).isEmpty();
    // Both password and postgres_password end in "password", but passwordfile does not, so an
    // empty passwordfile= is reported.
    if (empty && !key.endsWith(QLatin1String("password")))
      problems << QStringLiteral("The key \"%1\" has no value (argument %2).").arg(key).arg(i + 1);
    // A job key with an empty value does not count as a job.
    job = job || (JobKeys().contains(key) && !empty);
  }
  if (!job)
    problems << QStringLiteral("Nothing to run: give task=FILE, verify=FILE or sql=FILE.");
  return problems;
}

// Each problem goes both to the log and to stderr, followed by one usage line. That way a run
// started by hand, as well as one started by cron, shows the reason.
bool TLobCmdLineProcessor::CheckArguments() {
  const QStringList problems = ArgumentProblems(Params.Lines());
  if (problems.isEmpty())
    return true;
  const QString program = TCommandLine::ProgramName();
  // The first line of the usage text is the "Usage: ... [key=value ...]" line, here with the
  // actual program name.
  const QString usage = UsageText().section(u'\n', 0, 0) +
                        QStringLiteral("  (%1 --help lists the keys)").arg(program);
  for (const QString& line : problems + QStringList{usage}) {
    LogError(line);
    std::fprintf(stderr, "%s: %s\n", qPrintable(program), qPrintable(line));
  }
  return false;
}

// Matches substrings of the key names. Both database and postgres_database count, and so do server
// and service in either form. port= or username= alone do not count, so the logon then comes from
// the task file.
bool TLobCmdLineProcessor::HasDBParams() const {
  for (int i = 0; i < Params.Count(); ++i) {
    const QString key = Params.Names(i).toLower();
    if (key.contains(QLatin1String("database")) || key.contains(QLatin1String("server")) ||
        key.contains(QLatin1String("service")))
      return true;
  }
  return false;
}

// An SQL run has no task file, so it needs database parameters on the command line.
bool TLobCmdLineProcessor::TaskFileHasSection(const QString& name) const {
  if (TaskFile.isEmpty())
    return false;
  return TMyIniFile(TaskFile).SectionExists(name);
}

// Command-line parameters take precedence over the task file's [SourceDB] section. Params is also
// passed to the ini logon so that a password key can replace the one stored there. Exceptions
// become a logged false, so Execute never throws from here.
bool TLobCmdLineProcessor::LogonSourceDB() {
  try {
    if (!DBObjectFactory)
      return false;
    if (HasDBParams())
      return DBObjectFactory->GetDBLogon()->LogonFromParams(Params);
    if (TaskFileHasSection(QStringLiteral("SourceDB")))
      return DBObjectFactory->GetDBLogon()->LogonFromIni(TaskFile, QStringLiteral("SourceDB"),
                                                         Params);
    LogError(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
    return false;
  } catch (const std::exception& e) {
    LogError(QStringLiteral("Exception on logon."));
    LogError(ExceptionMessage(e));
    return false;
  }
}

// Each early failure sets an exit code and returns, and Execute still returns true afterwards. The
// steps are: check that the file exists, check that the factory accepts it as a session file,
// create the session (strictly), then run the plain executor or the verify executor.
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
  // Unknown keys do not stop the run; each one is logged as a warning.
  for (const QString& key : session->UnknownKeys)
    Log(LogLevel::warn, QStringLiteral("The task file has a key this program does not know, "
                                       "which is ignored: %1")
                            .arg(key));
  std::unique_ptr<TOutputer> outputer = SessionObjectFactory->CreateOutputer(TaskFile, LogFile);
  std::unique_ptr<TSessionExecutor> executor =
      VerifyFile.isEmpty() ? SessionObjectFactory->CreateExecutor(TaskFile)
                           : SessionObjectFactory->CreateVerifyExecutor(TaskFile);
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  try {
    // A run that completes but has failed or replaced records ends with ecRecordsFailed, which is
    // distinct from a failure of the whole run.
    if (!executor->Execute())
      SetExitCode(ecRunFailed);
    else if (executor->FailedRecords() > 0 || executor->ReplacedRecords() > 0)
      SetExitCode(ecRecordsFailed);
  } catch (const std::exception& e) {
    LogError(QStringLiteral("Exception on Execute Task."));
    LogError(ExceptionMessage(e));
    SetExitCode(ecRunFailed);
  }
  // Checked even after an exception, so a log that could not be written is always noted.
  if (outputer->LogWriteFailed())
    NoteLogWriteFailed();
  // The executor goes first because it was given raw pointers to the outputer and the session.
  // This is the same order in which the locals would be destroyed anyway.
  executor.reset();
  outputer.reset();
  session.reset();
}

// singletransaction= is used when set; otherwise single= is used. An empty or missing value means
// off. A value that TryStrToSwitch rejects is logged with the key it came from, sets ecSetupFailed
// and returns false, so no SQL runs.
bool TLobCmdLineProcessor::SingleTransactionParam(bool& single) {
  QString key = QStringLiteral("singletransaction");
  QString value = ParamValue(key);
  if (value.isEmpty()) {
    key = QStringLiteral("single");
    value = ParamValue(key);
  }
  single = false;
  if (value.isEmpty() || TryStrToSwitch(value, single))
    return true;
  LogError(QStringLiteral("%1=%2 must be 1 or 0.").arg(key, value));
  SetExitCode(ecSetupFailed);
  return false;
}

// Reads the script and logs it with passwords removed. With single=1, it refuses scripts that end
// the transaction themselves and wraps the rest in begin and commit. The end line is logged on
// every path that gets past the parameter checks.
void TLobCmdLineProcessor::ExecuteSql() {
  if (!DBObjectFactory) {
    LogError(QStringLiteral("can not execute sql file, check your parameter sql."));
    SetExitCode(ecSetupFailed);
    return;
  }
  bool single = false;
  if (!SingleTransactionParam(single))
    return;
  LogInfo(QStringLiteral("start execute sql."));
  TPgConnection* connection = DBObjectFactory->GetConnection();
  TUniSqlExecutor executor;
  executor.SetConnection(connection);
  // read chooses between the setup and run failure codes when an exception is thrown: a file that
  // could not be read is a setup failure. began means the begin was sent and has not yet been
  // closed by a commit.
  bool read = false;
  bool began = false;
  try {
    // Run as written: literals and function bodies keep their line breaks.
    const QString text = LoadTextFile(SqlFile);
    read = true;
    // The log keeps its own CR LF lines, and no passwords the script sets.
    TStringList lines;
    lines.SetText(text);
    LogInfo(TReportRedactor::Clean(lines.Text()));
    // Every statement is checked before anything is sent, so a refused script leaves the database
    // untouched.
    if (single) {
      // Such a script could not keep the promise of all or nothing.
      for (const QString& statement : TPgSqlScanner::SplitStatements(text))
        if (EndsTransaction(statement)) {
          LogError(QStringLiteral("single=1: the script ends the transaction itself (\"%1\"); "
                                  "nothing was run.")
                       .arg(statement.simplified().left(60)));
          SetExitCode(ecSetupFailed);
          LogInfo(QStringLiteral("end execute sql."));
          return;
        }
      connection->ExecSimple("begin");
      began = true;
    }
    // A false result only sets the exit code; the lines below still run.
    if (!executor.Execute(text))
      SetExitCode(ecRunFailed);
    // The commit is sent only while the server still reports an open transaction.
    if (began && InTransaction(connection))
      connection->ExecSimple("commit");
    // Cleared only after the commit succeeds, so a commit that throws still reaches the rollback
    // below.
    began = false;
  } catch (const std::exception& e) {
    // The server quotes the failing statement.
    LogError(QStringLiteral("Exception on execute sql: ") +
             TReportRedactor::Clean(ExceptionMessage(e)));
    // A failure after the file was read counts as a run failure, and any earlier failure counts as
    // a setup failure.
    SetExitCode(read ? ecRunFailed : ecSetupFailed);
    if (began) {
      // The script runner rolls back a failed transaction already.
      try {
        // The rollback is sent only when a transaction is still open.
        if (InTransaction(connection))
          connection->ExecSimple("rollback");
        LogInfo(QStringLiteral("the script was rolled back: none of its statements took effect."));
      } catch (const std::exception& r) {
        // A failed rollback is logged and not rethrown, so the end line below is still written.
        LogError(QStringLiteral("the rollback failed: ") + ExceptionMessage(r));
      }
    }
  }
  LogInfo(QStringLiteral("end execute sql."));
}

// Matches whole arguments only. "--HELP" or "help=1" is not a help request, and "help=1" instead
// fails the key check.
bool TLobCmdLineProcessor::IsHelpRequest(const QStringList& arguments) {
  return arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"));
}

QString TLobCmdLineProcessor::UsageText() {
  return ForThisProgram(QStringLiteral(
      "Usage: sorvanto [key=value ...]\n"
      "\n"
      "Without arguments Sorvanto opens its window. With arguments it runs one job\n"
      "without a window and writes only to its log file.\n"
      "\n"
      "  task=FILE      run an export (.elt) or import (.ilt) task file (the extension\n"
      "                 in any letter case). A relative folder in the task is taken\n"
      "                 from the task file's folder; an export's folder is made when\n"
      "                 missing. Each run adds the task to the window's recent tasks.\n"
      "  verify=FILE    check that the folder of an export or import task and its\n"
      "                 column hold the same bytes: every row's file (named as the\n"
      "                 task names it) must exist with the value's size and SHA-256;\n"
      "                 rows without a file, files that differ and files no row names\n"
      "                 are logged. The server hashes the values (large objects in\n"
      "                 pieces), so only hashes cross the network. Exits 0 when both\n"
      "                 sides are the same, 3 when they are not, 2 when it cannot run.\n"
      "  sql=FILE       run an SQL script (only when no task is given). Each statement\n"
      "                 takes effect on its own: when one fails, those before it stay\n"
      "                 done and the rest do not run.\n"
      "  single=1       with sql=: run the whole script as one transaction, rolled back\n"
      "                 on the first error (like psql -1); singletransaction=1 works\n"
      "                 too. A script with a COMMIT or ROLLBACK of its own is refused.\n"
      "  logfile=FILE   append the run's log lines to FILE\n"
      "  server=HOST port=N database=NAME username=NAME unicode=True|False\n"
      "                 log on with these values (postgres_server=... and so on work\n"
      "                 too); without server= or database= the logon comes from the\n"
      "                 task file's [SourceDB] section, whose password a password\n"
      "                 key below replaces\n"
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
      "  ExtType=2            export: each file's extension from its content (the\n"
      "                       type the MIME database gives its first 4 KiB: pdf,\n"
      "                       png, xml, json ...); Ext= when the type is unknown or\n"
      "                       has none\n"
      "  WriteChecksums=1     export: write SHA256SUMS into the folder, paths relative\n"
      "                       to it (cd there and run sha256sum -c SHA256SUMS)\n"
      "  ContentTypeField=COL import: a text column that receives each file's MIME\n"
      "                       type, told from its first 4 KiB (application/pdf ...)\n"
      "  Verify=1             export and import: check the folder against the column\n"
      "                       when the run is done, as verify= does; a difference\n"
      "                       makes the run exit 3\n"
      "  The log's summary says how many files were skipped. Skips these keys ask\n"
      "  for are the job itself: a run that skipped only those still exits 0.\n"
      "\n"
      "Folder trees (a tree into a table and back as the same tree):\n"
      "  FolderRelative=1     import: FolderField gets the folders below LoadFolder\n"
      "                       (a/b, empty at the top) instead of the whole path\n"
      "  SubFolderPath=1      export with SubFolderCreateType=2: the SubField value's\n"
      "                       parts between / become nested folders (links are not\n"
      "                       followed), and names keep every character a Linux\n"
      "                       name can hold\n"
      "  StripPrefix=PATH     export with SubFolderCreateType=2: these leading\n"
      "                       folders are removed from every value; a value without\n"
      "                       them fails its row\n"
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
      "Windows paths:\n"
      "  A file or folder written C:\\..., c:/... or \\\\server\\share\\... (in task=, sql=,\n"
      "  logfile=, passwordfile= and a task's UnloadFolder or LoadFolder) is used\n"
      "  through a [PathMap] line of config.ini, such as C:\\export=/srv/export (the\n"
      "  longest matching prefix, letter case ignored); without one the run stops\n"
      "  with exit 1. The log names the path used.\n"
      "\n"
      "Exit codes:\n"
      "  0  the run did all it was asked\n"
      "  1  wrong arguments, logon or task file, or a log file that cannot be\n"
      "     written\n"
      "  2  the task or the SQL script failed as a whole, or the connection was\n"
      "     lost (the statements of a script before the failing one stay done,\n"
      "     unless single=1)\n"
      "  3  the task finished, but some rows or files were not done as asked:\n"
      "     failed ones, import updates that matched no row or several, a file\n"
      "     name written by several rows, missing large objects, special files or\n"
      "     unreadable folders under an import folder (each named in the log)\n"
      "\n"
      "Examples:\n"
      "  sorvanto task=nightly.elt logfile=nightly.log\n"
      "  sorvanto sql=cleanup.sql server=db1 database=demo username=app \\\n"
      "           passwordfile=$HOME/.config/app.pw logfile=cleanup.log\n"));
}

// The text is returned unchanged when the program runs as sorvanto. Otherwise the opening sentence
// and the program name are replaced. The replace calls need an exact match, so if the wording of
// UsageText changes, the opening sentence is silently left as it is.
QString TLobCmdLineProcessor::ForThisProgram(QString usage) {
  const QString program = TCommandLine::ProgramName();
  if (program == QLatin1String("sorvanto"))
    return usage;
  // The command-line program has no window to open without arguments.
  usage.replace(QLatin1String("Without arguments Sorvanto opens its window. With arguments it "
                              "runs one job\nwithout a window and writes only to its log file."),
                QLatin1String("It runs one job without a window and writes only to its log "
                              "file, as the\ndesktop program sorvanto does when it is given "
                              "arguments."));
  // Only the "Usage:" line and the example lines that start with a line break and two spaces are
  // renamed. Other mentions stay as they are, including "desktop program sorvanto", which refers
  // to the desktop program, and the indented continuation of the second example.
  usage.replace(QLatin1String("Usage: sorvanto "), QStringLiteral("Usage: %1 ").arg(program));
  usage.replace(QLatin1String("\n  sorvanto "), QStringLiteral("\n  %1 ").arg(program));
  return usage;
}
