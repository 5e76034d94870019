#pragma once

#include <QStringList>

// The process's arguments as the program entry received them: ParamStr(0) is
// the executable, ParamCount the number of arguments after it.
class TCommandLine {
public:
  static void Set(int argc, char** argv);
  static void Set(const QStringList& args);
  static int ParamCount();
  static QString ParamStr(int i);
  static const QStringList& Args();
  // The name the program goes by in its messages: the executable's file
  // name ("sorvanto", "sorvanto-cli"); "sorvanto" before Set.
  static QString ProgramName();
};
