/*
 * Drives an unattended run from key=value arguments. Run resets the outcome and calls BeforeRun,
 * then ParseParams, then the derived Execute. ParseParams fills Params, maps and checks the log
 * file and attaches the "cmdline" logger. SetExitCode keeps only the first failure's code, and
 * ExitCode lets a failed log write override it with SetupFailedCode(). Log catches the logger's
 * exceptions, so a refused log line does not end the run by itself.
 */
#include "UCmdLineProcessor.h"

#include <QFile>
#include <cstdio>

#include "UCommandLine.h"
#include "UException.h"
#include "UFileLogAppender.h"
#include "ULog.h"
#include "ULogger.h"
#include "UOutputer.h"
#include "UPathMap.h"
#include "UProcessSecrets.h"
#include "UStringUtils.h"

TCmdLineProcessor::TCmdLineProcessor() {
  // Parameter 0 is the program's name, so the arguments start at 1.
  for (int i = 1; i <= TCommandLine::ParamCount(); ++i)
    FArguments << TCommandLine::ParamStr(i);
}

TCmdLineProcessor::~TCmdLineProcessor() = default;

QString TCmdLineProcessor::ParamValue(const QString& key) const {
  return Trim(Params.Value(key));
}

bool TCmdLineProcessor::Run() {
  FExitCode = ecSuccess;
  FLogWriteFailed = false;
  // When BeforeRun or ParseParams fails, Execute is never called.
  if (!BeforeRun() || !ParseParams()) {
    SetExitCode(SetupFailedCode());
    return false;
  }
  bool ok = false;
  try {
    ok = Execute();
  } catch (const std::exception& e) {
    LogError(ExceptionMessage(e));
    // This code is set first, so the SetupFailedCode() call below cannot replace it.
    SetExitCode(ecRunFailed);
    ok = false;
  }
  // Example: Execute returns false without setting a code, so the run ends with SetupFailedCode();
  // had it set ecRecordsFailed first, that code would stay.
  if (!ok)
    SetExitCode(SetupFailedCode());
  return ok;
}

int TCmdLineProcessor::ExitCode() const {
  // A failed log write wins even over a failure recorded earlier.
  return FLogWriteFailed ? SetupFailedCode() : FExitCode;
}

void TCmdLineProcessor::SetExitCode(TExitCode code) {
  if (FExitCode == ecSuccess)
    FExitCode = code;
}

bool TCmdLineProcessor::ParseParams() {
  // With no arguments the run fails before any log exists.
  if (FArguments.isEmpty())
    return false;
  Params.Clear();
  for (const QString& argument : FArguments)
    Params.Add(argument);
  LogFile = ParamValue(QStringLiteral("logfile"));
  QString logNote;
  try {
    // A note from the mapping is held back and logged only after the log file has been checked
    // below.
    LogFile = TPathMap::FromConfig().Local(QStringLiteral("logfile"), LogFile, false, &logNote);
  } catch (const std::exception& e) {
    // There is no log to say it in yet.
    std::fprintf(stderr, "%s: %s.\n", qPrintable(TCommandLine::ProgramName()),
                 qPrintable(ExceptionMessage(e)));
    return false;
  }
  // An empty LogFile still gets an appender; only a named file is opened for the check below.
  LogAppender = std::make_unique<TFileLogAppender>(LogFile);
  LogAppender->SetInfoLevel();
  Logger = TLog::GetLogger(QStringLiteral("cmdline"));
  Logger->AddAppender(LogAppender.get());
  if (!LogFile.isEmpty()) {
    // Nothing runs unless its outcome can be written down.
    QFile f(LogFile);
    if (!OpenLogFile(f)) {
      std::fprintf(stderr, "%s: cannot write the log file \"%s\": %s\n",
                   qPrintable(TCommandLine::ProgramName()), qPrintable(LogFile),
                   qPrintable(f.errorString()));
      // The flag makes ExitCode report the setup failure whatever code is recorded.
      FLogWriteFailed = true;
      return false;
    }
  }
  if (!logNote.isEmpty())
    LogInfo(logNote);
  // The loop breaks at the first password argument, so the warning is logged once however many
  // there are.
  for (const QString& argument : FArguments)
    if (TProcessSecrets::IsPasswordArgument(argument)) {
      Log(LogLevel::warn,
          QStringLiteral("The password was given as an argument, which other users of this "
                         "computer can read in the process list while the program starts. Use "
                         "passwordfile=FILE (a file only you can read), password=- (standard "
                         "input), or libpq's ~/.pgpass (PGPASSFILE) instead."));
      break;
    }
  return true;
}

bool TCmdLineProcessor::LocalFileParam(const QString& key, QString& value) {
  try {
    QString note;
    value = TPathMap::FromConfig().Local(key, value, false, &note);
    if (!note.isEmpty())
      LogInfo(note);
    return true;
  } catch (const std::exception& e) {
    LogError(ExceptionMessage(e) + u'.');
    // The code is recorded here, but the caller decides whether the run stops on false.
    SetExitCode(ecSetupFailed);
    return false;
  }
}

void TCmdLineProcessor::Log(LogLevel level, const QString& message) {
  // Before ParseParams attaches the logger, messages are dropped.
  if (!Logger)
    return;
  try {
    Logger->Log(level, message);
  } catch (const std::exception& e) {
    // The exception is not rethrown; the tagged line, the exception's text and the failure flag go
    // to WriteLostLogLine.
    WriteLostLogLine(LogLevelTag(level) + message, ExceptionMessage(e), FLogWriteFailed);
  }
}
