/*
 * Runs the whole program window through TTarnwickWindow::Run, with the program's own application
 * object. Because Run blocks in its event loop, each test acts from timers. The first test throws
 * from an event handler and expects the exception report, not a message box. The second types a
 * wrong password into the logon dialog and expects one plain error message and no report. Each
 * test clears TExceptionStat::OnShowExceptionReport, installs a TScriptedMessageHandler before the
 * run, and closes every top-level window from inside the loop so that Run returns.
 */
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UExceptionStat.h"
#include "UGuiApplication.h"
#include "UMainForm.h"
#include "USorvanto.h"
#include "UTarnwickWindow.h"

// The window run as the program has it: its own application object, whose
// handler catches what escapes an event handler.
QApplication* CreateTestApplication(int& argc, char** argv) {
  // Events dispatched in these tests go through TGuiApplication's handler.
  return new TGuiApplication(argc, argv);
}

namespace {
// Throws an Exception for QEvent::User and hands every other event to QObject.
class TFailingObject : public QObject {
public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User)
      throw Exception("lost connection in a handler");
    return QObject::event(e);
  }
};
} // namespace

TEST(WindowRun, HandlerErrorsAreLoggedAndShownInTheErrorReport) {
  // Modules are initialized before Instance() and Run are used.
  TTarnwickWindow::InitializeModules();
  TScriptedMessageHandler boxes;
  // Cleared before the run, so the last check shows whether the run removed the handler it set.
  TExceptionStat::OnShowExceptionReport = nullptr;
  TFailingObject failing;
  QString caption, reported;
  // A zero timer fires once Run's loop is going, after the first show has opened the logon dialog.
  QTimer::singleShot(0, [&] {
    // The logon dialog at first show is cancelled.
    if (QWidget* modal = QApplication::activeModalWidget())
      modal->close();
    // The throw happens during dispatch inside the loop, where the application's handler catches
    // it.
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    // After 50 ms the report is expected to be up; its text and the frame's title are read, then
    // every visible window is closed so that Run returns.
    QTimer::singleShot(50, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* f = qobject_cast<TMainForm*>(w))
          caption = f->windowTitle();
        if (w->objectName() == "ExceptionReportDlg" && w->isVisible())
          reported = w->findChild<QLabel*>("lblMessage")->text();
        if (w->isVisible())
          w->close();
      }
    });
  });
  TTarnwickWindow::Instance()->Run();
  EXPECT_TRUE(boxes.Shown.isEmpty()) << qPrintable(boxes.Texts().join("|"));
  EXPECT_EQ(reported, "lost connection in a handler");
  EXPECT_EQ(caption, "Tarnwick");
  EXPECT_FALSE(TExceptionStat::OnShowExceptionReport) << "the window run's own box is gone";
}

// A refused logon is an expected failure: the server's words in a plain
// message over the logon dialog, which stays open; no error report.
TEST(WindowRun, ARefusedLogonIsAPlainMessage) {
  // Needs a PostgreSQL server to refuse the password.
  SV_REQUIRE_PG();
  TTarnwickWindow::InitializeModules();
  TScriptedMessageHandler boxes;
  TExceptionStat::OnShowExceptionReport = nullptr;
  bool reportShown = false, dialogStayed = false;
  // Polls every 20 ms for up to 500 ticks, about 10 seconds, until the logon dialog is the active
  // modal.
  QTimer poll;
  poll.setInterval(20);
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* logon = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!logon && ++waited < 500)
      return; // the first show opens it
    poll.stop();
    if (!logon) {
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
      FAIL() << "no logon dialog";
    }
    // selectAll first, so the typed text replaces any value already in the field.
    const auto type = [logon](const char* name, const QString& text) {
      auto* edit = logon->findChild<QLineEdit*>(name);
      edit->selectAll();
      QTest::keyClicks(edit, text);
    };
    type("edServer", TTestEnv::PgHost());
    logon->findChild<QSpinBox*>("edtPort")->setValue(TTestEnv::PgPort());
    type("edUsername", TTestEnv::PgUser());
    type("edPassword", "not-the-password");
    QTest::mouseClick(logon->findChild<QPushButton*>("btnConnect"), Qt::LeftButton);
    // Read right after the click, while the refused dialog should still be open.
    dialogStayed = logon->isVisible();
    for (QWidget* w : QApplication::topLevelWidgets())
      reportShown |= w->objectName() == "ExceptionReportDlg" && w->isVisible();
    logon->close();
    // The remaining windows close on the next turn of the loop, once the logon dialog has gone.
    QTimer::singleShot(0, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    });
  });
  // A report would block the click in its own loop: it is seen and closed.
  QTimer reportWatch;
  reportWatch.setInterval(20);
  QObject::connect(&reportWatch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->objectName() == "ExceptionReportDlg") {
      reportShown = true;
      modal->close();
    }
  });
  poll.start();
  reportWatch.start();
  TTarnwickWindow::Instance()->Run();
  EXPECT_FALSE(reportShown);
  EXPECT_TRUE(dialogStayed);
  // Exactly one box, of kind Error, carrying the server's words.
  ASSERT_EQ(boxes.Shown.size(), 1) << qPrintable(boxes.Texts().join("|"));
  EXPECT_EQ(boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_TRUE(boxes.Shown[0].Text.contains("password authentication failed"))
      << qPrintable(boxes.Shown[0].Text);
}
