#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "SupportTestUtil.h"
#include "TestEnv.h"
#include "UDebugHelper.h"
#include "UExceptionStat.h"
#include "UGuardedSlot.h"
#include "UGuiApplication.h"
#include "UMainForm.h"
#include "USorvanto.h"

// The program's own application object, as a window run has it.
QApplication* CreateTestApplication(int& argc, char** argv) {
  return new TGuiApplication(argc, argv);
}

namespace {

// Counts how often a window with the name is shown.
class TShowCounter : public QObject {
public:
  explicit TShowCounter(QString name) : FName(std::move(name)) { qApp->installEventFilter(this); }
  ~TShowCounter() override { qApp->removeEventFilter(this); }
  int Count = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType() && o->objectName() == FName)
      ++Count;
    return false;
  }

private:
  QString FName;
};

int Occurrences(const QString& text, const QString& what) {
  return text.count(what);
}

} // namespace

TEST(WindowRunReport, MenuHandlerErrorIsLoggedOnceReportedOnceAndTheProgramGoesOn) {
  TSorvanto::InitializeModules();
  TExceptionStat::OnShowExceptionReport = nullptr;
  TDebugHelper::ClearDebugLog();
  const QString message = "the menu command failed";
  TShowCounter reports("ExceptionReportDlg");
  QString shown;
  int commandsRun = 0;
  bool frameAfterwards = false;
  QSize iconSize;
  std::function<void()> failTwice = [&] {
    TMainForm* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMainForm*>(w))
        form = f;
    ASSERT_NE(form, nullptr);
    iconSize = form->windowIcon().availableSizes().value(0);
    // A menu command whose handler fails, connected as the frame's own are.
    QAction* failing = form->menuBar()->addMenu("Test")->addAction("Fail");
    failing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    ConnectGuarded(failing, &QAction::triggered, form, [&] {
      ++commandsRun;
      throw Exception(message);
    });
    WhenModal("ExceptionReportDlg", [&](QWidget* dlg) {
      shown = dlg->findChild<QLabel*>("lblMessage")->text();
      QTest::mouseClick(dlg->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
    });
    QApplication::setActiveWindow(form);
    QTest::keyClick(form, Qt::Key_F12, Qt::ControlModifier);
    // The frame goes on: the same command runs (and fails) again.
    QTimer::singleShot(100, [&, form] {
      frameAfterwards = form->isVisible() && !QApplication::activeModalWidget();
      WhenModal("ExceptionReportDlg", [&](QWidget* dlg) {
        QTest::mouseClick(dlg->findChild<QPushButton*>("CancelBtn"), Qt::LeftButton);
      });
      QApplication::setActiveWindow(form);
      QTest::keyClick(form, Qt::Key_F12, Qt::ControlModifier);
      form->close();
    });
  };
  // The logon dialog at first show is cancelled; then the frame is used.
  WhenModal("PostgresLogonForm", [&](QWidget* logon) {
    logon->close();
    QTimer::singleShot(0, failTwice);
  });
  TSorvanto::Instance()->Run();

  EXPECT_EQ(iconSize, QSize(16, 16)) << "the program's own icon, drawn in every size";
  EXPECT_EQ(shown, message);
  EXPECT_TRUE(frameAfterwards);
  EXPECT_EQ(commandsRun, 2);
  EXPECT_EQ(reports.Count, 2) << "one report per failure";
  const QString log = ReadAll(TTestEnv::Home() + "/data/sorvanto/exception.log");
  EXPECT_EQ(Occurrences(log, "] [error]\t" + message + "\r\n"), 2) << qPrintable(log);
  EXPECT_EQ(Occurrences(TDebugHelper::GetDebugLogText(), message), 2);
  EXPECT_FALSE(TExceptionStat::OnShowExceptionReport) << "the run's own report is gone with it";
}
