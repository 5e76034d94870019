#pragma once

#include <QDialog>

#include "UCronTable.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// Asks for a scheduled task: its name, the program it runs and when:
// daily at a time, hourly, weekly on chosen days, or a cron expression.
class TNewScheduleWizard : public QDialog {
  Q_OBJECT
public:
  explicit TNewScheduleWizard(QWidget* parent = nullptr);

  // A new task for the program (named after it).
  void SetProgram(const QString& program);
  // An existing task to change.
  void SetEntry(const TCronEntry& entry);
  // The task as entered; valid once the dialog was accepted.
  TCronEntry Entry() const;
  // Shows the wizard modally; true when OK took valid values.
  bool Execute();

  void btnOKClick();
  void btnBrowseProgramClick();

  QLineEdit* edtName;
  QLineEdit* edtProgram;
  QRadioButton* rbDaily;
  QRadioButton* rbHourly;
  QRadioButton* rbWeekly;
  QRadioButton* rbExpression;
  QTimeEdit* tmeTime;
  QSpinBox* spnMinute;
  QCheckBox* chkDays[7]; // Sunday first
  QLineEdit* edtExpression;
  QLabel* lblExpression;

private:
  QString CurrentExpression() const;
  void UpdateControls();
  bool FAccepted = false;
};
