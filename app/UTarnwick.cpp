#include "UTarnwick.h"

#include <QApplication>

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UExceptionStat.h"
#include "UMainForm.h"
#include "UMessageService.h"
#include "UPgConnection.h"

TTarnwick::TTarnwick() {
  if (App)
    throw EAbort();
  App = this;
}

TTarnwick::~TTarnwick() {
  FDBObjectFactory.reset();
  if (App == this)
    App = nullptr;
}

void TTarnwick::CreateServices() {
  try {
    FDBObjectFactory = CreateDBObjectFactory();
    SourceDBObjectFactory = FDBObjectFactory.get();
    DestDBObjectFactory = FDBObjectFactory.get();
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

void TTarnwick::Run() {
  TApp::Run();
  delete Instance();
}

void TTarnwick::RunWindow() {
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  QApplication::setApplicationDisplayName(QStringLiteral("Sorvanto"));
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
