#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "SupportTestUtil.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDesktopLauncher.h"
#include "UHelpBrowser.h"
#include "UHelpForm.h"
#include "UHelpService.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"

namespace {

struct TLink {
  QString Page, Target;
};

QList<TLink> LinksOf(const QString& page) {
  static const QRegularExpression re(QStringLiteral("(?:href|src)\\s*=\\s*\"([^\"]*)\""));
  QList<TLink> links;
  auto it = re.globalMatch(ReadAll(page));
  while (it.hasNext())
    links << TLink{page, it.next().captured(1)};
  return links;
}

bool HasAnchor(const QString& page, const QString& anchor) {
  const QString text = ReadAll(page);
  return text.contains("id=\"" + anchor + "\"") || text.contains("name=\"" + anchor + "\"");
}

} // namespace

TEST(Manual, EveryLinkResolvesAndEveryPageIsReachable) {
  const QString root = QDir(TTestEnv::SourceDir() + "/docs/manual").canonicalPath();
  ASSERT_TRUE(QFileInfo::exists(root + "/index.html"));
  QStringList queue{root + "/index.html"};
  QSet<QString> seen{queue.first()};
  int links = 0;
  while (!queue.isEmpty()) {
    const QString page = queue.takeFirst();
    EXPECT_TRUE(ReadAll(page).contains("<title>")) << qPrintable(page) << " has no title";
    for (const TLink& l : LinksOf(page)) {
      const QUrl url(l.Target);
      if (url.scheme() == "https" || url.scheme() == "mailto")
        continue;
      ++links;
      EXPECT_TRUE(url.scheme().isEmpty()) << qPrintable(l.Target) << " in " << qPrintable(page);
      const QString target =
          url.path().isEmpty()
              ? page
              : QFileInfo(QFileInfo(page).dir().filePath(url.path())).canonicalFilePath();
      if (target.isEmpty() || !target.startsWith(root + "/")) {
        ADD_FAILURE() << qPrintable(l.Target) << " in " << qPrintable(page)
                      << " leads to no page of the manual";
        continue;
      }
      if (url.hasFragment()) {
        EXPECT_TRUE(HasAnchor(target, url.fragment()))
            << "no anchor " << qPrintable(l.Target) << " in " << qPrintable(page);
      }
      if (target.endsWith(".html") && !seen.contains(target)) {
        seen.insert(target);
        queue << target;
      }
    }
  }
  EXPECT_GT(links, 20);
  QDirIterator files(root, {"*.html"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString f = QFileInfo(files.next()).canonicalFilePath();
    EXPECT_TRUE(seen.contains(f)) << qPrintable(f) << " is linked from no page";
  }
}

namespace {

class HelpWindow : public ::testing::Test {
protected:
  void SetUp() override {
    InstallHelpWindow();
    FPrevious = TDesktopLauncher::OnOpenUrl;
    TDesktopLauncher::OnOpenUrl = [this](const QUrl& u) {
      Opened << u;
      return DesktopAnswers;
    };
  }
  void TearDown() override {
    THelpService::OnShowTopic = nullptr;
    TDesktopLauncher::OnOpenUrl = FPrevious;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "HelpForm")
        delete w;
  }
  static QString Page(THelpForm* f) {
    return f->Browser()->source().toLocalFile().section('/', -2);
  }

  QList<QUrl> Opened;
  bool DesktopAnswers = true;
  TScriptedMessageHandler Boxes;

private:
  std::function<bool(const QUrl&)> FPrevious;
};

} // namespace

