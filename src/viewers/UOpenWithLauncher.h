#pragma once

#include <QString>
#include <QStringList>

// Starts what the Open With viewer opens. Tests put a recording one in
// place to see what would be started.
class TOpenWithLauncher {
public:
  virtual ~TOpenWithLauncher() = default;
  // Opens the file with the desktop's default application; false when the
  // desktop cannot (no launcher installed, no application for the type).
  virtual bool OpenDocument(const QString& fileName);
  // Starts the program with the arguments, never through a shell; false
  // when it cannot be started.
  virtual bool StartProgram(const QString& program, const QStringList& arguments);

  // The launcher in use; replacing it does not take ownership, nullptr
  // restores the standard one.
  static TOpenWithLauncher* Instance();
  static void SetInstance(TOpenWithLauncher* launcher);
};
