// Takes pictures of the frame and its windows for the README and the manual:
// logs on with the values in PGHOST, PGPORT, PGUSER, PGPASSWORD and
// PGDATABASE and saves the screen as the chosen view shows it.
//   mainwindow_screenshot OUTPUT.png [VIEW]
// VIEW: frame (the table "documents" open with View/Edit Data; default),
// logged-off (the frame after a cancelled logon), unsaved (the question a
// changed query gets at Log Off), structure (View Table Struct of
// "documents"), schedule (a new scheduled task with a typed time), upgrade
// (Check for Upgrade), running (a long statement in a query window, its
// clock in the status bar), cancelled (the same statement after Stop),
// grid-edit (a new row of "documents" being typed, its name in the cell
// editor).
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdio>
#include <functional>

#include "UAppSettings.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UMainForm.h"
#include "UNewScheduleWizard.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UQsci.h"
#include "UStringList.h"

namespace {

// The whole screen, so a box over the frame is in the picture too.
bool SaveScreen(const QString& output) {
  return QGuiApplication::primaryScreen()->grabWindow(0).save(output);
}

// Runs trigger; once a modal window is up, act runs on it and the screen is
// saved, then the window is closed.
bool WithModalPicture(const QString& output, const std::function<void()>& trigger,
                      const std::function<void(QWidget*)>& act = {}) {
  bool saved = false;
  QTimer poll;
  poll.setInterval(100);
  int waited = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) {
      if (++waited > 100)
        poll.stop();
      return;
    }
    poll.stop();
    if (act)
      act(modal);
    QTimer::singleShot(600, modal, [&, modal] {
      saved = SaveScreen(output);
      modal->close();
    });
  });
  poll.start();
  trigger();
  return saved;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mainwindow_screenshot OUTPUT.png [VIEW]\n");
    return 2;
  }
  const QString output = QString::fromLocal8Bit(argv[1]);
  const QString view = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("frame");
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  // The picture is of the frame, not of the start-task dialog over it.
  TAppSettings::ShowLaunch = false;
  TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
  TMainForm form(&factory);
  const bool logOn = view != QLatin1String("logged-off");
  form.OnLogon = [&] {
    return logOn && factory.GetDBLogon()->LogonFromParams(TStringList(
                        {"server=" + qEnvironmentVariable("PGHOST"),
                         "port=" + qEnvironmentVariable("PGPORT"),
                         "username=" + qEnvironmentVariable("PGUSER"),
                         "password=" + qEnvironmentVariable("PGPASSWORD"),
                         "database=" + qEnvironmentVariable("PGDATABASE"), "unicode=true"}));
  };
  form.setGeometry(40, 40, 1100, 680);
  form.show();
  QElapsedTimer wait;
  wait.start();
  while (logOn && !factory.GetConnection()->IsOpen() && wait.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("tvDB"));
  const auto found =
      tree->findItems(QStringLiteral("documents"), Qt::MatchExactly | Qt::MatchRecursive);
  if (logOn && (!factory.GetConnection()->IsOpen() || found.isEmpty())) {
    std::fprintf(stderr, "not logged on, or no table \"documents\"\n");
    return 1;
  }
  if (logOn)
    tree->setCurrentItem(found.first());
  const auto action = [&](const char* name) {
    return form.findChild<QAction*>(QLatin1String(name));
  };
  bool saved = false;
  QTimer::singleShot(800, &app, [&] {
    if (view == QLatin1String("frame")) {
      action("actEditData")->trigger();
      QTimer::singleShot(800, &app, [&] {
        saved = form.grab().save(output);
        QCoreApplication::exit(0);
      });
      return;
    }
    if (view == QLatin1String("grid-edit")) {
      action("actEditData")->trigger();
      QTimer::singleShot(800, &app, [&] {
        auto* grid = form.findChild<QTableView*>(QStringLiteral("grdData"));
        if (!grid) {
          QCoreApplication::exit(1);
          return;
        }
        // As a user adds a document: a row, then its name typed in place.
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(2, 1));
        if (auto* insert = form.findChild<QToolButton*>(QStringLiteral("nbInsert")))
          QTest::mouseClick(insert, Qt::LeftButton);
        grid->setCurrentIndex(grid->model()->index(2, 1));
        QTest::keyClick(grid, Qt::Key_F2);
        if (QWidget* editor = grid->window()->focusWidget())
          QTest::keyClicks(editor, QStringLiteral("new-report"));
        QTimer::singleShot(600, &app, [&] {
          saved = form.grab().save(output);
          QCoreApplication::exit(0);
        });
      });
      return;
    }
    if (view == QLatin1String("logged-off")) {
      saved = form.grab().save(output);
    } else if (view == QLatin1String("unsaved")) {
      action("actNewSql")->trigger();
      QApplication::processEvents();
      if (auto* editor = form.findChild<QsciScintilla*>(QStringLiteral("edtSql"))) {
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("select name, length(body) from documents"));
      }
      saved = WithModalPicture(output, [&] { action("actLogoff")->trigger(); });
    } else if (view == QLatin1String("running") || view == QLatin1String("cancelled")) {
      action("actNewSql")->trigger();
      QApplication::processEvents();
      auto* editor = form.findChild<QsciScintilla*>(QStringLiteral("edtSql"));
      if (!editor)
        QCoreApplication::exit(1);
      editor->setFocus();
      QTest::keyClicks(editor, QStringLiteral("select name, pg_sleep(0.5) from documents"));
      // The run command itself: a window system without a window manager
      // may not give the frame the focus F8 needs.
      action("actRunSql")->trigger();
      const bool cancel = view == QLatin1String("cancelled");
      // Long enough for the clock to show seconds.
      QTimer::singleShot(2600, &app, [&, cancel] {
        if (cancel)
          action("actStop")->trigger();
        QTimer::singleShot(cancel ? 1000 : 0, &app, [&] {
          saved = form.grab().save(output);
          QCoreApplication::exit(0);
        });
      });
      return;
    } else if (view == QLatin1String("structure")) {
      saved = WithModalPicture(output, [&] { action("ViewTableInfo1")->trigger(); });
    } else if (view == QLatin1String("upgrade")) {
      saved = WithModalPicture(output, [&] { action("Upgrade1")->trigger(); });
    } else if (view == QLatin1String("schedule")) {
      TNewScheduleWizard wizard(&form);
      wizard.SetProgram(QStringLiteral("/home/user/Documents/Sorvanto/daily_export.sh"));
      saved = WithModalPicture(
          output, [&] { wizard.exec(); },
          [&](QWidget*) {
            wizard.tmeTime->setFocus();
            wizard.tmeTime->selectAll();
            QTest::keyClicks(wizard.tmeTime, QStringLiteral("930"));
            QTest::keyClick(wizard.tmeTime, Qt::Key_Tab);
          });
    }
    QCoreApplication::exit(0);
  });
  QApplication::exec();
  if (!saved) {
    std::fprintf(stderr, "cannot write %s (view %s)\n", argv[1], qPrintable(view));
    return 1;
  }
  return 0;
}
