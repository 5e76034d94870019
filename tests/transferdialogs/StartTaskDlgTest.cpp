/*
 * Tests the start dialog. Recent export tasks appear in its menu newest first, and choosing one
 * closes the dialog with its command and file. Each link and button sets its own command and
 * closes the dialog. The "do not show" box writes ShowLaunch at once. Captions lists a menu's
 * action texts for comparison.
 */
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UAppSettings.h"
#include "ULinkLabel.h"
#include "ULobExportSession.h"
#include "URegistry.h"
#include "UStartTaskDlg.h"
#include "UStorage.h"
#include "ui_UStartTaskDlg.h"

namespace {

// Texts of a menu's actions, in the menu's order.
QStringList Captions(QMenu* menu) {
  QStringList captions;
  for (QAction* a : menu->actions())
    captions << a->text();
  return captions;
}

// Both recent-task keys are cleared first, so only the tasks saved here are listed.
TEST(StartTaskDlgTest, RecentTasksNewestFirstAndTheChoiceCloses) {
  // Other tests of this process saved tasks too.
  TRegistry().DeleteKey("Software\\Quarnel\\Sorvanto\\ImportLobTasks");
  TRegistry().DeleteKey("Software\\Quarnel\\Sorvanto\\ExportLobTasks");
  QStringList saved;
  // Each file is put at the front as it is saved, so saved ends up newest first, matching the
  // menu.
  for (const char* name : {"first", "second", "third & last"}) {
    TLobExportSession task;
    task.UnloadFolder = TTestEnv::Home();
    saved.prepend(TTestEnv::Home() + "/" + name + ".elt");
    task.SaveToFile(saved.first());
  }
  TStartTaskDlg dlg;
  EXPECT_EQ(dlg.windowTitle(), "Start a task - Sorvanto");
  EXPECT_TRUE(dlg.pmImportTasks->actions().isEmpty()) << "no recent import tasks";
  QStringList expected = saved;
  // "third & last" is the newest task, so it comes first; its "&" is doubled so it shows as
  // written and is not taken as a shortcut key.
  expected[0].replace("&", "&&"); // shown as it is, no accelerator
  EXPECT_EQ(Captions(dlg.pmExportTasks), expected);

  dlg.show();
  // Choosing the second entry closes the dialog and hands back that file for opening.
  dlg.pmExportTasks->actions().value(1)->trigger();
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_EQ(dlg.Command, TStartTaskDlg::TCommand::OpenExportTask);
  EXPECT_EQ(dlg.TaskFile, saved[1]);
}

TEST(StartTaskDlgTest, LinksAndButtonsChooseTheirCommand) {
  struct TCase {
    const char* Control;
    TStartTaskDlg::TCommand Command;
  } cases[] = {{"alblEditLob", TStartTaskDlg::TCommand::None},
               {"alblNewImportLob", TStartTaskDlg::TCommand::NewImport},
               {"alblNewExportLob", TStartTaskDlg::TCommand::NewExport},
               {"alblLoadImportTask", TStartTaskDlg::TCommand::LoadImportTask},
               {"btnImportTasks", TStartTaskDlg::TCommand::LoadImportTask},
               {"alblLoadExportTask", TStartTaskDlg::TCommand::LoadExportTask},
               {"btnExportTasks", TStartTaskDlg::TCommand::LoadExportTask},
               {"btnClose", TStartTaskDlg::TCommand::None}};
  for (const TCase& c : cases) {
    TStartTaskDlg dlg;
    // Preset to a command no control sets, so a result of None shows that the click itself set it.
    dlg.Command = TStartTaskDlg::TCommand::OpenImportTask;
    dlg.show();
    QWidget* control = dlg.findChild<QWidget*>(c.Control);
    ASSERT_NE(control, nullptr) << c.Control;
    // A tool button's arrow drops its menu down; its face is on the left.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(4, control->height() / 2));
    EXPECT_FALSE(dlg.isVisible()) << c.Control << " closes the dialog";
    EXPECT_EQ(dlg.Command, c.Command) << c.Control;
  }
}

TEST(StartTaskDlgTest, DoNotShowOnStartIsKept) {
  // The dialog checks its box from ShowLaunch and writes the setting the moment the box is
  // clicked.
  TAppSettings::ShowLaunch = true;
  {
    TStartTaskDlg dlg;
    dlg.show();
    EXPECT_FALSE(dlg.ui->chkNotShow->isChecked());
    QTest::mouseClick(dlg.ui->chkNotShow, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(TAppSettings::ShowLaunch);
  }
  // The value in memory is overwritten before Load, so the false that follows can only come from
  // the saved setting.
  TAppSettings::ShowLaunch = true;
  TAppSettings::Load();
  EXPECT_FALSE(TAppSettings::ShowLaunch) << "saved at once";
  TStartTaskDlg dlg;
  EXPECT_TRUE(dlg.ui->chkNotShow->isChecked());
  dlg.show();
  // Unchecking the box saves ShowLaunch as true again.
  QTest::mouseClick(dlg.ui->chkNotShow, Qt::LeftButton, {}, QPoint(8, 8));
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowLaunch);
}

} // namespace
