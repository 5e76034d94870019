/*
 * Holds the state shared by every application object: the name taken from the executable path at
 * construction, and the choice Run makes between modes. When arguments follow the executable, Run
 * returns RunCommandLine's result as the process exit code. Otherwise it sets window mode,
 * attaches an error-level log file and runs the window. HandleException shows its report only in
 * window mode.
 */
#include "UApp.h"

#include <QFileInfo>

#include "UCommandLine.h"
#include "UException.h"
#include "UExceptionStat.h"
#include "UFileLogAppender.h"
#include "ULog.h"
#include "ULogger.h"
#include "UStorage.h"
#include "USystemInfo.h"

TApp* TApp::App = nullptr;
int TApp::ProcessExitCode = 0;

TApp::TApp() : FAppName(AppNameOf(TCommandLine::ParamStr(0))) {}

TApp::~TApp() = default;

QString TApp::AppNameOf(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  // Only the first case-sensitive ".exe" goes, wherever it is: "tool.exe" gives "tool",
  // "a.exe.bak" gives "a.bak", "TOOL.EXE" stays.
  int i = name.indexOf(QLatin1String(".exe"));
  if (i >= 0)
    name.remove(i, 4);
  return name;
}

TApp* TApp::Instance() {
  if (!App)
    throw Exception(QStringLiteral("TApp not create."));
  return App;
}

bool TApp::IsWindowMode() {
  return App && App->FWindowMode;
}

bool TApp::IsCommandLineMode() {
  return TCommandLine::ParamCount() > 0;
}

void TApp::Initialize() {}

int TApp::RunCommandLine() {
  return 0;
}

void TApp::Run() {
  TLog::GetGlobalLogger()->Debug(QStringLiteral("Start ") + FAppName);
  Initialize();
  if (IsCommandLineMode()) {
    try {
      ProcessExitCode = RunCommandLine();
    } catch (const std::exception& e) {
      TLog::GetGlobalLogger()->Debug(ExceptionMessage(e));
    }
    return;
  }
  FWindowMode = true;
  StartLogging();
  try {
    RunWindow();
  } catch (...) {
    StopLogging();
    throw;
  }
  StopLogging();
}

void TApp::StartLogging() {
  FFileLogAppender = TFileLogAppender::Create(GetExceptionLogFileName(FAppName));
  FFileLogAppender->SetErrorLevel();
  TLog::GetGlobalLogger()->AddAppender(FFileLogAppender.get());
  TExceptionStat::Start();
}

void TApp::StopLogging() {
  FFileLogAppender.reset();
  TExceptionStat::Stop();
}

void TApp::HandleException(const QString& message) {
  try {
    TLog::GetGlobalLogger()->Error(message);
  } catch (const std::exception&) {
    // A log file that cannot be written must not hide the original error.
  }
  if (FWindowMode && TExceptionStat::OnShowExceptionReport)
    TExceptionStat::OnShowExceptionReport(message);
  TExceptionStat::Clear();
}

QString TApp::GetSystemInfo() {
  return GetBaseSystemInfo();
}
