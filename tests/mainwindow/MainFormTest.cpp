/*
 * Exercises the main frame end to end through the MainWindowTest fixture. It checks the menu and
 * toolbar layout, which commands are enabled across logon and logoff, the logon and start-task
 * dialogs, SQL files, captions containing "[*]", the transfer dialogs, task files, and the help
 * and tools commands. Modal dialogs are driven by WithModal, which triggers a command and then
 * runs a callback on the dialog. Where one dialog leads to another, a QTimer polls
 * activeModalWidget every 10 ms instead. Message and file boxes go through the fixture's Boxes,
 * whose answers must be queued before the command that asks for them.
 */
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "MainWindowFixture.h"
#include "UAppSettings.h"
#include "UCaption.h"
#include "UCronTable.h"
#include "UDBLogon.h"
#include "UDBLogonOption.h"
#include "UDBObjectFactory.h"
#include "UDataSetGridModel.h"
#include "UDebugHelper.h"
#include "UDialogFactory.h"
#include "ULobExportSession.h"
#include "ULobImportSession.h"
#include "ULog.h"
#include "ULogger.h"
#include "ULogonBatchFileCreator.h"
#include "UMainForm.h"
#include "UPgConnection.h"
#include "UPostgresLogonForm.h"
#include "UQsci.h"
#include "USqlForm.h"
#include "UStartTaskDlg.h"
#include "UStorage.h"
#include "UTextEditorLauncher.h"
#include "UUpdateCheck.h"

