#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

#include "TScriptedMessageHandler.h"
#include "UExceptionStat.h"
#include "UGuiApplication.h"
#include "UMainForm.h"
#include "USorvanto.h"

// The window run as the program has it: its own application object, whose
// handler catches what escapes an event handler.
QApplication* CreateTestApplication(int& argc, char** argv) {
  return new TGuiApplication(argc, argv);
}

namespace {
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
  TSorvanto::InitializeModules();
  TScriptedMessageHandler boxes;
  TExceptionStat::OnShowExceptionReport = nullptr;
  TFailingObject failing;
  QString caption, reported;
  QTimer::singleShot(0, [&] {
    // The logon dialog at first show is cancelled.
    if (QWidget* modal = QApplication::activeModalWidget())
      modal->close();
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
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
  TSorvanto::Instance()->Run();
  EXPECT_TRUE(boxes.Shown.isEmpty()) << qPrintable(boxes.Texts().join("|"));
  EXPECT_EQ(reported, "lost connection in a handler");
  EXPECT_EQ(caption, "Tarnwick");
  EXPECT_FALSE(TExceptionStat::OnShowExceptionReport) << "the window run's own box is gone";
}
