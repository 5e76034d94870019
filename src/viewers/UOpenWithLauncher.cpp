/*
 * Turns an "Execute with" command and a file name into a program and its arguments, then starts
 * that program detached. Before starting, it checks the program and reports plain reasons for the
 * usual failures. Callers reach the launcher through Instance, a process-wide pointer that
 * SetInstance can redirect and that falls back to a static standard launcher.
 */
#include "UOpenWithLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {
TOpenWithLauncher StandardLauncher;
// Never null, because SetInstance maps nullptr back to StandardLauncher.
TOpenWithLauncher* Current = &StandardLauncher;
} // namespace

bool TOpenWithLauncher::StartProgram(const QString& program, const QStringList& arguments,
                                     QString& error) {
  // Said plainly before the start, which reports these less clearly.
  if (!program.contains(u'/')) {
    // A bare name (no slash) must resolve on PATH. A path must exist and be an executable file.
    if (QStandardPaths::findExecutable(program).isEmpty()) {
      error = QStringLiteral("there is no such program on the PATH");
      return false;
    }
  } else if (const QFileInfo info(program); !info.exists()) {
    error = QStringLiteral("the file does not exist");
    return false;
  } else if (!info.isFile() || !info.isExecutable()) {
    error = QStringLiteral("the file is not an executable program");
    return false;
  }
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  // Standard input comes from the null device, so the started program cannot wait on input from
  // this process.
  process.setStandardInputFile(QProcess::nullDevice());
  // Detached, so the program keeps running after the local QProcess goes out of scope.
  if (process.startDetached())
    return true;
  error = process.errorString();
  return false;
}

void TOpenWithLauncher::CommandFor(const QString& command, const QString& fileName,
                                   QString& program, QStringList& arguments) {
  arguments.clear();
  const QString trimmed = command.trimmed();
  // An existing file path is taken whole, so blanks inside it are never split into arguments.
  if (QFileInfo(trimmed).isFile()) {
    program = trimmed;
    arguments << fileName;
    return;
  }
  QStringList parts = QProcess::splitCommand(trimmed);
  program = parts.isEmpty() ? QString() : parts.takeFirst();
  bool placed = false;
  for (const QString& part : parts) {
    static const QStringList fileCodes = {QStringLiteral("%f"), QStringLiteral("%F"),
                                          QStringLiteral("%u"), QStringLiteral("%U")};
    // For example, "viewer --page 1 %f %U" gives the program "viewer" and the arguments "--page",
    // "1" and the file. The file appears once, however many codes there are. A part "%i" is
    // dropped, and "100%%" becomes "100%".
    if (fileCodes.contains(part)) {
      if (!placed)
        arguments << fileName;
      placed = true;
    } else if (part.size() == 2 && part[0] == u'%' && part[1] != u'%') {
      continue; // an icon, a name or another field code with no value here
    } else {
      arguments << QString(part).replace(QLatin1String("%%"), QLatin1String("%"));
    }
  }
  // With no field code, the file goes last.
  if (!placed)
    arguments << fileName;
}

TOpenWithLauncher* TOpenWithLauncher::Instance() {
  return Current;
}

void TOpenWithLauncher::SetInstance(TOpenWithLauncher* launcher) {
  Current = launcher ? launcher : &StandardLauncher;
}