namespace {

// The commands that need a database, switched together at logon and logoff.
const char* const DatabaseActions[] = {
    "actNewSql",          "actOpen",      "actSave",           "actExportLob",
    "actImportLob",       "actMergeLOBs", "actOpenImportTask", "actOpenExportTask",
    "actCreateBatchFile", "actEditData",  "actLogoff"};

// Separators become "-" so that the expected lists show where a menu is split; Help, for example,
// has two.
QStringList MenuCaptions(QMenu* menu) {
  QStringList captions;
  for (QAction* a : menu->actions())
    captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
  return captions;
}

} // namespace

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrder) {
  // Menu captions keep their & marks, so the expected lists also fix each menu's letter.
  QStringList menus;
  for (QAction* a : Find<QMenuBar>("MainMenu1")->actions())
    menus << a->text();
  // Every menu and item has its letter (Alt+F opens File), none twice in
  // one menu.
  EXPECT_EQ(menus, QStringList({"&File", "&Database", "&Table", "T&ools", "&Window", "&Help"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("File1")),
            QStringList({"&Query", "&Open Sql", "&Save Sql", "&Load Task", "E&xit"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("LoadTask1")),
            QStringList({"&Import Lob Task", "&Export Lob Task"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("Database1")), QStringList({"Log &On", "Log O&ff"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("Table1")),
            QStringList({"&Refresh", "&View/Edit Data", "View Table &Info", "&Create Table",
                         "&Drop Table"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("Tools1")),
            QStringList({"&Import LOB", "&Export LOB", "&Merge LOBs to a file",
                         "Create &Batch File", "&Scheduled Tasks", "O&ptions"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("Window1")),
            QStringList({"C&lose", "&Cascade", "Tile &Horizontally", "&Tile Vertically",
                         "&Minimize All", "&Arrange"}));
  EXPECT_EQ(MenuCaptions(Find<QMenu>("Help1")),
            QStringList({"&Content", "-", "&Homepage", "Support &Email", "-", "Support &Info",
                         "Show &Log", "Open E&xception File", "Check for &Upgrade", "&About"}));
  // In each top-level menu, every item other than a separator must carry an &, and no two items
  // may share the letter after it, compared in lower case; "E&xit" gives x.
  for (QAction* menu : Find<QMenuBar>("MainMenu1")->actions()) {
    QList<QChar> letters;
    for (QAction* a : menu->menu()->actions()) {
      if (a->isSeparator())
        continue;
      const qsizetype amp = a->text().indexOf(u'&');
      // The assertion stops the loop, because with amp at -1, at(amp + 1) would test the first
      // character instead.
      ASSERT_GE(amp, 0) << qPrintable(a->text());
      const QChar letter = a->text().at(amp + 1).toLower();
      EXPECT_FALSE(letters.contains(letter)) << qPrintable(menu->text() + " " + a->text());
      letters << letter;
    }
  }
  // The tool buttons read without the letters' marks.
  EXPECT_EQ(Form->findChild<QToolButton*>("tbNewSql")->text(), "Query");
  QStringList buttons;
  for (QAction* a : Find<QToolBar>("ToolBar1")->actions()) {
    // widgetForAction gives the button made for each action; separators are listed as "-" instead
    // of their widget's name.
    QWidget* w = Find<QToolBar>("ToolBar1")->widgetForAction(a);
    buttons << (a->isSeparator() ? QStringLiteral("-") : w->objectName());
  }
  // The expected order of the toolbar's widgets, with separators shown as "-".
  EXPECT_EQ(buttons, QStringList({"tbLogon", "tbLogoff", "-", "tbOpen", "ToolButton2", "tbNewSql",
                                  "btnImportLob", "btnExportLob", "-", "btnTaskList"}));
  EXPECT_EQ(Form->findChild<QToolButton*>("tbNewSql")->toolTip(), "Open Sql Window");
  EXPECT_EQ(Form->findChild<QToolButton*>("tbLogon")->toolTip(), "LogOn");
  EXPECT_EQ(Form->btnTaskList->toolTip(), "Select Task");
}

TEST_F(MainWindowTest, StartWithCancelledLogonLeavesOnlyLogOnAndExit) {
  int logons = 0;
  // Returning false acts as a cancelled logon; the counter records how many times the frame asked
  // for a logon.
  Form->OnLogon = [&] {
    ++logons;
    return false;
  };
  Form->show();
  Settle();
  EXPECT_EQ(logons, 1) << "the first show runs the logon";
  EXPECT_EQ(Form->windowTitle(), "Tarnwick");
  EXPECT_TRUE(Action("actLogon")->isEnabled());
  EXPECT_TRUE(Action("actExit")->isEnabled());
  // The database commands, the window commands and the table commands must all start disabled.
  for (const char* name : DatabaseActions)
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  for (const char* name : {"WindowClose1", "WindowCascade1", "WindowTileHorizontal1",
                           "WindowTileVertical1", "WindowMinimizeAll1", "WindowArrange1",
                           "Refresh1", "ViewTableInfo1", "CreateTable1", "DropTable1"})
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  EXPECT_FALSE(Find<QMenu>("LoadTask1")->isEnabled());
  EXPECT_FALSE(Form->btnTaskList->isEnabled());
  EXPECT_FALSE(Find<QComboBox>("cbbSchema")->isEnabled());
  EXPECT_FALSE(Find<QTabBar>("pgcChild")->isVisible()) << "no tab strip before the first child";
  // A second show must not ask again, so the logon is tied to the first show only.
  Form->show();
  Settle();
  EXPECT_EQ(logons, 1) << "only the first show logs on";
}

// A disabled tool button's picture is grey and faint next to the same
// button enabled: the ink of its picture drops to a third or less.
TEST_F(MainWindowTest, DisabledToolButtonsLookDisabled) {
  Form->OnLogon = [] { return false; };
  Form->show();
  Settle();
  // Sums the per-channel colour distance from the pixel at (1,1), taken as the background, over
  // the top 60% of the grab; a 40-pixel-high button scans rows 0 to 23.
  const auto ink = [](QWidget* button) {
    // How far the picture's pixels are from the button's background.
    const QImage picture = button->grab().toImage();
    const QRgb bg = picture.pixel(1, 1);
    double sum = 0;
    for (int y = 0; y < picture.height() * 6 / 10; ++y)
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb p = picture.pixel(x, y);
        sum += std::abs(qRed(p) - qRed(bg)) + std::abs(qGreen(p) - qGreen(bg)) +
               std::abs(qBlue(p) - qBlue(bg));
      }
    return sum;
  };
  const char* const buttons[] = {"tbLogoff",     "tbOpen",       "ToolButton2",
                                 "btnImportLob", "btnExportLob", "btnTaskList"};
  QMap<QString, double> disabled;
  for (const char* name : buttons) {
    ASSERT_FALSE(Find<QToolButton>(name)->isEnabled()) << name;
    disabled[name] = ink(Find<QToolButton>(name));
  }
  // The real logon through tbLogon enables the same buttons, so each can be grabbed again in its
  // enabled state.
  Form->OnLogon = [this] { return LogonFromParams(); };
  QTest::mouseClick(Find<QToolButton>("tbLogon"), Qt::LeftButton);
  Settle();
  for (const char* name : buttons) {
    ASSERT_TRUE(Find<QToolButton>(name)->isEnabled()) << name;
    // The disabled ink must stay below 0.45 of the enabled ink; an enabled sum of 10000 allows
    // less than 4500.
    EXPECT_LT(disabled[name], ink(Find<QToolButton>(name)) * 0.45) << name;
  }
}

TEST_F(MainWindowTest, FirstShowLogsOnThroughTheDialog) {
  Form->OnLogon = nullptr; // the logon object's dialog
  TAppSettings::ShowLaunch = true;
  // After the logon the start-task dialog opens once; it is closed here.
  int launchers = 0;
  // While the logon runs, a 10 ms timer watches for the start-task dialog, counts it and clicks
  // its Close button.
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* d = qobject_cast<TStartTaskDlg*>(QApplication::activeModalWidget())) {
      ++launchers;
      QTest::mouseClick(d->findChild<QPushButton*>("btnClose"), Qt::LeftButton);
    }
  });
  closer.start();
  const bool shown =
      WithModal([&] { LogOn(); },
                [&](QWidget* w) {
                  auto* f = qobject_cast<TPostgresLogonForm*>(w);
                  ASSERT_NE(f, nullptr) << "the logon dialog opens";
                  f->findChild<QLineEdit*>("edServer")->setText(TTestEnv::PgHost());
                  f->findChild<QSpinBox*>("edtPort")->setValue(TTestEnv::PgPort());
                  f->findChild<QLineEdit*>("edUsername")->setText(TTestEnv::PgUser());
                  f->findChild<QLineEdit*>("edPassword")->setText(TTestEnv::PgPassword());
                  f->findChild<QComboBox*>("cbbDatabase")->setCurrentText(Db);
                  f->findChild<QPushButton*>("btnConnect")->click();
                });
  ASSERT_TRUE(shown);
  EXPECT_EQ(Form->windowTitle(), QString("Sorvanto -- PostgreSQL (%1@127.0.0.1:%2:%3)")
                                     .arg(TTestEnv::PgUser())
                                     .arg(TTestEnv::PgPort())
                                     .arg(Db));
  for (const char* name : DatabaseActions)
    EXPECT_TRUE(Action(name)->isEnabled()) << name;
  EXPECT_FALSE(Action("actLogon")->isEnabled());
  EXPECT_TRUE(Find<QMenu>("LoadTask1")->isEnabled());
  EXPECT_TRUE(Form->btnTaskList->isEnabled());
  EXPECT_TRUE(Find<QComboBox>("cbbSchema")->isEnabled());
  EXPECT_EQ(Find<QComboBox>("cbbSchema")->currentText(), "public");
  EXPECT_EQ(Find<QTreeWidget>("tvDB")->topLevelItem(0)->text(0), Db);
  // No message box appeared during the logon.
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
  EXPECT_TRUE(Form->DialogFactory->StartTaskShown);
  Settle();
  // One more Settle gives the timer a last chance to fire; exactly one launcher must have been
  // closed.
  EXPECT_EQ(launchers, 1) << "the start-task dialog after the logon";
}

TEST_F(MainWindowTest, LogoffClosesEveryWindowAndSwitchesBack) {
  LogOn();
  // The test cluster speaks no TLS; the status bar says so.
  EXPECT_EQ(Find<QLabel>("lblConnectionSecurity")->text(), "Not encrypted (sslmode prefer)");
  // This builds three query windows: a blank one, one on docs from View/Edit Data, and one from a
  // file.
  Action("actNewSql")->trigger();
  SelectNode("Tables", "docs");
  Action("actEditData")->trigger();
  AnswerWithFile("loose.sql", "select 1");
  Action("actOpen")->trigger();
  Settle();
  ASSERT_EQ(QueryWindows().size(), 3);
  EXPECT_EQ(Find<QTabBar>("pgcChild")->count(), 3) << "the opened file has its tab";

  Action("actLogoff")->trigger();
  Settle();
  // Logoff closes the connection and every child window, including the one from a file, and
  // empties the schema box and the tree.
  EXPECT_FALSE(Factory->GetConnection()->IsOpen());
  EXPECT_EQ(Form->windowTitle(), "Sorvanto -- Not Logged On");
  EXPECT_EQ(Find<QLabel>("lblConnectionSecurity")->text(), "");
  EXPECT_TRUE(QueryWindows().isEmpty());
  EXPECT_TRUE(Find<QMdiArea>("MDIArea")->subWindowList().isEmpty());
  EXPECT_EQ(Find<QTabBar>("pgcChild")->count(), 0);
  EXPECT_FALSE(Find<QTabBar>("pgcChild")->isVisible());
  for (const char* name : DatabaseActions)
    EXPECT_FALSE(Action(name)->isEnabled()) << name;
  EXPECT_TRUE(Action("actLogon")->isEnabled());
  EXPECT_FALSE(Find<QMenu>("LoadTask1")->isEnabled());
  EXPECT_FALSE(Form->btnTaskList->isEnabled());
  EXPECT_FALSE(Find<QComboBox>("cbbSchema")->isEnabled());
  EXPECT_EQ(Find<QComboBox>("cbbSchema")->count(), 0);
  EXPECT_EQ(Find<QTreeWidget>("tvDB")->topLevelItemCount(), 0);
  EXPECT_FALSE(Action("WindowCascade1")->isEnabled());

  // And on again.
  Action("actLogon")->trigger();
  // The logon completes within trigger, so the connection is open without settling the event loop.
  EXPECT_TRUE(Factory->GetConnection()->IsOpen());
  EXPECT_TRUE(Form->windowTitle().startsWith("Sorvanto -- PostgreSQL ("));
  EXPECT_EQ(Find<QTreeWidget>("tvDB")->topLevelItem(0)->text(0), Db);
}

// Help > Check for Upgrade, chosen with the keyboard, says which version is
// installed and where updates come from.
TEST_F(MainWindowTest, CheckForUpgradeSaysWhatIsInstalled) {
  LogOn();
  QApplication::setActiveWindow(Form.get());
  // Alt+H opens Help, and U is the letter of "Check for &Upgrade", so the command is reached
  // without the mouse.
  QTest::keyClick(Form.get(), Qt::Key_H, Qt::AltModifier);
  Settle();
  ASSERT_TRUE(Find<QMenu>("Help1")->isVisible());
  QTest::keyClick(Find<QMenu>("Help1"), Qt::Key_U);
  Settle();
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Information);
  EXPECT_EQ(Boxes.Shown[0].Title, "Check for Upgrade");
  // The text must begin with the installed version, point to the package manager for updates, and
  // not say that the check is unavailable.
  EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("Sorvanto " + TUpdateCheck::InstalledVersion() +
                                             " is installed."))
      << qPrintable(Boxes.Shown[0].Text);
  EXPECT_TRUE(Boxes.Shown[0].Text.contains("package manager"));
  EXPECT_FALSE(Boxes.Shown[0].Text.contains("not available"));
}

