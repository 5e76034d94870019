/*
 * Tests the application singleton, the program-name rule and the system probes. TTestApp registers
 * itself as the instance only for its lifetime, so Instance() throws before and after that scope.
 * The port test uses local listeners to show that the probe matches whole port numbers, not digit
 * suffixes.
 */
#include <QTcpServer>
#include <gtest/gtest.h>

#include "UApp.h"
#include "UException.h"
#include "USystemInfo.h"

namespace {
// Stores itself in App while alive and clears it on destruction; RunWindow does nothing, so no
// window opens.
class TTestApp : public TApp {
public:
  TTestApp() { App = this; }
  ~TTestApp() override { App = nullptr; }
  void RunWindow() override {}
};
} // namespace

TEST(App, AppNameDropsTheFirstLowerCaseExe) {
  struct {
    const char* path;
    const char* name;
  } cases[] = {{"/usr/bin/sorvanto", "sorvanto"},
               {"/opt/x/Sorvanto.exe", "Sorvanto"},
               {"/opt/x/Sorvanto.EXE", "Sorvanto.EXE"},
               {"a.exe.exe", "a.exe"},
               {"my.exe-tool", "my-tool"}};
  for (auto& c : cases)
    EXPECT_EQ(TApp::AppNameOf(c.path), c.name) << c.path;
}

TEST(App, InstanceExistsOnlyWhileTheObjectDoes) {
  try {
    TApp::Instance();
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TApp not create.");
  }
  EXPECT_FALSE(TApp::IsWindowMode());
  {
    TTestApp app;
    EXPECT_EQ(TApp::Instance(), &app);
    EXPECT_FALSE(TApp::IsWindowMode());
    // The name comes from the command line that PrepareTestProcess sets.
    EXPECT_EQ(app.AppName(), "sorvanto");
    // The report's lines are joined by CR LF.
    QStringList info = app.GetSystemInfo().split("\r\n");
    ASSERT_EQ(info.size(), 3);
    EXPECT_TRUE(info[1].startsWith("System Language: "));
    EXPECT_TRUE(info[2].startsWith("System Decimal Separator: "));
  }
  EXPECT_THROW(TApp::Instance(), Exception);
}

TEST(SystemInfo, PortProbeChecksTheExactPort) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  int port = server.serverPort();
  EXPECT_TRUE(IsPortListening(port));
  // A port whose digits end the listening one's must not count.
  int suffix = port % 10000;
  QTcpServer probe;
  // A successful listen shows the suffix port was free; once closed, nothing listens there, so the
  // probe must say false.
  if (suffix > 0 && suffix != port && probe.listen(QHostAddress::LocalHost, suffix)) {
    probe.close();
    EXPECT_FALSE(IsPortListening(suffix));
  }
  server.close();
  EXPECT_FALSE(IsPortListening(port));
  EXPECT_FALSE(IsPortListening(0));
  EXPECT_TRUE(GetOSVersionText().contains("64-bit"));
  EXPECT_TRUE(IsOS64Bit());
}
