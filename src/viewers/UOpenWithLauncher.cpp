#include "UOpenWithLauncher.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {
TOpenWithLauncher StandardLauncher;
TOpenWithLauncher* Current = &StandardLauncher;
} // namespace

bool TOpenWithLauncher::OpenDocument(const QString& fileName) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

bool TOpenWithLauncher::StartProgram(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments);
}

TOpenWithLauncher* TOpenWithLauncher::Instance() {
  return Current;
}

void TOpenWithLauncher::SetInstance(TOpenWithLauncher* launcher) {
  Current = launcher ? launcher : &StandardLauncher;
}