TEST_F(HelpWindow, LogonDialogHelpOpensTheLogonPageInTheProgram) {
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  TDBObjectFactory factory("PostgreSQL");
  THelpForm* help = nullptr;
  QWidget* dialog = nullptr;
  WhenModal("PostgresLogonForm", [&](QWidget* d) {
    dialog = d;
    QTest::mouseClick(d->findChild<QPushButton*>("btnHelp"), Qt::LeftButton);
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = dynamic_cast<THelpForm*>(w); f && f->isVisible())
        help = f;
    if (help) {
      EXPECT_EQ(help->windowTitle(), "Logging on to PostgreSQL - Sorvanto Help");
      EXPECT_TRUE(help->Browser()->toPlainText().contains("Recent Databases"));
      EXPECT_EQ(Page(help), "logon/postgresql_logon.html");
      EXPECT_EQ(help->parentWidget(), d) << "belongs to the dialog, which would block it otherwise";
    }
    static_cast<QDialog*>(d)->reject();
  });
  factory.GetDBLogon()->LogonWithDialog();
  ASSERT_NE(dialog, nullptr) << "the logon dialog did not show";
  ASSERT_NE(help, nullptr) << "Help opened no help window";
  EXPECT_TRUE(Opened.isEmpty()) << "nothing was handed to the desktop";
}

TEST_F(HelpWindow, NavigatesSearchesAndHandsThePageToTheDesktop) {
  QWidget frame;
  frame.show();
  QApplication::setActiveWindow(&frame);
  THelpService::ShowTopic("commandline.html");
  THelpForm* help = THelpForm::ShowTopic("commandline.html");
  EXPECT_EQ(help->parentWidget(), &frame);
  int forms = 0;
  for (QWidget* w : QApplication::topLevelWidgets())
    forms += w->objectName() == "HelpForm";
  EXPECT_EQ(forms, 1) << "one help window per window";
  auto* back = help->findChild<QToolButton*>("btnBack");
  auto* forward = help->findChild<QToolButton*>("btnForward");
  EXPECT_FALSE(back->isEnabled());

  QTest::mouseClick(help->findChild<QToolButton*>("btnHome"), Qt::LeftButton);
  EXPECT_EQ(Page(help), "manual/index.html");
  // The first link of the contents, followed from the keyboard.
  help->Browser()->setFocus();
  QTest::keyClick(help->Browser(), Qt::Key_Tab);
  QTest::keyClick(help->Browser(), Qt::Key_Return);
  EXPECT_EQ(Page(help), "logon/postgresql_logon.html");
  ASSERT_TRUE(back->isEnabled());
  QTest::mouseClick(back, Qt::LeftButton);
  EXPECT_EQ(Page(help), "manual/index.html");
  ASSERT_TRUE(forward->isEnabled());
  QTest::mouseClick(forward, Qt::LeftButton);
  EXPECT_EQ(Page(help), "logon/postgresql_logon.html");

  auto* search = help->findChild<QLineEdit*>("edtSearch");
  QTest::keyClicks(search, "known_hosts");
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_EQ(help->Browser()->textCursor().selectedText(), "known_hosts");
  search->clear();
  QTest::keyClicks(search, "no such words here");
  QTest::keyClick(search, Qt::Key_Return);
  EXPECT_FALSE(help->FindInPage());

  auto* open = help->findChild<QLabel*>("lblOpenInBrowser");
  QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
  ASSERT_EQ(Opened.size(), 1);
  EXPECT_EQ(Opened[0], help->Browser()->source());
  EXPECT_TRUE(Boxes.Shown.isEmpty());
  DesktopAnswers = false;
  QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
  ASSERT_EQ(Boxes.Shown.size(), 1) << "no desktop program: the user is told";
  EXPECT_TRUE(Boxes.Shown[0].Text.contains("postgresql_logon.html"));
}

TEST_F(HelpWindow, ReadsNothingOutsideTheManual) {
  THelpBrowser browser(THelpService::ManualFolder());
  EXPECT_TRUE(browser.IsInManual(THelpService::TopicUrl("index.html")));
  EXPECT_FALSE(browser.IsInManual(QUrl::fromLocalFile("/etc/hostname")));
  EXPECT_FALSE(browser.IsInManual(THelpService::TopicUrl("../../../../../etc/hostname")));
  EXPECT_FALSE(browser.IsInManual(QUrl("https://example.org/index.html")));
  EXPECT_FALSE(
      browser.loadResource(QTextDocument::HtmlResource, QUrl::fromLocalFile("/etc/hostname"))
          .isValid());
}
