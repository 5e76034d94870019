#pragma once

#include <QString>
#include <memory>

class TFileLogAppender;

// The generic application: run-mode choice, logging set-up, the handler for
// exceptions that escape event handlers, system information.
class TApp {
public:
  TApp(const TApp&) = delete;
  TApp& operator=(const TApp&) = delete;
  virtual ~TApp();

  // The single application object; empty before construction and after
  // destruction.
  static TApp* App;
  static TApp* Instance(); // throws "TApp not create."
  static bool IsWindowMode();

  virtual bool IsCommandLineMode();
  virtual void Initialize();
  virtual void Run();
  virtual int RunCommandLine();
  virtual void RunWindow() = 0;
  virtual QString GetSystemInfo();

  void StartLogging();
  void StopLogging();
  // Logs the message at error level and, in window mode, reports it.
  virtual void HandleException(const QString& message);

  const QString& AppName() const { return FAppName; }
  bool WindowMode() const { return FWindowMode; }
  // The process exit code the last run asked for; outlives the object.
  static int ProcessExitCode;

  // The executable's file name with the first ".exe" (case-sensitive) removed.
  static QString AppNameOf(const QString& executablePath);

protected:
  TApp();

private:
  bool FWindowMode = false;
  std::unique_ptr<TFileLogAppender> FFileLogAppender;
  QString FAppName;
};
