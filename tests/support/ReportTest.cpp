#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "ReportServer.h"
#include "SupportTestUtil.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDebugHelper.h"
#include "UDesktopLauncher.h"
#include "UExceptionReport.h"
#include "UExceptionReportDlg.h"
#include "ULog.h"
#include "ULogger.h"
#include "UOfflineTextBrowser.h"
#include "UReportFolderWriter.h"
#include "UReportRedactor.h"
#include "UStorage.h"
#include "UWebBrowserForm.h"

namespace {

class Report : public ::testing::Test {
protected:
  void SetUp() override {
    QDir(TReportFolderWriter::ReportsFolder()).removeRecursively();
    QFile::remove(GetConfigIniFileName());
    QFile::remove(GetProductDataFolder() + "screenshot.jpg");
    TDebugHelper::ClearDebugLog();
    TReportRedactor::OnKnownSecrets = nullptr;
    FPreviousOpen = TDesktopLauncher::OnOpenUrl;
    TDesktopLauncher::OnOpenUrl = [this](const QUrl& u) {
      Opened << u;
      return true;
    };
    // The window the error happened in, for the screenshot.
    Window.setObjectName("SomeWindow");
    Window.resize(300, 200);
    Window.show();
    QApplication::setActiveWindow(&Window);
  }
  void TearDown() override {
    TDesktopLauncher::OnOpenUrl = FPreviousOpen;
    TReportRedactor::OnKnownSecrets = nullptr;
  }

  // Shows the report for message; onDialog runs while it is up and must
  // close it.
  void Run(const QString& message, std::function<void(TExceptionReportDlg*)> onDialog) {
    bool seen = false;
    WhenModal("ExceptionReportDlg", [&](QWidget* w) {
      seen = true;
      onDialog(static_cast<TExceptionReportDlg*>(w));
    });
    ShowExceptionReport(message);
    ASSERT_TRUE(seen) << "the report dialog did not show";
  }

  static void Click(QWidget* dlg, const char* name) {
    QWidget* w = dlg->findChild<QWidget*>(name);
    ASSERT_NE(w, nullptr) << name;
    // A check box takes clicks on its box and text only, left in its row.
    QTest::mouseClick(w, Qt::LeftButton, {},
                      qobject_cast<QCheckBox*>(w) ? QPoint(8, w->height() / 2) : QPoint());
  }

  TScriptedMessageHandler Boxes;
  QList<QUrl> Opened;
  QWidget Window;

private:
  std::function<bool(const QUrl&)> FPreviousOpen;
};

} // namespace

TEST_F(Report, ShowsTheMessageByItsRulesAndCloseSendsNothing) {
  struct TCase {
    QString Message, Shown;
  };
  const TCase cases[] = {
      {"Access violation at address 00405F3C. Read of address 00000000", "Memory Error"},
      {"Assertion failure (UGrid.pas, line 12)", "Assertion failure"},
      {"UniDAC: the connection was lost", "Database Error"},
      {"an access violation later in the text", "an access violation later in the text"},
      {"select a table", "select a table"},
  };
  for (const TCase& c : cases) {
    Run(c.Message, [&](TExceptionReportDlg* d) {
      EXPECT_EQ(d->windowTitle(), "Error Message");
      auto* label = d->findChild<QLabel*>("lblMessage");
      EXPECT_EQ(label->text(), c.Shown) << qPrintable(c.Message);
      EXPECT_EQ(label->toolTip(), c.Shown);
      EXPECT_EQ(d->ReportFields.Value("msg"), c.Message) << "the field keeps the whole text";
      EXPECT_TRUE(d->ReportFields.Value("info").startsWith("Exception: " + c.Message +
                                                           "\r\n\r\nSystem Info: "));
      EXPECT_EQ(d->ReportFields.Names(0), "app_name");
      EXPECT_EQ(d->ReportFields.Value("app_name"), "Sorvanto");
      EXPECT_EQ(d->ReportFields.IndexOfName("access_version"), -1) << "empty fields are left out";
      Click(d, "CancelBtn");
    });
  }
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
  EXPECT_TRUE(NewestReportFolder().isEmpty()) << "Close keeps no report";
}