// Every bulk job of the frame opens its dialog, for the table chosen in the
// tree or for a task file.
TEST_F(MainWindowTest, TransferCommandsOpenTheirDialogs) {
  LogOn();
  SelectNode("Tables", "docs");
  struct TCase {
    const char* Action;
    QString Caption;
  } cases[] = {{"actExportLob", "Export Lob"},
               {"actImportLob", "Import Lob"},
               {"actMergeLOBs", "Merge LOBs to a file"}};
  // Export and Import start on the table selected in the tree (docs) with its body field, while
  // Merge starts on counters with no field.
  for (const TCase& c : cases) {
    QString caption, table, lob;
    EXPECT_TRUE(WithModal([&] { Action(c.Action)->trigger(); },
                          [&](QWidget* w) {
                            caption = w->windowTitle();
                            table = w->findChild<QComboBox*>("cbTable")->currentText();
                            lob = w->findChild<QComboBox*>("cbLobField")->currentText();
                          }))
        << c.Action;
    EXPECT_EQ(caption, c.Caption);
    EXPECT_EQ(table, c.Action == QString("actMergeLOBs") ? "counters" : "docs") << c.Action;
    EXPECT_EQ(lob, c.Action == QString("actMergeLOBs") ? "" : "body") << c.Action;
  }
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));

  // Load Task opens the chosen file in its dialog.
  TLobExportSession task;
  task.Schema = "public";
  task.Table = "docs";
  task.LobField = "note";
  task.UnloadFolder = TTestEnv::Home();
  const QString file = TTestEnv::Home() + "/docs.elt";
  // The task file written here is what the file box returns next, so the dialog must load its note
  // field instead of the table's own body field.
  task.SaveToFile(file);
  Boxes.FileAnswers = {file};
  QString lob;
  EXPECT_TRUE(
      WithModal([&] { Action("actOpenExportTask")->trigger(); },
                [&](QWidget* w) { lob = w->findChild<QComboBox*>("cbLobField")->currentText(); }));
  EXPECT_EQ(lob, "note");
  // The import task is saved next to the export task and opened the same way through its own
  // command.
  TLobImportSession importTask;
  importTask.Schema = "public";
  importTask.Table = "docs";
  importTask.LobField = "note";
  importTask.LoadFolder = TTestEnv::Home();
  importTask.SaveToFile(TTestEnv::Home() + "/docs.ilt");
  Boxes.FileAnswers = {TTestEnv::Home() + "/docs.ilt"};
  lob.clear();
  EXPECT_TRUE(
      WithModal([&] { Action("actOpenImportTask")->trigger(); },
                [&](QWidget* w) { lob = w->findChild<QComboBox*>("cbLobField")->currentText(); }));
  EXPECT_EQ(lob, "note");
  // One file box was asked for each task kind, each filtered to that kind's extension.
  ASSERT_EQ(Boxes.FileRequests.size(), 2);
  EXPECT_EQ(Boxes.FileRequests[0].Filter, "Export Lob Task (*.elt)");
  EXPECT_EQ(Boxes.FileRequests[1].Filter, "Import Lob Task (*.ilt)");
}

