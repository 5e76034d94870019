#pragma once

#include <memory>

#include "UWindowServices.h"

class TSorvanto;

// The window run of the LOB editor: the main window with its dialogs, the
// batch-file creator they hand saved tasks to, the error report and the
// help window.
class TTarnwickWindow : public TWindowServices {
public:
  // The creator stores the logon of the application's factory on both
  // sides; the session manager hands saved tasks to it.
  explicit TTarnwickWindow(TTarnwick& app);
  ~TTarnwickWindow() override;

  TLogonBatchFileCreator* BatchFileCreator() const override { return FBatchFileCreator.get(); }
  void RunWindow(TTarnwick& app) override;

  // What the desktop program sets up before its application object exists:
  // the engine's modules and the roles only the windows use.
  static void InitializeModules();
  // The application object with these windows, made on first use.
  static TSorvanto* Instance();

private:
  std::unique_ptr<TLogonBatchFileCreator> FBatchFileCreator;
};
