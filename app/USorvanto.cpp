#include "USorvanto.h"

#include "UAppSettings.h"
#include "UDBImportSettings.h"
#include "ULog.h"
#include "UPostgresDBClassInit.h"
#include "UTarnwickSettings.h"

TSorvanto* TSorvanto::Instance() {
  if (!App) {
    auto* app = new TSorvanto();
    try {
      app->CreateServices();
    } catch (...) {
      delete app;
      throw;
    }
  }
  return static_cast<TSorvanto*>(App);
}

void TSorvanto::InitializeModules() {
  TLog::GetGlobalLogger();
  TAppSettings::Load();
  TDBImportSettings::Load();
  TTarnwickSettings::Load();
  RegisterPostgresClasses();
}
