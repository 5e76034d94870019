#pragma once

#include <QDialog>

#include "UCronTable.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTime;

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

  // A time of day as people type it: "9:30", "09:30", "9.30", "930",
  // "2105", "21", "9:30 pm". False when the text is no time.
  static bool ParseTime(const QString& text, QTime& time);

  QLineEdit* edtName;
  QLineEdit* edtProgram;
  QRadioButton* rbDaily;
  QRadioButton* rbHourly;
  QRadioButton* rbWeekly;
  QRadioButton* rbExpression;
  // Typed, not stepped: any of the forms ParseTime reads.
  QLineEdit* tmeTime;
  QSpinBox* spnMinute;
  QCheckBox* chkDays[7]; // Sunday first
  QLineEdit* edtExpression;
  QLabel* lblExpression;

private:
  QString CurrentExpression() const;
  // The time typed, 00:00 when the text is no time.
  QTime TypedTime() const;
  void UpdateControls();
  bool FAccepted = false;
};
