#include "UTarnwickWindow.h"

#include <QApplication>
#include <QStyle>

#include "UAppIcon.h"
#include "UAppStyle.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDialogFactory.h"
#include "UExceptionReport.h"
#include "UExceptionStat.h"
#include "UHelpForm.h"
#include "UHelpService.h"
#include "ULobObjectFactory.h"
#include "ULogonBatchFileCreator.h"
#include "UMainForm.h"
#include "UPostgresFormClassInit.h"
#include "UReportRedactor.h"
#include "USessionManager.h"
#include "USorvanto.h"
#include "UTarnwickFormManager.h"

TTarnwickWindow::TTarnwickWindow(TTarnwick& app) {
  // Scripts store the logon of the running program, the same on both
  // sides.
  FBatchFileCreator = std::make_unique<TLogonBatchFileCreator>();
  FBatchFileCreator->ParamName = QStringLiteral("task");
  TDBLogonOption* logon = app.DBObjectFactory()->GetDBLogon()->LogonOption();
  FBatchFileCreator->SourceLogonOption = logon;
  FBatchFileCreator->TargetLogonOption = logon;
  TLogonBatchFileCreator* creator = FBatchFileCreator.get();
  app.SessionManager()->OnMakeBatchFile = [creator](const QString& taskFile) {
    creator->ShowDialogFor(taskFile);
  };
}

TTarnwickWindow::~TTarnwickWindow() = default;

void TTarnwickWindow::InitializeModules() {
  TSorvanto::InitializeModules();
  RegisterPostgresFormClasses();
}

TSorvanto* TTarnwickWindow::Instance() {
  const bool made = !TApp::App;
  TSorvanto* app = TSorvanto::Instance();
  if (made)
    app->SetWindowServices(std::make_unique<TTarnwickWindow>(*app));
  return app;
}

void TTarnwickWindow::RunWindow(TTarnwick& app) {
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
  TReportRedactor::OnKnownSecrets = [&app] { return app.KnownPasswords(); };
  // Each run of a window keeps its session in the data folder.
  app.LobObjectFactory()->KeepRecentSession = true;
  {
    TMainForm form(app.DBObjectFactory());
    form.OnLogon = [&app] { return app.Logon(); };
    form.DialogFactory->BatchFileCreator = FBatchFileCreator.get();
    form.FormManager->Transfer.LobObjectFactory = app.LobObjectFactory();
    form.FormManager->Transfer.SessionManager = app.SessionManager();
    form.show();
    QApplication::exec();
  }
  TReportRedactor::OnKnownSecrets = nullptr;
  THelpService::OnShowTopic = nullptr;
  if (ownReport)
    TExceptionStat::OnShowExceptionReport = nullptr;
}
