#pragma once

#include <QString>
#include <QStringList>

// Starts what the Open With viewer opens. Tests may put another one in
// place.
class TOpenWithLauncher {
public:
  virtual ~TOpenWithLauncher() = default;
  // Starts the program with the arguments, never through a shell; false,
  // with the reason in error, when it cannot be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments, QString& error);

  // The program and arguments of an "Execute with" command for the file:
  // a path to an existing file is the program itself, blanks and all;
  // anything else is split as a command line, its desktop field codes
  // (%f, %u, ...) becoming the file. The file is always one argument, the
  // last when the command has no field code for it.
  static void CommandFor(const QString& command, const QString& fileName, QString& program,
                         QStringList& arguments);

  // The launcher in use; replacing it does not take ownership, nullptr
  // restores the standard one.
  static TOpenWithLauncher* Instance();
  static void SetInstance(TOpenWithLauncher* launcher);
};
