#pragma once

#include <QDialog>

#include "UCronTable.h"

class QPushButton;
class QTreeWidget;

// The scheduled tasks of the user's crontab that run our scripts: list,
// create, edit, run now and delete.
class TScheduledTasksForm : public QDialog {
  Q_OBJECT
public:
  explicit TScheduledTasksForm(QWidget* parent = nullptr);

  // Reads the crontab again; an unreadable one is reported and listed as
  // empty.
  void Refresh();
  // The wizard for a new task running the program; true when one was added.
  bool NewTask(const QString& program = QString());
  // Refreshes and shows the window modally.
  void Execute();

  void btnNewClick();
  void btnEditClick();
  void btnRunClick();
  void btnDeleteClick();

  QTreeWidget* lvTasks;
  QPushButton* btnNew;
  QPushButton* btnEdit;
  QPushButton* btnRun;
  QPushButton* btnDelete;
  QPushButton* btnRefresh;
  QPushButton* btnClose;

private:
  // The selected entry; null (after saying so) when none is.
  const TCronEntry* Selected();
  void UpdateButtons();

  TCronTable FTable;
};
