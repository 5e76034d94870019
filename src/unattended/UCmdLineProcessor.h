#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "ULogAppender.h"
#include "UObject.h"
#include "UStringList.h"

class TFileLogAppender;
class TLogger;
class TSessionObjectFactory;

// What an unattended run tells its caller (a scheduler, a script).
enum TExitCode {
  ecSuccess = 0,
  // Arguments, log file, logon or task file are wrong.
  ecSetupFailed = 1,
  // The task or the SQL script failed as a whole.
  ecRunFailed = 2,
  // The task finished, but some records failed or a later record replaced
  // what an earlier one wrote.
  ecRecordsFailed = 3
};

// Reads key=value arguments, opens the "cmdline" logger on the "logfile"
// file and runs the job of a derived processor. Keys ignore letter case, the
// first matching argument wins, values are trimmed; arguments without "="
// are kept but match no key.
class TCmdLineProcessor : public TObject {
public:
  TCmdLineProcessor();
  ~TCmdLineProcessor() override;

  // The arguments after the program's name; by default the process's own.
  void SetArguments(const QStringList& arguments) { FArguments = arguments; }
  void SetSessionObjectFactory(TSessionObjectFactory* factory) { SessionObjectFactory = factory; }

  // False when there are no arguments, the log file cannot be written, the
  // job reported failure or an exception left it.
  bool Run();
  int ExitCode() const;

  // The trimmed value of the first argument with that key.
  QString ParamValue(const QString& key) const;

  TStringList Params;
  QString LogFile;
  QString TaskFile;

protected:
  virtual bool BeforeRun() { return true; }
  // What a run that could not start or was set up wrong exits with.
  virtual TExitCode SetupFailedCode() const { return ecSetupFailed; }
  virtual bool Execute() { return false; }
  bool ParseParams();
  // Writes to the "cmdline" logger; a line the log file refuses goes to
  // standard error and the run ends with ecSetupFailed.
  void Log(LogLevel level, const QString& message);
  void LogError(const QString& message) { Log(LogLevel::error, message); }
  void LogInfo(const QString& message) { Log(LogLevel::info, message); }
  // A file argument as a path of this machine: a Windows path goes through
  // config.ini [PathMap] (the log names the path used); without a mapping
  // it is logged and the run ends with ecSetupFailed. A relative path stays
  // relative to the working folder, as for any command.
  bool LocalFileParam(const QString& key, QString& value);
  // Keeps the first failure's code.
  void SetExitCode(TExitCode code);
  void NoteLogWriteFailed() { FLogWriteFailed = true; }

  TSessionObjectFactory* SessionObjectFactory = nullptr;
  TLogger* Logger = nullptr;
  std::unique_ptr<TFileLogAppender> LogAppender;

private:
  QStringList FArguments;
  bool FArgumentsGiven = false;
  TExitCode FExitCode = ecSuccess;
  bool FLogWriteFailed = false;
};
