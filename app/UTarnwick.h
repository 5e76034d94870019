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

// The LOB editor: owns the program-wide service objects, runs the window or
// the command line. Other layers reach the services through Instance(); it
// and the accessors are inline so that including this header needs no link
// to the application library.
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
  TLogonBatchFileCreator* BatchFileCreator() const { return FBatchFileCreator.get(); }

  void Run() override;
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
  std::unique_ptr<TLogonBatchFileCreator> FBatchFileCreator;
  std::unique_ptr<TSessionManager> FSessionManager;
};
