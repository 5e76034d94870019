#pragma once

#include <QStringList>
#include <memory>

#include "UDataApp.h"
#include "UException.h"

class TDBObjectFactory;
class TLobCmdLineProcessor;
class TLobObjectFactory;
class TLogonBatchFileCreator;
class TSessionManager;
class TWindowServices;

// The LOB editor: owns the program-wide service objects, runs the window or
// the command line. The window comes from the desktop program through
// SetWindowServices; the engine gets the services handed where it is built.
class TTarnwick : public TDataApp {
public:
  ~TTarnwick() override;

  static TTarnwick* Instance() {
    if (!App)
      throw Exception(QStringLiteral("TTarnwick not create."));
    return static_cast<TTarnwick*>(App);
  }

  TDBObjectFactory* DBObjectFactory() const { return FDBObjectFactory.get(); }
  TLobObjectFactory* LobObjectFactory() const { return FLobObjectFactory.get(); }
  TSessionManager* SessionManager() const { return FSessionManager.get(); }
  // The desktop program's; none on the command line.
  TLogonBatchFileCreator* BatchFileCreator() const;
  // Hands over the desktop program's windows (before Run).
  void SetWindowServices(std::unique_ptr<TWindowServices> window);

  void Run() override;
  // The desktop program's main window; a program without one says so.
  void RunWindow() override;
  // Runs the command-line processor; its exit code is the process's.
  int RunCommandLine() override;
  // Adds the server's version while a connection is open.
  QString GetSystemInfo() override;
  // Closes the connection and runs the logon dialog; true when logged on.
  virtual bool Logon();
  // The passwords of the logon and its tunnel, kept out of error reports.
  QStringList KnownPasswords() const;

protected:
  TTarnwick();
  // The second half of construction: the virtual creators of the derived
  // class are only callable once the object exists.
  void CreateServices();
  virtual std::unique_ptr<TDBObjectFactory> CreateDBObjectFactory();
  virtual std::unique_ptr<TLobObjectFactory> CreateLobObjectFactory() = 0;
  virtual std::unique_ptr<TLobCmdLineProcessor> CreateCmdLineProcessor();

private:
  std::unique_ptr<TDBObjectFactory> FDBObjectFactory;
  std::unique_ptr<TLobObjectFactory> FLobObjectFactory;
  std::unique_ptr<TWindowServices> FWindowServices;
  std::unique_ptr<TSessionManager> FSessionManager;
};