// The Task List button opens the launcher; a recent export task chosen there
// opens in the export dialog once the launcher has closed.
TEST_F(MainWindowTest, TaskListOpensARecentTask) {
  LogOn();
  TLobExportSession task;
  task.Schema = "public";
  task.Table = "docs";
  task.LobField = "note";
  task.UnloadFolder = TTestEnv::Home();
  const QString file = TTestEnv::Home() + "/recent.elt";
  task.SaveToFile(file);
  QStringList recent;
  QString lob;
  QTimer watch;
  watch.setInterval(10);
  // The timer handles the two modals in turn. In the launcher it records the recent export tasks
  // and triggers the first one, or closes the launcher if none is listed. Once the export dialog
  // is up, it reads the field and closes it.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* dlg = qobject_cast<TStartTaskDlg*>(modal)) {
      for (QAction* a : dlg->pmExportTasks->actions())
        recent << a->text();
      if (!recent.isEmpty())
        dlg->pmExportTasks->actions()[0]->trigger();
      else
        dlg->close();
    } else if (modal && modal->windowTitle() == "Export Lob") {
      lob = modal->findChild<QComboBox*>("cbLobField")->currentText();
      modal->close();
    }
  });
  watch.start();
  // The click returns only after both modal dialogs have closed, so the timer can be stopped right
  // after it.
  Form->btnTaskList->click();
  watch.stop();
  // If the launcher listed nothing, value(0) returns an empty string, so the check fails instead
  // of indexing past the end.
  EXPECT_EQ(recent.value(0), file) << "the last saved task first";
  EXPECT_EQ(lob, "note") << "the recent task opens with its settings";
}

