#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "TestProcess.h"
#include "UMessageBoxHandler.h"

// A test executable may supply its own application object (for example the
// program's own) by defining this function.
__attribute__((weak)) QApplication* CreateTestApplication(int& argc, char** argv) {
  return new QApplication(argc, argv);
}

int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/sv-test-XXXXXX"));
  if (!PrepareTestProcess(home, argc, argv))
    return 2;
  std::unique_ptr<QApplication> app(CreateTestApplication(argc, argv));
  // Boxes nobody scripted open as the window program opens them.
  TMessageBoxHandler::Install();
  return RUN_ALL_TESTS();
}
