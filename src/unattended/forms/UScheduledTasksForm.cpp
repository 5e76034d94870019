/*
 * Lists the entries of the TCronTable it holds, one row per entry in table order, showing the
 * name, the described schedule (with the raw expression as a tooltip) and the program. New, Edit
 * and Delete each go through the wizard or a confirmation, then a table call whose exception is
 * reported, then Refresh, which reloads the table and rebuilds the list. Selected relies on row i
 * being entry i, which is why the list is rebuilt after every change. Run Now starts the selected
 * program in a process whose lifetime is separate from the window's.
 */
#include "UScheduledTasksForm.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UCaption.h"
#include "UCronSchedule.h"
#include "UException.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UNewScheduleWizard.h"

TScheduledTasksForm::TScheduledTasksForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ScheduledTasksForm"));
  SetCaption(this, QStringLiteral("Task Scheduler (Quarnel Software)"));
  setModal(true);
  lvTasks = new QTreeWidget(this);
  lvTasks->setObjectName(QStringLiteral("lvTasks"));
  lvTasks->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Schedule"), QStringLiteral("Program")});
  lvTasks->setRootIsDecorated(false);
  lvTasks->setSelectionMode(QAbstractItemView::SingleSelection);
  lvTasks->header()->setStretchLastSection(true);
  // None of the buttons is auto-default, so pressing Enter in the list presses none of them.
  auto button = [this](const char* name, const char* text) {
    auto* b = new QPushButton(QLatin1String(text), this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
  };
  btnNew = button("btnNew", "New...");
  btnEdit = button("btnEdit", "Edit...");
  btnRun = button("btnRun", "Run Now");
  btnDelete = button("btnDelete", "Delete");
  btnRefresh = button("btnRefresh", "Refresh");
  btnClose = button("btnClose", "Close");
  auto* buttons = new QVBoxLayout;
  for (QPushButton* b : {btnNew, btnEdit, btnRun, btnDelete, btnRefresh})
    buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* main = new QHBoxLayout(this);
  main->addWidget(lvTasks, 1);
  main->addLayout(buttons);
  resize(720, 360);

  ConnectGuarded(btnNew, &QPushButton::clicked, this, &TScheduledTasksForm::btnNewClick);
  ConnectGuarded(btnEdit, &QPushButton::clicked, this, &TScheduledTasksForm::btnEditClick);
  ConnectGuarded(btnRun, &QPushButton::clicked, this, &TScheduledTasksForm::btnRunClick);
  ConnectGuarded(btnDelete, &QPushButton::clicked, this, &TScheduledTasksForm::btnDeleteClick);
  ConnectGuarded(btnRefresh, &QPushButton::clicked, this, [this] { Refresh(); });
  ConnectGuarded(btnClose, &QPushButton::clicked, this, [this] { accept(); });
  ConnectGuarded(lvTasks, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditClick(); });
  ConnectGuarded(lvTasks, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  UpdateButtons();
}

void TScheduledTasksForm::Refresh() {
  // The list is cleared first, so a failing Load leaves it empty with Edit, Run and Delete
  // disabled.
  lvTasks->clear();
  try {
    FTable.Load();
  } catch (const Exception& e) {
    UpdateButtons();
    TMessageService::Error(e.Message(), this);
    return;
  }
  // Rows are added in Entries() order, which is the order Selected relies on.
  for (const TCronEntry& e : FTable.Entries()) {
    auto* item = new QTreeWidgetItem(
        lvTasks, {e.Name, TCronSchedule::FromExpression(e.Schedule).Description(), e.Program});
    item->setToolTip(1, e.Schedule);
  }
  if (lvTasks->topLevelItemCount() > 0)
    lvTasks->setCurrentItem(lvTasks->topLevelItem(0));
  for (int column : {0, 1})
    lvTasks->resizeColumnToContents(column);
  UpdateButtons();
}

void TScheduledTasksForm::UpdateButtons() {
  const bool selected = !lvTasks->selectedItems().isEmpty();
  for (QPushButton* b : {btnEdit, btnRun, btnDelete})
    b->setEnabled(selected);
}

