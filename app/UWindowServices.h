#pragma once

class TLogonBatchFileCreator;
class TTarnwick;

// What only the desktop program has: its windows and the services that show
// them. The application object runs without one on the command line, so the
// command-line program links no widget library.
class TWindowServices {
public:
  virtual ~TWindowServices() = default;
  // Writes scripts for saved tasks through its dialog; owned here.
  virtual TLogonBatchFileCreator* BatchFileCreator() const = 0;
  // Shows the main window and runs the message loop until it closes.
  virtual void RunWindow(TTarnwick& app) = 0;
};
