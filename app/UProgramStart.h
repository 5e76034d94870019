#pragma once

#include <functional>

class TTarnwick;

// What both programs, the desktop one and the command-line one, do around
// their application object.
class TProgramStart {
public:
  // Guards the secrets of the command line and answers --help. True when
  // that already ended the run; exitCode is then the process's.
  static bool Answered(int argc, char** argv, int& exitCode);
  // Sets up the modules, makes the application object and runs it; returns
  // the process's exit code. A start-up that fails is told on standard
  // error and gives 1.
  static int Run(const std::function<void()>& initializeModules,
                 const std::function<TTarnwick*()>& instance);
};