TEST_F(Report, WithoutAddressSendReportKeepsFieldsLogAndScreenshotInANewFolder) {
  TLog::GetGlobalLogger()->Debug("opened the table documents");
  QString shownFolder;
  QByteArray picture;
  Boxes.Answers << TMsgResult::Yes;
  Run("the disk is full", [&](TExceptionReportDlg* d) {
    EXPECT_TRUE(d->findChild<QCheckBox*>("chkScreenshot")->isChecked()) << "a window was active";
    picture = d->ScreenshotBytes();
    EXPECT_TRUE(
        d->findChild<QPlainTextEdit*>("memLog")->toPlainText().contains("opened the table"));
    Click(d, "OKBtn");
    shownFolder = d->SavedFolder;
    EXPECT_FALSE(d->isVisible()) << "Send Report closes the dialog";
  });
  const QString folder = NewestReportFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_EQ(shownFolder, folder);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_TRUE(Boxes.Shown[0].Text.contains(folder)) << qPrintable(Boxes.Shown[0].Text);
  EXPECT_EQ(Opened, QList<QUrl>{QUrl::fromLocalFile(folder)}) << "Yes opens the folder";

  EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
            QStringList({"app_name.txt", "app_version.txt", "info.txt", "log.txt", "msg.txt",
                         "os_version.txt", "screenshot.jpg"}));
  EXPECT_EQ(ReadAll(folder + "/app_name.txt"), "Sorvanto");
  EXPECT_EQ(ReadAll(folder + "/msg.txt"), "the disk is full");
  EXPECT_TRUE(ReadAll(folder + "/info.txt").contains("System Info: "));
  EXPECT_TRUE(ReadAll(folder + "/log.txt").contains("[debug]\topened the table documents"));
  QFile shot(folder + "/screenshot.jpg");
  ASSERT_TRUE(shot.open(QIODevice::ReadOnly));
  const QByteArray jpeg = shot.readAll();
  EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << "a JPEG picture";
  EXPECT_EQ(jpeg, picture) << "the picture the dialog showed";
  EXPECT_FALSE(QFile::exists(GetProductDataFolder() + "screenshot.jpg"));
  EXPECT_FALSE(TDebugHelper::GetDebugLogText().contains("opened the table"))
      << "the log went with the report";
}

TEST_F(Report, UncheckedLogAndScreenshotStayOutAndTheLogIsKept) {
  TLog::GetGlobalLogger()->Debug("opened the table documents");
  Run("the disk is full", [&](TExceptionReportDlg* d) {
    Click(d, "chkLog");
    Click(d, "chkScreenshot");
    EXPECT_FALSE(d->findChild<QWidget*>("memLog")->isVisible());
    EXPECT_FALSE(d->findChild<QWidget*>("imgScreenshot")->isVisible());
    Click(d, "OKBtn");
  });
  const QString folder = NewestReportFolder();
  ASSERT_FALSE(folder.isEmpty());
  EXPECT_FALSE(QFile::exists(folder + "/log.txt"));
  EXPECT_FALSE(QFile::exists(folder + "/screenshot.jpg"));
  EXPECT_TRUE(QFile::exists(folder + "/msg.txt"));
  EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains("opened the table documents"))
      << "the debug log is kept when it was not sent";
  EXPECT_TRUE(Opened.isEmpty()) << "No leaves the folder closed";
}

TEST_F(Report, NoActiveWindowMeansNoScreenshot) {
  Window.hide();
  QApplication::setActiveWindow(nullptr);
  Run("boom", [&](TExceptionReportDlg* d) {
    EXPECT_FALSE(d->findChild<QCheckBox*>("chkScreenshot")->isChecked());
    Click(d, "CancelBtn");
  });
  EXPECT_TRUE(Screenshot().isEmpty());
}

