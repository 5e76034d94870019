/*
 * Runs the update check against a local HTTPS test server, changing config.ini's VersionUrl and
 * the server's answer for each case. Each report must start with the installed version, contain
 * the expected phrase and never echo the answer's script text.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ReportServer.h"
#include "SupportTestUtil.h"
#include "TestEnv.h"
#include "UStorage.h"
#include "UUpdateCheck.h"

// With a version file named in config.ini, the check reads the newest
// version from it and compares; what it cannot read is said, never shown
// as it came.
TEST(UpdateCheck, ReadsTheVersionFileOrSaysWhyNot) {
  QTemporaryDir certs;
  TReportServer server;
  QString error;
  ASSERT_TRUE(server.Start(certs.path(), error)) << qPrintable(error);
  const QString installed = TUpdateCheck::InstalledVersion();
  EXPECT_EQ(installed, SV_TEST_VERSION);
  // The version file is served by the same server, reached by swapping the report path for
  // version.txt.
  const QString https = QString(server.Url()).replace("report_exception.php", "version.txt");
  const struct {
    QString Url;
    QByteArray Answer;
    QString Says; // besides the installed version
  } cases[] = {
      {"", "", "package manager"},
      {https, "99.0.1\n", "Version 99.0.1 is available."},
      {https, "v" + QByteArray(SV_TEST_VERSION), "It is the latest version."},
      {https, "0.0.1", "It is the latest version."},
      {https, "<html><script>alert(1)</script>", "holds no version number."},
      {https, QByteArray(5000, '9'), "could not be read"},
      {"http://127.0.0.1:9/version.txt", "", "is no https address; it was not read."},
      {"https://127.0.0.1:9/version.txt", "", "could not be read from"},
  };
  for (const auto& c : cases) {
    // config.ini is deleted before each case so one case's VersionUrl cannot carry into the next;
    // the first case thus runs with none set.
    QFile::remove(GetConfigIniFileName());
    if (!c.Url.isEmpty())
      WriteConfig("Support", "VersionUrl", c.Url);
    server.Answer = c.Answer;
    const QString text = TUpdateCheck::Run();
    EXPECT_TRUE(text.startsWith("Sorvanto " + installed + " is installed.")) << qPrintable(text);
    EXPECT_TRUE(text.contains(c.Says)) << qPrintable(c.Url) << ": " << qPrintable(text);
    EXPECT_FALSE(text.contains("script")) << qPrintable(text);
  }
}