TEST_F(MainWindowTest, StartTaskDialogIsShownOnceAfterLogon) {
  // This factory only counts shows and claims to have a launcher, so ShowStartTaskDialogOnce can
  // be tested without any window.
  struct TCountingFactory : TDialogFactory {
    int Shown = 0;
    bool HasStartTaskDialog() const override { return true; }
    void ShowStartTaskDialog() override { ++Shown; }
  } factory;
  TAppSettings::ShowLaunch = true;
  // Two calls on the same factory must show the dialog once.
  factory.ShowStartTaskDialogOnce();
  factory.ShowStartTaskDialogOnce();
  EXPECT_EQ(factory.Shown, 1);
  TCountingFactory off;
  TAppSettings::ShowLaunch = false;
  off.ShowStartTaskDialogOnce();
  EXPECT_EQ(off.Shown, 0) << "the launch setting is off";
  // ShowLaunch is a static setting, so it is set back to true for the tests that follow.
  TAppSettings::ShowLaunch = true;
}

TEST_F(MainWindowTest, OpenSqlAndSaveSql) {
  // Brackets in a table name and in literals check that quoted names and statement text pass
  // through unchanged.
  Psql(R"(create table "b[1]" (id int primary key, v varchar(9));
          insert into "b[1]" values (1, 'inside');)");
  LogOn();
  const QByteArray text = "select 'a[1]' as s, (array[1,2])[2] as second\nfrom docs limit 1;";
  AnswerWithFile("in.sql", text);
  Action("actOpen")->trigger();
  Settle();
  ASSERT_EQ(QueryWindows().size(), 1);
  TSqlForm* opened = QueryWindows()[0];
  EXPECT_EQ(opened->Sql(), QString::fromUtf8(text)) << "the file's text as it is";
  EXPECT_EQ(Boxes.FileRequests.last().Filter, "Sql file (*.sql);;All (*.*)");
  QTabBar* tabs = Find<QTabBar>("pgcChild");
  ASSERT_EQ(tabs->count(), 1) << "the opened file has its tab";
  EXPECT_EQ(tabs->tabText(0), "in.sql") << "named after the file";
  EXPECT_EQ(opened->windowTitle(), "in.sql");
  // A freshly opened file counts as unmodified.
  EXPECT_FALSE(opened->IsModified());
  EXPECT_TRUE(tabs->isVisible());
  EXPECT_EQ(ActiveQueryWindow(), opened);
  QStringList listed;
  for (QAction* a : Find<QMenu>("Window1")->actions())
    listed << a->text();
  // The Window menu lists the windows when it is about to show, so the list read before the signal
  // is thrown away and read again after it.
  Q_EMIT Find<QMenu>("Window1")->aboutToShow();
  listed.clear();
  for (QAction* a : Find<QMenu>("Window1")->actions())
    listed << a->text();
  EXPECT_TRUE(listed.contains("&1 in.sql"))
      << "the Window menu lists it: " << qPrintable(listed.join("|"));
  EXPECT_TRUE(Action("WindowCascade1")->isEnabled());
  In<QAction>(opened, "actRunSql")->trigger();
  WaitForStatement(opened);
  EXPECT_EQ(opened->GridModel->index(0, 0).data().toString(), "a[1]")
      << qPrintable(opened->MessageText());
  EXPECT_EQ(opened->GridModel->index(0, 1).data().toString(), "2");

  // The title joins the file's name and the first line of the statement that ran, brackets
  // included.
  EXPECT_EQ(opened->windowTitle(), "in.sql - select 'a[1]' as s, (array[1,2])[2] as second")
      << "the file's name and the statement that ran";

  // Save goes back to the file the text came from, and says where.
  const qsizetype asked = Boxes.FileRequests.size();
  Action("actSave")->trigger();
  EXPECT_EQ(Boxes.FileRequests.size(), asked) << "no file box for a window with a file";
  QFile saved(TTestEnv::Home() + "/in.sql");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  // Saving stores line ends as CRLF and adds a final CRLF; "a\nb" is stored as "a\r\nb\r\n".
  EXPECT_EQ(saved.readAll(), QByteArray(text).replace("\n", "\r\n") + "\r\n");
  EXPECT_EQ(Form->statusBar()->currentMessage(), "Saved to " + TTestEnv::Home() + "/in.sql");
  // A new query has no file yet: Save asks for one.
  Action("actNewSql")->trigger();
  Settle();
  In<QsciScintilla>(ActiveQueryWindow(), "edtSql")->setText("select 2");
  const QString out = TTestEnv::Home() + "/out.sql";
  Boxes.FileAnswers << out;
  Action("actSave")->trigger();
  // A window without a file asks for one, with sql as the default suffix, and then takes its title
  // from the chosen file.
  EXPECT_EQ(Boxes.FileRequests.last().DefaultSuffix, "sql");
  EXPECT_TRUE(QFile::exists(out));
  EXPECT_EQ(ActiveQueryWindow()->windowTitle(), "out.sql");
  EXPECT_FALSE(ActiveQueryWindow()->IsModified());
  ActiveQueryWindow()->parentWidget()->close();
  Settle();

  // View/Edit Data of a table whose name holds brackets reads that table.
  SelectNode("Tables", "b[1]");
  Action("actEditData")->trigger();
  Settle();
  TSqlForm* edit = ActiveQueryWindow();
  ASSERT_NE(edit, nullptr);
  // The generated select holds the schema-qualified, quoted name with its brackets intact.
  EXPECT_TRUE(edit->Sql().contains(".\"b[1]\"")) << qPrintable(edit->Sql());
  EXPECT_TRUE(edit->GridShown()) << qPrintable(edit->MessageText());
  EXPECT_EQ(edit->GridModel->index(0, 1).data().toString(), "inside");
  EXPECT_EQ(tabs->count(), 2);
}

