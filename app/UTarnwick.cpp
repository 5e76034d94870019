#include "UTarnwick.h"

#include <QApplication>
#include <cstdio>

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UExceptionStat.h"
#include "ULobCmdLineProcessor.h"
#include "ULobObjectFactory.h"
#include "UMainForm.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "USessionManager.h"
#include "UTarnwickSessionObjectFactory.h"

TTarnwick::TTarnwick() {
  if (App)
    throw EAbort();
  App = this;
}

TTarnwick::~TTarnwick() {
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
    FSessionManager = std::make_unique<TSessionManager>();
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
    processor->Run();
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
  // Until the error report dialog exists, an error that escapes a handler
  // is shown in a plain error box (after it was logged).
  const bool ownReport = !TExceptionStat::OnShowExceptionReport;
  if (ownReport)
    TExceptionStat::OnShowExceptionReport = [](const QString& message) {
      TMessageService::Error(message);
    };
  {
    TMainForm form(FDBObjectFactory.get());
    form.OnLogon = [this] { return Logon(); };
    form.show();
    QApplication::exec();
  }
  if (ownReport)
    TExceptionStat::OnShowExceptionReport = nullptr;
}

QString TTarnwick::GetSystemInfo() {
  QString info = TDataApp::GetSystemInfo();
  if (FDBObjectFactory && FDBObjectFactory->GetConnection()->IsOpen())
    info += QStringLiteral("\r\nDB Version: ") + FDBObjectFactory->GetConnection()->ServerVersion();
  return info;
}

bool TTarnwick::Logon() {
  TDBLogon* logon = FDBObjectFactory->GetDBLogon();
  logon->Connection()->Close();
  return logon->LogonWithDialog();
}