// The picture may show grid data: it stays in memory while its report is
// shown, is looked at inside the program, and is gone when the dialog
// closes without sending. A picture an earlier version left is removed.
TEST_F(Report, TheScreenshotNeverReachesTheDisk) {
  const QString left = GetProductDataFolder() + "screenshot.jpg";
  {
    QFile old(left);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("\xFF\xD8\xFFold");
  }
  QStringList filesDuring;
  QString viewer;
  Run("boom", [&](TExceptionReportDlg* d) {
    EXPECT_FALSE(d->ScreenshotBytes().isEmpty());
    EXPECT_FALSE(Screenshot().isEmpty());
    filesDuring = QDir(GetProductDataFolder()).entryList(QDir::Files);
    WhenModal("ScreenshotView", [&](QWidget* w) {
      viewer = w->windowTitle();
      w->close();
    });
    Click(d, "imgScreenshot");
    Click(d, "CancelBtn");
  });
  EXPECT_FALSE(filesDuring.contains("screenshot.jpg")) << qPrintable(filesDuring.join("|"));
  EXPECT_FALSE(QFile::exists(left)) << "the old picture is gone";
  EXPECT_EQ(viewer, "Screenshot") << "shown in the program";
  EXPECT_TRUE(Opened.isEmpty()) << "not handed to another program";
  EXPECT_TRUE(Screenshot().isEmpty()) << "forgotten once the dialog closed";
  EXPECT_TRUE(NewestReportFolder().isEmpty());
}

TEST_F(Report, SentToAnHttpsServerWithTheFieldNamesAndParts) {
  QTemporaryDir certs;
  TReportServer server;
  QString error;
  ASSERT_TRUE(server.Start(certs.path(), error)) << qPrintable(error);
  WriteConfig("Support", "ReportUrl", server.Url());
  TLog::GetGlobalLogger()->Info("exported 12 rows");
  QString browserText;
  QByteArray picture;
  QList<QUrl> refused;
  WhenModal("WebBrowserForm", [&](QWidget* w) {
    auto* form = static_cast<TWebBrowserForm*>(w);
    EXPECT_EQ(form->windowTitle(), "Web Browser");
    browserText = form->Browser()->toPlainText();
    form->close();
  });
  Run("Schrödinger's file was locked", [&](TExceptionReportDlg* d) {
    picture = d->ScreenshotBytes();
    Click(d, "OKBtn");
  });

  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
  ASSERT_EQ(server.Requests.size(), 1);
  const TReportServer::TRequest& r = server.Requests[0];
  EXPECT_EQ(r.Method, "POST");
  EXPECT_EQ(r.Path, "/report_exception.php");
  EXPECT_TRUE(r.Headers.value("content-type").startsWith("multipart/form-data"));
  EXPECT_EQ(r.PartNames(), QStringList({"app_name", "os_version", "app_version", "info", "msg",
                                        "screenshot", "log"}));
  for (const TReportServer::TPart& p : r.Parts) {
    if (p.Name() == "screenshot")
      continue;
    EXPECT_EQ(p.Headers.value("content-type"), "text/plain; charset=UTF-8") << p.Name().data();
    EXPECT_EQ(p.Headers.value("content-transfer-encoding"), "8bit") << p.Name().data();
  }
  EXPECT_EQ(QString::fromUtf8(r.Part("msg")->Body), "Schrödinger's file was locked");
  EXPECT_EQ(r.Part("app_name")->Body, "Sorvanto");
  EXPECT_TRUE(r.Part("log")->Body.contains("[info]\texported 12 rows"));
  const TReportServer::TPart* shot = r.Part("screenshot");
  EXPECT_EQ(shot->Headers.value("content-type"), "mime/jpeg");
  EXPECT_TRUE(shot->Headers.value("content-disposition").contains("filename=\"screenshot.jpg\""));
  EXPECT_FALSE(picture.isEmpty());
  EXPECT_EQ(shot->Body, picture);
  EXPECT_FALSE(QFile::exists(GetProductDataFolder() + "screenshot.jpg"));
  EXPECT_TRUE(browserText.contains("Thank you, report 42 received.")) << qPrintable(browserText);
  EXPECT_TRUE(NewestReportFolder().isEmpty()) << "a sent report is not kept as well";
}

TEST_F(Report, AnAddressThatIsNotHttpsSendsNothing) {
  for (const QString& url : {QString("http://127.0.0.1:9/report_exception.php"),
                             QString("ftp://example.org/r"), QString("not an address")}) {
    WriteConfig("Support", "ReportUrl", url);
    TLog::GetGlobalLogger()->Debug("kept line");
    Boxes.Shown.clear();
    Run("boom", [&](TExceptionReportDlg* d) { Click(d, "OKBtn"); });
    ASSERT_EQ(Boxes.Shown.size(), 1) << qPrintable(url);
    EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(Boxes.Shown[0].Text.contains("not an https address")) << qPrintable(url);
    EXPECT_TRUE(TDebugHelper::GetDebugLogText().contains("kept line"))
        << "a failed report keeps the log";
  }
  EXPECT_TRUE(NewestReportFolder().isEmpty());
}