// Captions made from data read as they were made: a "[*]" in a statement or
// a column name is text, not the toolkit's "modified" mark, on screen (the
// frame with its maximised window, a dialog) and in the Window menu.
TEST_F(MainWindowTest, CaptionsKeepTheirText) {
  Psql(R"(create table "t[*]" (id int primary key, "c[*]" bytea);
          insert into "t[*]" values (1, '\x01');)");
  LogOn();
  // The native window title matches the widget's title.
  EXPECT_EQ(Form->windowHandle()->title(), Form->windowTitle());
  Action("actNewSql")->trigger();
  Settle();
  TSqlForm* f = ActiveQueryWindow();
  ASSERT_NE(f, nullptr);
  const QString statement = "select id, \"c[*]\" from \"t[*]\"";
  Run(f, statement);
  ASSERT_TRUE(f->GridShown()) << qPrintable(f->MessageText());
  EXPECT_EQ(Caption(f), "Query - " + statement);
  // The frame's native title ends with the child's caption in square brackets, "[*]" included as
  // text.
  EXPECT_TRUE(Form->windowHandle()->title().endsWith("[Query - " + statement + "]"))
      << qPrintable(Form->windowHandle()->title());
  Q_EMIT Find<QMenu>("Window1")->aboutToShow();
  QStringList listed;
  for (QAction* a : Find<QMenu>("Window1")->actions())
    listed << a->text();
  EXPECT_TRUE(listed.contains("&1 Query - " + statement)) << qPrintable(listed.join("|"));

  QString shown;
  // Clicking the bytea cell opens its viewer, whose native title must begin with the column name,
  // c[*] included.
  ASSERT_TRUE(WithModal([&] { f->grdDataCellClick(f->GridModel->index(0, 1)); },
                        [&](QWidget* w) { shown = w->windowHandle()->title(); }));
  EXPECT_TRUE(shown.startsWith("Column: c[*]  [")) << qPrintable(shown);
}