void TScheduledTasksForm::Execute() {
  Refresh();
  exec();
}

const TCronEntry* TScheduledTasksForm::Selected() {
  const int row = lvTasks->indexOfTopLevelItem(lvTasks->currentItem());
  // With no current item the index is -1. The upper bound also covers a list that no longer
  // matches the table.
  if (row < 0 || row >= FTable.Entries().size()) {
    TMessageService::Information(QStringLiteral("select a task"), this);
    return nullptr;
  }
  // The pointer points into FTable's entries and holds only until the next Load or change. That is
  // why the callers copy the entry before opening a wizard or a confirmation.
  return &FTable.Entries()[row];
}

bool TScheduledTasksForm::NewTask(const QString& program) {
  TNewScheduleWizard wizard(this);
  if (!program.isEmpty())
    wizard.SetProgram(program);
  if (!wizard.Execute())
    return false;
  try {
    FTable.Add(wizard.Entry());
  } catch (const Exception& e) {
    // The crontab is as it was.
    TMessageService::Error(e.Message(), this);
    return false;
  }
  Refresh();
  return true;
}

void TScheduledTasksForm::btnNewClick() {
  NewTask();
}

void TScheduledTasksForm::btnEditClick() {
  const TCronEntry* selected = Selected();
  if (!selected)
    return;
  // Copied before the wizard runs. Replace is given the entry as it was listed, so it can find it
  // in the table.
  const TCronEntry old = *selected;
  TNewScheduleWizard wizard(this);
  wizard.SetEntry(old);
  if (!wizard.Execute())
    return;
  try {
    FTable.Replace(old, wizard.Entry());
  } catch (const Exception& e) {
    TMessageService::Error(e.Message(), this);
  }
  // Refresh also runs after a failed Replace, so the list shows the crontab as it now is.
  Refresh();
}

void TScheduledTasksForm::btnDeleteClick() {
  const TCronEntry* selected = Selected();
  if (!selected)
    return;
  const TCronEntry old = *selected;
  if (!TMessageService::ConfirmYesNo(
          QStringLiteral("Delete the scheduled task \"%1\"?").arg(old.Name), this))
    return;
  try {
    FTable.Remove(old);
  } catch (const Exception& e) {
    TMessageService::Error(e.Message(), this);
  }
  Refresh();
}

void TScheduledTasksForm::btnRunClick() {
  const TCronEntry* selected = Selected();
  if (!selected)
    return;
  // The name is copied by value into the lambdas, because the selected pointer may no longer hold
  // when the process ends.
  const QString name = selected->Name;
  // The run is not tied to this window, nor to the program: closing either
  // leaves it running (a process object owned by anything would stop it when
  // freed). Its end is reported if the program is still there.
  auto* process = new QProcess;
  // The output is discarded, and the run starts in the home folder, the same folder the wizard's
  // note gives for cron.
  process->setStandardOutputFile(QProcess::nullDevice());
  process->setStandardErrorFile(QProcess::nullDevice());
  process->setWorkingDirectory(QDir::homePath());
  QObject::connect(
      process, &QProcess::finished, process,
      [process, name](int exitCode, QProcess::ExitStatus status) {
        process->deleteLater();
        TMessageService::Information(
            status == QProcess::NormalExit
                ? QStringLiteral("The task \"%1\" ended with exit code %2.").arg(name).arg(exitCode)
                : QStringLiteral("The task \"%1\" ended abnormally.").arg(name));
      });
  QObject::connect(
      process, &QProcess::errorOccurred, process, [process, name](QProcess::ProcessError error) {
        // Other errors are followed by finished, which deletes the process there. Only a failed
        // start, after which finished is not emitted, deletes it here.
        if (error != QProcess::FailedToStart)
          return;
        process->deleteLater();
        TMessageService::Error(QStringLiteral("The task \"%1\" could not be started: %2")
                                   .arg(name, process->errorString()));
      });
  // The whole Program text is the executable, run with no arguments and not through a shell.
  process->start(selected->Program, QStringList());
}
