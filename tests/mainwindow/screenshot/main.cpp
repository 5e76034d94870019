// Takes the picture of the frame for the README: logs on with the values in
// PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE, opens the table
// "documents" with View/Edit Data and saves the frame as it is drawn.
//   mainwindow_screenshot OUTPUT.png
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

#include "UAppSettings.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UMainForm.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UStringList.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: mainwindow_screenshot OUTPUT.png\n");
    return 2;
  }
  QApplication::setApplicationName(QStringLiteral("Sorvanto"));
  RegisterPostgresClasses();
  // The picture is of the frame, not of the start-task dialog over it.
  TAppSettings::ShowLaunch = false;
  TDBObjectFactory factory(QStringLiteral("PostgreSQL"));
  TMainForm form(&factory);
  form.OnLogon = [&] {
    return factory.GetDBLogon()->LogonFromParams(TStringList(
        {"server=" + qEnvironmentVariable("PGHOST"), "port=" + qEnvironmentVariable("PGPORT"),
         "username=" + qEnvironmentVariable("PGUSER"),
         "password=" + qEnvironmentVariable("PGPASSWORD"),
         "database=" + qEnvironmentVariable("PGDATABASE"), "unicode=true"}));
  };
  form.resize(1100, 680);
  form.show();
  QElapsedTimer wait;
  wait.start();
  while (!factory.GetConnection()->IsOpen() && wait.elapsed() < 20000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  auto* tree = form.findChild<QTreeWidget*>(QStringLiteral("tvDB"));
  const auto found =
      tree->findItems(QStringLiteral("documents"), Qt::MatchExactly | Qt::MatchRecursive);
  if (!factory.GetConnection()->IsOpen() || found.isEmpty()) {
    std::fprintf(stderr, "not logged on, or no table \"documents\"\n");
    return 1;
  }
  tree->setCurrentItem(found.first());
  form.findChild<QAction*>(QStringLiteral("actEditData"))->trigger();
  // Let the window settle and paint before it is taken.
  QTimer::singleShot(800, &app, &QApplication::quit);
  QApplication::exec();
  if (!form.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
