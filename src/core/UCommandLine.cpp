/*
 * Keeps the arguments in one function-local list that Set overwrites. Before Set, ParamCount is 0
 * and ParamStr returns an empty string.
 */
#include "UCommandLine.h"

#include <QFileInfo>

namespace {
QStringList& Store() {
  static QStringList args;
  return args;
}
} // namespace

void TCommandLine::Set(int argc, char** argv) {
  QStringList args;
  for (int i = 0; i < argc; ++i)
    args << QString::fromLocal8Bit(argv[i]);
  Set(args);
}

void TCommandLine::Set(const QStringList& args) {
  Store() = args;
}

int TCommandLine::ParamCount() {
  // An empty list gives 0, not -1, because the executable's own entry is never counted.
  return Store().isEmpty() ? 0 : Store().size() - 1;
}

QString TCommandLine::ParamStr(int i) {
  return Store().value(i);
}

const QStringList& TCommandLine::Args() {
  return Store();
}

QString TCommandLine::ProgramName() {
  const QString name = QFileInfo(ParamStr(0)).fileName();
  return name.isEmpty() ? QStringLiteral("sorvanto") : name;
}
