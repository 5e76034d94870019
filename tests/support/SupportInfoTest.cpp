#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <libssh/libssh.h>

#include "SupportTestUtil.h"
#include "TScriptedMessageHandler.h"
#include "UDesktopLauncher.h"
#include "UDialogFactory.h"
#include "UStorage.h"

namespace {

QString Versions() {
  return QString("Qt %1|libpq %2.%3|libssh %4")
      .arg(qVersion())
      .arg(PQlibVersion() / 10000)
      .arg(PQlibVersion() % 10000)
      .arg(ssh_version(0));
}

} // namespace

TEST(SupportInfo, ShowsVersionsAndSystemAndCopiesThem) {
  TDialogFactory factory;
  QString text;
  WhenModal("SupportInfoForm", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "Support Info");
    text = w->findChild<QPlainTextEdit*>("memInfo")->toPlainText();
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(w->findChild<QPushButton*>("btnCopy"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    QTest::mouseClick(w->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
  });
  factory.ShowSupportInfo();
  ASSERT_FALSE(text.isEmpty()) << "the box did not show";
  EXPECT_TRUE(text.startsWith("Program: " SV_TEST_VERSION)) << qPrintable(text);
  for (const QString& v : Versions().split('|'))
    EXPECT_TRUE(text.contains(v)) << qPrintable(v) << " missing in " << qPrintable(text);
  EXPECT_TRUE(text.contains("System Language: ")) << "the system's part";
  EXPECT_FALSE(text.contains('\r'));
}

TEST(SupportInfo, AboutShowsVersionBuildLibrariesAndLicences) {
  TDialogFactory factory;
  QString version, details;
  WhenModal("AboutBox", [&](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), "About Sorvanto");
    version = w->findChild<QLabel*>("lblVersion")->text();
    details = w->findChild<QPlainTextEdit*>("memLibraries")->toPlainText();
    static_cast<QDialog*>(w)->accept();
  });
  factory.ShowAbout();
  EXPECT_TRUE(version.startsWith("Version " SV_TEST_VERSION)) << qPrintable(version);
  for (const QString& v : Versions().split('|'))
    EXPECT_TRUE(details.contains(v)) << qPrintable(v);
  EXPECT_TRUE(details.contains("libpq: PostgreSQL Licence"));
}

TEST(SupportInfo, HomePageAndSupportMailComeFromSettings) {
  TScriptedMessageHandler boxes;
  QList<QUrl> opened;
  auto previous = TDesktopLauncher::OnOpenUrl;
  TDesktopLauncher::OnOpenUrl = [&](const QUrl& u) {
    opened << u;
    return true;
  };
  QFile::remove(GetConfigIniFileName());
  TDialogFactory factory;
  factory.OpenHomePage();
  factory.OpenSupportMail();
  ASSERT_EQ(boxes.Shown.size(), 2) << "without settings the commands say so";
  EXPECT_TRUE(boxes.Shown[0].Text.contains("HomePage"));
  EXPECT_TRUE(boxes.Shown[1].Text.contains("SupportEmail"));
  EXPECT_TRUE(opened.isEmpty());

  WriteConfig("Support", "HomePage", "https://sorvanto.example.org/");
  WriteConfig("Support", "SupportEmail", "help@sorvanto.example.org");
  factory.OpenHomePage();
  factory.OpenSupportMail();
  EXPECT_EQ(opened, QList<QUrl>({QUrl("https://sorvanto.example.org/"),
                                 QUrl("mailto:help@sorvanto.example.org")}));
  TDesktopLauncher::OnOpenUrl = previous;
  QFile::remove(GetConfigIniFileName());
}
