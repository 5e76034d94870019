/*
 * Creates the PostgreSQL edition once and sets up the modules that must exist before it.
 */
#include "USorvanto.h"

#include "UAppSettings.h"
#include "UDBImportSettings.h"
#include "ULobObjectFactory.h"
#include "ULog.h"
#include "UPostgresDBClassInit.h"
#include "UTarnwickSettings.h"

TSorvanto* TSorvanto::Instance() {
  if (!App) {
    // The constructor claims App. If CreateServices throws, deleting the object clears App again
    // in the destructor, so a later call can try anew.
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

std::unique_ptr<TLobObjectFactory> TSorvanto::CreateLobObjectFactory() {
  // The LOB factory is built on the DB factory, which CreateServices creates first.
  return std::make_unique<TLobObjectFactory>(DBObjectFactory());
}