// Without a log yet the command says so; with one, the log opens in a text
// editor, and when the desktop has none that is said too.
TEST_F(MainWindowTest, OpenExceptionFileOpensTheLogOrSaysWhyNot) {
  QStringList opened;
  bool editorThere = true;
  // The launcher hook is static, so it is swapped for a recorder here and restored at the end.
  auto previous = TTextEditorLauncher::OnOpenFile;
  TTextEditorLauncher::OnOpenFile = [&](const QString& f) {
    opened << f;
    return editorThere;
  };
  const QString folder = TTestEnv::Home() + "/data/sorvanto";
  // Removing the data folder sends the first call down the no-log path, which must also create the
  // folder.
  QDir(folder).removeRecursively();
  Action("OpenExceptionFile1")->trigger();
  EXPECT_TRUE(opened.isEmpty()) << "no file yet: nothing to open";
  EXPECT_TRUE(QDir(folder).exists()) << "the data folder is made";
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Text,
            "No error has been logged yet: " + folder + "/exception.log does not exist.");
  QFile log(folder + "/exception.log");
  ASSERT_TRUE(log.open(QIODevice::WriteOnly));
  log.close();
  Action("OpenExceptionFile1")->trigger();
  EXPECT_EQ(opened, QStringList{folder + "/exception.log"});
  EXPECT_EQ(Boxes.Shown.size(), 1) << "opened: nothing to say";
  // With the hook reporting failure, a second box must say that there is no editor.
  editorThere = false;
  Action("OpenExceptionFile1")->trigger();
  ASSERT_EQ(Boxes.Shown.size(), 2);
  EXPECT_FALSE(Boxes.Shown[1].Text.isEmpty()) << "no editor is said";
  TTextEditorLauncher::OnOpenFile = previous;
}

