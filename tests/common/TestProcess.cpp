/*
 * Gives each test process a home inside the given temporary folder, with its XDG folders beneath
 * it. It selects an offscreen display unless one is already chosen, lets gtest parse its flags,
 * and fixes the program's command line. Both mains call it before creating the application object,
 * which then sees this environment.
 */
#include "TestProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "UCommandLine.h"

bool PrepareTestProcess(QTemporaryDir& home, int& argc, char** argv) {
  if (!home.isValid())
    return false;
  const QString h = home.path();
  for (const char* sub : {"config", "data", "cache", "runtime", "Documents"})
    QDir(h).mkpath(QString::fromLatin1(sub));
  // The XDG base directory spec expects the runtime folder to be owner-only (0700).
  QFile::setPermissions(h + "/runtime",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  qputenv("HOME", h.toUtf8());
  qputenv("XDG_CONFIG_HOME", (h + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (h + "/data").toUtf8());
  qputenv("XDG_CACHE_HOME", (h + "/cache").toUtf8());
  qputenv("XDG_RUNTIME_DIR", (h + "/runtime").toUtf8());
  qputenv("XDG_DOCUMENTS_DIR", (h + "/Documents").toUtf8());
  // A platform the caller set is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  ::testing::InitGoogleTest(&argc, argv);
  // The program under test sees itself as "sorvanto" run without arguments.
  TCommandLine::Set(QStringList{QStringLiteral("/usr/bin/sorvanto")});
  return true;
}
