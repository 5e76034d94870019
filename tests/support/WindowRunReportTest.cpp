#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "SupportTestUtil.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDebugHelper.h"
#include "UExceptionStat.h"
#include "UGuardedSlot.h"
#include "UGuiApplication.h"
#include "UMainForm.h"
#include "USorvanto.h"
#include "UTarnwickWindow.h"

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

// A fault of the program (here a library's broken invariant) is reported in
// the error report; an expected failure (the program's own failure type: a
// server's refusal, bad input) is a plain error box, logged the same way.
TEST(WindowRunReport, FaultsAreReportedExpectedFailuresArePlainMessages) {
  TTarnwickWindow::InitializeModules();
  TExceptionStat::OnShowExceptionReport = nullptr;
  TDebugHelper::ClearDebugLog();
  const QString message = "the menu command failed";
  const QString refused = "permission denied for table docs";
  TShowCounter reports("ExceptionReportDlg");
  TScriptedMessageHandler boxes;
  QString shown;
  int commandsRun = 0;
  int reportsBeforeRefusal = -1;
  bool frameAfterwards = false;
  QSize iconSize;
  std::function<void()> failTwice = [&] {
    TMainForm* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TMainForm*>(w))
        form = f;
    ASSERT_NE(form, nullptr);
    iconSize = form->windowIcon().availableSizes().value(0);
    // Menu commands whose handlers fail, connected as the frame's own are.
    QMenu* menu = form->menuBar()->addMenu("Test");
    QAction* failing = menu->addAction("Fail");
    failing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    ConnectGuarded(failing, &QAction::triggered, form, [&] {
      ++commandsRun;
      throw std::logic_error(message.toStdString());
    });
    QAction* refusing = menu->addAction("Refuse");
    refusing->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
    ConnectGuarded(refusing, &QAction::triggered, form, [&] { throw Exception(refused); });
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
      reportsBeforeRefusal = reports.Count;
      QApplication::setActiveWindow(form);
      QTest::keyClick(form, Qt::Key_F11, Qt::ControlModifier);
      form->close();
    });
  };
  // The logon dialog at first show is cancelled; then the frame is used.
  WhenModal("PostgresLogonForm", [&](QWidget* logon) {
    logon->close();
    QTimer::singleShot(0, failTwice);
  });
  TTarnwickWindow::Instance()->Run();

  EXPECT_EQ(iconSize, QSize(16, 16)) << "the program's own icon, drawn in every size";
  EXPECT_EQ(shown, message);
  EXPECT_TRUE(frameAfterwards);
  EXPECT_EQ(commandsRun, 2);
  EXPECT_EQ(reportsBeforeRefusal, 2) << "one report per fault";
  EXPECT_EQ(reports.Count, 2) << "no report for the refusal";
  ASSERT_EQ(boxes.Shown.size(), 1) << qPrintable(boxes.Texts().join("|"));
  EXPECT_EQ(boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_EQ(boxes.Shown[0].Text, refused);
  const QString log = ReadAll(TTestEnv::Home() + "/data/sorvanto/exception.log");
  EXPECT_EQ(Occurrences(log, "] [error]\t" + message + "\r\n"), 2) << qPrintable(log);
  EXPECT_EQ(Occurrences(log, "] [error]\t" + refused + "\r\n"), 1) << qPrintable(log);
  EXPECT_EQ(Occurrences(TDebugHelper::GetDebugLogText(), message), 2);
  EXPECT_FALSE(TExceptionStat::OnShowExceptionReport) << "the run's own report is gone with it";
}
