/*
 * Owns the program-wide services and runs either the window or the command line. Construction has
 * two steps: the constructor claims the single App slot, and CreateServices then builds the DB
 * factory, the LOB factory on top of it and the session manager. Teardown resets the window
 * services before the factories. The window services exist only when the desktop program hands
 * them over.
 */
#include "UTarnwick.h"

#include <cstdio>

#include "UCmdLineProcessor.h"
#include "UDBLogon.h"
#include "UDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UExceptionStat.h"
#include "ULobCmdLineProcessor.h"
#include "ULobObjectFactory.h"
#include "UPgConnection.h"
#include "UReportRedactor.h"
#include "USSHConnection.h"
#include "USSHConnectionOption.h"
#include "USessionManager.h"
#include "UTarnwickSessionObjectFactory.h"
#include "UWindowServices.h"

TTarnwick::TTarnwick() {
  // App holds one application object at a time; a second one is refused.
  if (App)
    throw EAbort();
  App = this;
}

TTarnwick::~TTarnwick() {
  // The window's batch-file creator points into the factory's logon.
  FWindowServices.reset();
  FDBObjectFactory.reset();
  FLobObjectFactory.reset();
  FSessionManager.reset();
  // Only the object that holds App clears it.
  if (App == this)
    App = nullptr;
}

void TTarnwick::CreateServices() {
  try {
    FDBObjectFactory = CreateDBObjectFactory();
    // Source and destination point at the same factory, so both sides use one logon.
    SourceDBObjectFactory = FDBObjectFactory.get();
    DestDBObjectFactory = FDBObjectFactory.get();
    FLobObjectFactory = CreateLobObjectFactory();
    FSessionManager = std::make_unique<TSessionManager>();
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    if (TExceptionStat::OnShowExceptionReport)
      TExceptionStat::OnShowExceptionReport(ExceptionMessage(e));
    throw EAbort();
  }
}

void TTarnwick::SetWindowServices(std::unique_ptr<TWindowServices> window) {
  FWindowServices = std::move(window);
}

TLogonBatchFileCreator* TTarnwick::BatchFileCreator() const {
  // Null on the command line, where no window services are set.
  return FWindowServices ? FWindowServices->BatchFileCreator() : nullptr;
}

std::unique_ptr<TDBObjectFactory> TTarnwick::CreateDBObjectFactory() {
  return std::make_unique<TDBObjectFactory>(QStringLiteral("PostgreSQL"));
}

std::unique_ptr<TLobCmdLineProcessor> TTarnwick::CreateCmdLineProcessor() {
  return std::make_unique<TLobCmdLineProcessor>();
}

int TTarnwick::RunCommandLine() {
  try {
    std::unique_ptr<TLobCmdLineProcessor> processor = CreateCmdLineProcessor();
    processor->SetDBObjectFactory(FDBObjectFactory.get());
    auto sessionFactory = std::make_unique<TTarnwickSessionObjectFactory>(*FLobObjectFactory);
    processor->SetSessionObjectFactory(sessionFactory.get());
    // The log shows no password of the logon, wherever a script names it.
    TReportRedactor::OnKnownSecrets = [this] { return KnownPasswords(); };
    processor->Run();
    TReportRedactor::OnKnownSecrets = nullptr;
    const int exitCode = processor->ExitCode();
    // sessionFactory is declared after processor, so it would be destroyed first at scope end.
    // Resetting here destroys the processor while the factory it points to still exists.
    processor.reset();
    return exitCode;
  } catch (const std::exception& e) {
    // The processor reports its own failures; this is one it could not.
    std::fprintf(stderr, "%s: %s\n", qPrintable(AppName()), qPrintable(ExceptionMessage(e)));
    return ecSetupFailed;
  }
}

void TTarnwick::Run() {
  TApp::Run();
  // After TApp::Run returns, the application object deletes itself, which also clears App.
  delete Instance();
}

void TTarnwick::RunWindow() {
  // The command-line program never sets window services, so a window request there ends in this
  // error, which suggests a task run instead.
  if (!FWindowServices)
    throw Exception(QStringLiteral("This program has no window; run it with a task, for "
                                   "example: %1 task=nightly.elt logfile=nightly.log")
                        .arg(AppName()));
  FWindowServices->RunWindow(*this);
}

// Any part of the logon may be missing, so each is checked for null before its passwords are read.
// Empty entries and duplicates are dropped: a connection password equal to the option's appears
// once.
QStringList TTarnwick::KnownPasswords() const {
  QStringList secrets;
  if (!FDBObjectFactory)
    return secrets;
  TDBLogon* logon = FDBObjectFactory->GetDBLogon();
  if (!logon)
    return secrets;
  if (logon->Connection())
    secrets << logon->Connection()->Password();
  if (TDBLogonOption* option = logon->LogonOption()) {
    secrets << option->Password;
    if (option->SSHOption())
      secrets << option->SSHOption()->SSHPassword << option->SSHOption()->SSHKeyPassphrase;
  }
  if (logon->Tunnel())
    secrets << logon->Tunnel()->Password() << logon->Tunnel()->KeyPassphrase();
  secrets.removeAll(QString());
  secrets.removeDuplicates();
  return secrets;
}

QString TTarnwick::GetSystemInfo() {
  QString info = TDataApp::GetSystemInfo();
  if (FDBObjectFactory && FDBObjectFactory->GetConnection()->IsOpen()) {
    info += QStringLiteral("\r\nDB Version: ") + FDBObjectFactory->GetConnection()->ServerVersion();
    info += QStringLiteral("\r\nDB Connection: ") + FDBObjectFactory->GetDBLogon()->SecurityText();
  }
  return info;
}

bool TTarnwick::Logon() {
  TDBLogon* logon = FDBObjectFactory->GetDBLogon();
  // Closing first makes the dialog log on afresh rather than keep the current connection.
  logon->Connection()->Close();
  return logon->LogonWithDialog();
}