TEST_F(MainWindowTest, ShowLogShowsTheDebugLogAsItIs) {
  TLog::GetGlobalLogger()->Info("a line for the log viewer");
  QString text, caption;
  ASSERT_TRUE(WithModal([&] { Action("ShowLog1")->trigger(); },
                        [&](QWidget* w) {
                          caption = w->windowTitle();
                          text = w->findChild<QPlainTextEdit*>("memLog")->toPlainText();
                        }));
  EXPECT_EQ(caption, "Log");
  EXPECT_TRUE(text.contains("[info]\ta line for the log viewer")) << qPrintable(text.right(200));
  // The viewer must not keep carriage returns in the log text.
  EXPECT_FALSE(text.contains('\r'));
}

TEST_F(MainWindowTest, AboutNamesTheProgram) {
  QString caption;
  ASSERT_TRUE(WithModal([&] { Action("mniAbout")->trigger(); },
                        [&](QWidget* w) { caption = w->windowTitle(); }));
  EXPECT_EQ(caption, "About Sorvanto");
}

TEST_F(MainWindowTest, ToolsOpenTheScriptDialogAndTheScheduledTasks) {
  LogOn();
  // The dialog factory gets a creator whose source and target both use the current logon; it is
  // reset to null after the dialog is cancelled.
  TLogonBatchFileCreator creator;
  creator.SourceLogonOption = Factory->GetDBLogon()->LogonOption();
  creator.TargetLogonOption = creator.SourceLogonOption;
  Form->DialogFactory->BatchFileCreator = &creator;
  ASSERT_TRUE(WithModal([&] { Action("actCreateBatchFile")->trigger(); },
                        [&](QWidget* dlg) {
                          EXPECT_EQ(dlg->windowTitle(), "Create Batch File");
                          EXPECT_EQ(In<QLabel>(dlg, "lblSourceDBType")->text(),
                                    "PostgreSQL (Source DB)");
                          EXPECT_EQ(In<QLineEdit>(dlg, "edtSessionFile")->text(), "");
                          In<QPushButton>(dlg, "btnCancel")->click();
                        }));
  Form->DialogFactory->BatchFileCreator = nullptr;
  // No crontab command here: the window says so and lists nothing.
  TCronTable::Command = "sv-no-such-crontab";
  Boxes.Shown.clear();
  ASSERT_TRUE(WithModal([&] { Action("ScheduledTasks1")->trigger(); },
                        [&](QWidget* w) {
                          EXPECT_EQ(w->windowTitle(), "Task Scheduler (Quarnel Software)");
                          EXPECT_EQ(In<QTreeWidget>(w, "lvTasks")->topLevelItemCount(), 0);
                        }));
  TCronTable::Command = "crontab";
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_TRUE(Boxes.Shown[0].Text.startsWith(
      "Cannot read the crontab: the command \"sv-no-such-crontab\" could not be started"))
      << qPrintable(Boxes.Shown[0].Text);
}
