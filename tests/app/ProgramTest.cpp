/*
 * Checks how the built programs start, report errors and hand work over. Both executables are run
 * as child processes, and the desktop application also runs in-process. One further test loads the
 * sample files into a scratch PostgreSQL database with the demo script and compares checksums.
 * Child processes get an environment without display variables. In-process tests act from
 * single-shot timers or WithModal while the program's own loop runs, then check what they captured
 * once Run returns.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>

#include "ModalWindow.h"
#include "TestEnv.h"
#include "UCommandLine.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UExceptionStat.h"
#include "UGuiApplication.h"
#include "ULogonBatchFileCreator.h"
#include "USessionManager.h"
#include "USorvanto.h"
#include "UTarnwickWindow.h"
#include <QWidget>

// In-process tests run under the program's own TGuiApplication class rather than a plain
// QApplication.
QApplication* CreateTestApplication(int& argc, char** argv) {
  return new TGuiApplication(argc, argv);
}

namespace {

// Without these three variables no display platform is selected, so a program that tried to open a
// window could not.
QProcessEnvironment CleanEnvironment() {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* k : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(k);
  return env;
}

// The file that the first handled error creates, according to the test below.
QString ExceptionLog() {
  return TTestEnv::Home() + "/data/sorvanto/exception.log";
}

} // namespace

// Both programs: the desktop one and the command-line one.
const char* const Programs[] = {SV_PROGRAM, SV_CLI_PROGRAM};

// Any argument selects command-line mode, even with no display. Exit code 1 comes from the missing
// logon values, and the absent exception log shows the failure was reported rather than thrown.
TEST(Program, AnyArgumentRunsTheCommandLineWithoutDisplayOrExceptionLog) {
  for (const char* program : Programs) {
    QProcess p;
    p.setProcessEnvironment(CleanEnvironment());
    p.start(program, {"anything=1"});
    // Each program gets 30 s; ASSERT ends the test at once if one hangs.
    ASSERT_TRUE(p.waitForFinished(30000)) << program;
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program;
    // No logon values: the run reports that through its exit code.
    EXPECT_EQ(p.exitCode(), 1) << program << p.readAllStandardError().constData();
    EXPECT_FALSE(QFile::exists(ExceptionLog())) << program;
  }
}

// Without arguments the desktop program needs a display, the command-line
// one a job; each says how to run a task and exits 1.
TEST(Program, WithoutArgumentsEachProgramSaysWhatToDo) {
  const struct {
    const char* program;
    const char* says;
  } cases[] = {{SV_PROGRAM, "sorvanto: no display"},
               {SV_CLI_PROGRAM, "Usage: sorvanto-cli [key=value ...]"}};
  for (const auto& c : cases) {
    QProcess p;
    p.setProcessEnvironment(CleanEnvironment());
    p.start(c.program, QStringList{});
    ASSERT_TRUE(p.waitForFinished(30000)) << c.program;
    EXPECT_EQ(p.exitCode(), 1) << c.program;
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The error text must begin with the program's own message and, for both programs, mention
    // task=, while standard output stays empty.
    EXPECT_TRUE(err.startsWith(c.says)) << qPrintable(err);
    EXPECT_TRUE(err.contains("task=")) << "shows the command-line way: " << qPrintable(err);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty()) << c.program;
  }
}

namespace {
// Throws from its event handler, like a failing menu command.
class TFailingObject : public QObject {
public:
  // Only QEvent::User throws; every other event goes to QObject as usual.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User)
      throw Exception("boom in a handler");
    return QObject::event(e);
  }
};
} // namespace

TEST(Program, WindowRunOpensTheFrameAndSurvivesHandlerErrors) {
  TTarnwickWindow::InitializeModules();
  QStringList reports;
  TExceptionStat::OnShowExceptionReport = [&](const QString& m) { reports << m; };
  QString caption, title;
  bool windowMode = false;
  bool logBeforeError = true;
  TFailingObject failing;
  // Fires once Run has started the event loop. It records the mode, captions and log state, then
  // posts the failing event and closes every top-level window 50 ms later, so Run returns.
  QTimer::singleShot(0, [&] {
    windowMode = TApp::IsWindowMode();
    // Read before the failing event is posted, so exception.log must not exist until the first
    // error.
    logBeforeError = QFile::exists(ExceptionLog());
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "MainForm")
        caption = w->windowTitle();
    title = QApplication::applicationDisplayName();
    QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
    QTimer::singleShot(50, [] {
      for (QWidget* w : QApplication::topLevelWidgets())
        w->close();
    });
  });
  TTarnwickWindow::Instance()->Run();

  EXPECT_TRUE(windowMode);
  EXPECT_EQ(caption, "Tarnwick");
  EXPECT_EQ(title, "Sorvanto");
  EXPECT_FALSE(logBeforeError) << "exception.log is made by the first error only";
  // The single thrown message must reach the report hook exactly once and be logged with its tab
  // and CRLF line format.
  EXPECT_EQ(reports, QStringList{"boom in a handler"}) << "reported once";
  QFile log(ExceptionLog());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("] [error]\tboom in a handler\r\n"));
  EXPECT_EQ(TApp::App, nullptr) << "the application object is gone after the run";
  // The hook captures the local list by reference, so it is cleared before the list goes out of
  // scope.
  TExceptionStat::OnShowExceptionReport = nullptr;
}

TEST(DemoDatabase, HoldsTheSampleFilesByteForByte) {
  SV_REQUIRE_PG();
  // The process id keeps concurrent runs from sharing a database.
  QString db = QString("demo_check_%1").arg(QCoreApplication::applicationPid());
  TTestEnv::Psql("drop database if exists " + db);
  TTestEnv::Psql("create database " + db);
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("PGHOST", TTestEnv::PgHost());
  env.insert("PGPORT", QString::number(TTestEnv::PgPort()));
  env.insert("PGUSER", TTestEnv::PgUser());
  env.insert("PGPASSWORD", TTestEnv::PgPassword());
  env.insert("PGDATABASE", db);
  p.setProcessEnvironment(env);
  p.start("bash", {TTestEnv::SourceDir() + "/scripts/load-demo.sh", SV_SAMPLES_DIR});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();

  QFile manifest(QString(SV_SAMPLES_DIR) + "/manifest.tsv");
  ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
  int files = 0;
  // Each manifest line holds name and extension separated by a tab. Shorter lines, such as the
  // empty one after a final newline, are skipped.
  for (const QByteArray& line : manifest.readAll().split('\n')) {
    QList<QByteArray> cols = line.split('\t');
    if (cols.size() < 2)
      continue;
    QString name = QString::fromUtf8(cols[0]), ext = QString::fromUtf8(cols[1]);
    QFile f(QString(SV_SAMPLES_DIR) + "/" + name + "." + ext);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Lowercase hex digest, the same form PostgreSQL's md5() returns, so the two texts compare
    // directly.
    QByteArray md5 = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
    QString stored = TTestEnv::Psql(
        QString("select md5(body) from documents where name = '%1' and ext = '%2'").arg(name, ext),
        db);
    EXPECT_EQ(stored, QString::fromLatin1(md5)) << qPrintable(name);
    // The same file must also match byte for byte as a large object in scans.
    EXPECT_EQ(TTestEnv::Psql(QString("select md5(lo_get(data)) from scans where name = '%1' and "
                                     "ext = '%2'")
                                 .arg(name, ext),
                             db),
              QString::fromLatin1(md5))
        << "as a large object: " << qPrintable(name);
    ++files;
  }
  // Nine sample files; three rows in documents have no body, and the extensions are listed sorted
  // and distinct.
  EXPECT_EQ(files, 9);
  EXPECT_EQ(TTestEnv::Psql("select count(*) from documents where body is null", db), "3");
  EXPECT_EQ(TTestEnv::Psql("select string_agg(distinct ext, ',' order by ext) from documents", db),
            "gif,html,jpg,json,pdf,png,rtf,txt,xml");
  EXPECT_EQ(TTestEnv::Psql("select format_type(atttypid, null) from pg_attribute where attrelid = "
                           "'scans'::regclass and attname = 'data'",
                           db),
            "lo");
  // Loading again adds nothing.
  p.start("bash", {TTestEnv::SourceDir() + "/scripts/load-demo.sh", SV_SAMPLES_DIR});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
  EXPECT_EQ(TTestEnv::Psql("select count(*) from scans", db), "9");
  EXPECT_EQ(TTestEnv::Psql("select count(*) from pg_largeobject_metadata", db), "9");
  TTestEnv::Psql("drop database " + db);
}

TEST(Program, SavedTaskHandsOverToTheScriptDialogWithTheLogon) {
  TTarnwickWindow::InitializeModules();
  TSorvanto* app = TTarnwickWindow::Instance();
  TLogonBatchFileCreator* creator = app->BatchFileCreator();
  ASSERT_NE(creator, nullptr);
  TDBLogonOption* logon = app->DBObjectFactory()->GetDBLogon()->LogonOption();
  // The batch file creator shares the factory's logon option as both its source and its target.
  EXPECT_EQ(creator->SourceLogonOption, logon);
  EXPECT_EQ(creator->TargetLogonOption, logon);
  ASSERT_TRUE(app->SessionManager()->OnMakeBatchFile);
  QString proposed;
  // Saving a task opens the Create Batch File dialog, whose proposed name swaps the extension:
  // "/jobs/nightly.elt" becomes "/jobs/nightly.sh".
  EXPECT_TRUE(WithModal([&] { app->SessionManager()->OnMakeBatchFile("/jobs/nightly.elt"); },
                        [&](QWidget* dlg) {
                          EXPECT_EQ(dlg->windowTitle(), "Create Batch File");
                          proposed = dlg->findChild<QLineEdit*>("edtBatchFile")->text();
                        }));
  EXPECT_EQ(proposed, "/jobs/nightly.sh");
  delete app;
}
