/*
 * A launcher dialog in which each link, each button and each recent-task menu item calls Choose.
 * Choose records a command, plus the path for a recent task, and closes the dialog with accept.
 * The recent import and export lists are read from their MRU keys once, when the dialog is built.
 * The "don't show" box writes ShowLaunch and saves the settings immediately, whichever way the
 * dialog is closed afterwards.
 */
#include "UStartTaskDlg.h"

#include <QMenu>

#include "UAppSettings.h"
#include "UCaption.h"
#include "UCreamBackground.h"
#include "UGuardedSlot.h"
#include "UMRUList.h"
#include "ui_UStartTaskDlg.h"

TStartTaskDlg::TStartTaskDlg(QWidget* parent)
    : QDialog(parent), pmImportTasks(new QMenu(this)), pmExportTasks(new QMenu(this)),
      ui(std::make_unique<Ui::TStartTaskDlg>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Start a task - Sorvanto"));
  SetCreamBackground(this);
  setFixedSize(sizeHint().expandedTo(QSize(342, 345)));
  // The two headings are set in bold at 12 points.
  for (QLabel* heading : {ui->lbl2, ui->lbl3}) {
    QFont f = heading->font();
    f.setBold(true);
    f.setPointSize(12);
    heading->setFont(f);
  }
  pmImportTasks->setObjectName(QStringLiteral("pmImportTasks"));
  pmExportTasks->setObjectName(QStringLiteral("pmExportTasks"));
  ui->btnImportTasks->setMenu(pmImportTasks);
  ui->btnExportTasks->setMenu(pmExportTasks);
  // The menus are filled only here, so a recent list that changes while the dialog is open is not
  // reflected.
  FillRecent(QStringLiteral("Software\\Quarnel\\Sorvanto\\ImportLobTasks"), pmImportTasks,
             TCommand::OpenImportTask);
  FillRecent(QStringLiteral("Software\\Quarnel\\Sorvanto\\ExportLobTasks"), pmExportTasks,
             TCommand::OpenExportTask);
  ui->chkNotShow->setChecked(!TAppSettings::ShowLaunch);

  auto on = [this](TLinkLabel* link, TCommand command) {
    ConnectGuarded(link, &TLinkLabel::clicked, this, [this, command] { Choose(command); });
  };
  // Both the edit link and Close record None, the same as closing without choosing.
  on(ui->alblEditLob, TCommand::None);
  on(ui->alblNewImportLob, TCommand::NewImport);
  on(ui->alblNewExportLob, TCommand::NewExport);
  on(ui->alblLoadImportTask, TCommand::LoadImportTask);
  on(ui->alblLoadExportTask, TCommand::LoadExportTask);
  // Pressing a tool button itself records a load command without a path. Its menu items record the
  // matching Open command with their own path.
  ConnectGuarded(ui->btnImportTasks, &QToolButton::clicked, this,
                 [this] { Choose(TCommand::LoadImportTask); });
  ConnectGuarded(ui->btnExportTasks, &QToolButton::clicked, this,
                 [this] { Choose(TCommand::LoadExportTask); });
  ConnectGuarded(ui->chkNotShow, &QCheckBox::clicked, this, [this] { chkNotShowClick(); });
  ConnectGuarded(ui->btnClose, &QPushButton::clicked, this, [this] { Choose(TCommand::None); });
}

TStartTaskDlg::~TStartTaskDlg() = default;

void TStartTaskDlg::FillRecent(const QString& key, QMenu* menu, TCommand command) {
  for (const QString& path : TMRUList(key).Items()) {
    // The menu shows LabelText's form of the path, while the action keeps the full path for
    // Choose.
    QAction* item = menu->addAction(LabelText(path));
    ConnectGuarded(item, &QAction::triggered, this,
                   [this, command, path] { Choose(command, path); });
  }
}

void TStartTaskDlg::Choose(TCommand command, const QString& taskFile) {
  // Escape and the close box skip Choose, so Command keeps its default None.
  Command = command;
  TaskFile = taskFile;
  accept();
}

void TStartTaskDlg::chkNotShowClick() {
  // Saved immediately, so the choice holds even if the dialog is then closed with Escape.
  TAppSettings::ShowLaunch = !ui->chkNotShow->isChecked();
  TAppSettings::Save();
}