TEST_F(Report, NoPasswordReachesAReport) {
  const QStringList secrets = {"Tr0ub4dor&3", "hunter22",   "ABCDEF0123",
                               "pw9999",      "s3cr3t-key", "sshpass77"};
  TReportRedactor::OnKnownSecrets = [] { return QStringList{"Tr0ub4dor&3"}; };
  auto* log = TLog::GetGlobalLogger();
  log->Debug("[SourceDB]\r\nUsername=bob\r\nPassword=ABCDEF0123\r\nSSHPassword=ABCDEF0123");
  log->Debug("ALTER ROLE bob WITH ENCRYPTED PASSWORD 'hunter22'");
  log->Debug("host=db port=5432 user=bob password='s3cr3t-key' dbname=docs");
  log->Debug("sorvanto task=a.elt postgres_password=sshpass77 logfile=x.log");
  log->Debug("connecting to postgresql://bob:pw9999@db.example.org/docs");
  log->Info("logged on as bob with Tr0ub4dor&3");
  QString shownLog;
  Boxes.Answers << TMsgResult::No;
  Run("could not connect: password Tr0ub4dor&3 was rejected", [&](TExceptionReportDlg* d) {
    shownLog = d->findChild<QPlainTextEdit*>("memLog")->toPlainText();
    Click(d, "OKBtn");
  });
  const QString folder = NewestReportFolder();
  ASSERT_FALSE(folder.isEmpty());
  QString everything = shownLog;
  for (const QString& f : QDir(folder).entryList(QDir::Files))
    everything += ReadAll(folder + "/" + f);
  for (const QString& s : secrets)
    EXPECT_FALSE(everything.contains(s)) << qPrintable(s);
  EXPECT_TRUE(ReadAll(folder + "/log.txt").contains("Username=bob")) << "the rest stays readable";
  EXPECT_TRUE(ReadAll(folder + "/msg.txt").contains("was rejected"));
}

TEST(ReportRedactor, MasksPasswordsInTheirUsualForms) {
  struct TCase {
    QString Text, Expected;
  };
  const TCase cases[] = {
      {"Password=abc", "Password=***"},
      {"password = 'a b;c' dbname=x", "password = *** dbname=x"},
      {"PGPASSWORD=xyz psql", "PGPASSWORD=*** psql"},
      {"CREATE ROLE r LOGIN PASSWORD 'it''s'", "CREATE ROLE r LOGIN PASSWORD ***"},
      {"alter user u password $$x y$$;", "alter user u password ***;"},
      {"https://u:p%40ss@h/x", "https://u:***@h/x"},
      {"password authentication failed for user \"bob\"",
       "password authentication failed for user \"bob\""},
      {"no secret here", "no secret here"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TReportRedactor::Redact(c.Text, {}), c.Expected) << qPrintable(c.Text);
  EXPECT_EQ(TReportRedactor::Redact("a Tr0ub4dor b", {"Tr0ub4dor", "ab"}), "a *** b")
      << "short known passwords are left alone";
}

TEST(WebBrowserForm, ShowsTheAnswerWithoutLoadingAnything) {
  EXPECT_EQ(TWebBrowserForm::AsDocument("  <p>x</p>\n"), "<html><p>x</p>");
  EXPECT_EQ(TWebBrowserForm::AsDocument("<html><body>a</body></html>"),
            "<html><body>a</body></html>");
  EXPECT_EQ(TWebBrowserForm::AsDocument("<HTML>a"), "<html><HTML>a");
  TWebBrowserForm form;
  form.show();
  form.LoadHtml("<p>Solved in 2.1<img src=\"file:///etc/hostname\"><img "
                "src=\"https://example.org/p.png\"></p><a href=\"https://example.org\">more</a>");
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.Browser()->toPlainText().contains("Solved in 2.1"));
  EXPECT_TRUE(form.Browser()->Refused.contains(QUrl("file:///etc/hostname")))
      << "the local picture was asked for and refused";
  EXPECT_FALSE(form.Browser()->openLinks());
  EXPECT_FALSE(form.Browser()->openExternalLinks());
}
