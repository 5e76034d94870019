#include "UTarnwick.h"

#include <QApplication>
#include <QStyle>
#include <cstdio>

#include "UAppIcon.h"
#include "UAppStyle.h"
#include "UDBLogon.h"
#include "UDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UDialogFactory.h"
#include "UExceptionReport.h"
#include "UExceptionStat.h"
#include "UHelpForm.h"
#include "UHelpService.h"
#include "ULobCmdLineProcessor.h"
#include "ULobObjectFactory.h"
#include "ULogonBatchFileCreator.h"
#include "UMainForm.h"
#include "UPgConnection.h"
#include "UReportRedactor.h"
#include "USSHConnection.h"
#include "USessionManager.h"
#include "UTarnwickFormManager.h"
#include "UTarnwickSessionObjectFactory.h"

TTarnwick::TTarnwick() {
  if (App)
    throw EAbort();
  App = this;
}

TTarnwick::~TTarnwick() {
  // The creator points into the factory's logon.
  FBatchFileCreator.reset();
  FDBObjectFactory.reset();
  FLobObjectFactory.reset();
  FSessionManager.reset();
  if (App == this)
    App = nullptr;
}

void TTarnwick::CreateServices() {
  try {
    FDBObjectFactory = CreateDBObjectFactory();
    SourceDBObjectFactory = FDBObjectFactory.get();
    DestDBObjectFactory = FDBObjectFactory.get();
    FLobObjectFactory = CreateLobObjectFactory();
    // Scripts store the logon of the running program, the same on both
    // sides.
    FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
    FBatchFileCreator->ParamName = QStringLiteral("task");
    TDBLogonOption* logon = FDBObjectFactory->GetDBLogon()->LogonOption();
    FBatchFileCreator->SourceLogonOption = logon;
    FBatchFileCreator->TargetLogonOption = logon;
    FSessionManager = std::make_unique<TSessionManager>();
    FSessionManager->OnMakeBatchFile = [this](const QString& taskFile) {
      FBatchFileCreator->ShowDialogFor(taskFile);
    };
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    if (TExceptionStat::OnShowExceptionReport)
      TExceptionStat::OnShowExceptionReport(ExceptionMessage(e));
    throw EAbort();
  }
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
    processor.reset();
    return exitCode;
  } catch (const std::exception& e) {
    // The processor reports its own failures; this is one it could not.
    std::fprintf(stderr, "sorvanto: %s\n", qPrintable(ExceptionMessage(e)));
    return ecSetupFailed;
  }
}

void TTarnwick::Run() {
  TApp::Run();
  delete Instance();
}

void TTarnwick::RunWindow() {
  // The name only: a display name would make the platform append " — Sorvanto"
  // to every caption, which already carry the name where they should.
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  // Every window shows the program's own icon, not the toolkit's.
  QApplication::setWindowIcon(AppIcon());
  QApplication::setStyle(new TAppStyle(QApplication::style()->name()));
  // An error that escapes a handler is shown in the error report (after it
  // was logged); a report never carries the passwords of the logon.
  const bool ownReport = !TExceptionStat::OnShowExceptionReport;
  InstallExceptionReport();
  // The manual opens inside the program, so help works without a desktop.
  InstallHelpWindow();
  TReportRedactor::OnKnownSecrets = [this] { return KnownPasswords(); };
  {
    TMainForm form(FDBObjectFactory.get());
    form.OnLogon = [this] { return Logon(); };
    form.DialogFactory->BatchFileCreator = FBatchFileCreator.get();
    form.FormManager->Transfer.LobObjectFactory = FLobObjectFactory.get();
    form.FormManager->Transfer.SessionManager = FSessionManager.get();
    form.show();
    QApplication::exec();
  }
  TReportRedactor::OnKnownSecrets = nullptr;
  THelpService::OnShowTopic = nullptr;
  if (ownReport)
    TExceptionStat::OnShowExceptionReport = nullptr;
}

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
  logon->Connection()->Close();
  return logon->LogonWithDialog();
}
