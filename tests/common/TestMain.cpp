#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "UCommandLine.h"
#include "UMessageBoxHandler.h"

// A test executable may supply its own application object (for example the
// program's own) by defining this function.
__attribute__((weak)) QApplication* CreateTestApplication(int& argc, char** argv) {
  return new QApplication(argc, argv);
}

int main(int argc, char** argv) {
  // A home of its own for every test process.
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sv-test-XXXXXX"));
  if (!home.isValid())
    return 2;
  const QString h = home.path();
  for (const char* sub : {"config", "data", "cache", "runtime", "Documents"})
    QDir(h).mkpath(QString::fromLatin1(sub));
  QFile::setPermissions(h + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", h.toUtf8());
  qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (h + "/Documents").toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  ::testing::InitGoogleTest(&argc, argv);
  // The program under test sees itself as "sorvanto" run without arguments.
  TCommandLine::Set(QStringList{QStringLiteral("/usr/bin/sorvanto")});
  std::unique_ptr<QApplication> app(CreateTestApplication(argc, argv));
  // Boxes nobody scripted open as the window program opens them.
  TMessageBoxHandler::Install();
  return RUN_ALL_TESTS();
}
