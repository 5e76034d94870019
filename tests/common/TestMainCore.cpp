#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "TestProcess.h"

// The main of the engine's tests: no window library, as in sorvanto-cli.
int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sv-test-XXXXXX"));
  if (!PrepareTestProcess(home, argc, argv))
    return 2;
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
