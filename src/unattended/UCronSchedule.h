#pragma once

#include <QList>
#include <QString>

// When a scheduled task runs, in the forms the wizard offers, and its
// five-field cron expression.
class TCronSchedule {
public:
  enum TKind { skDaily, skHourly, skWeekly, skExpression };

  TKind Kind = skDaily;
  int Hour = 0;
  int Minute = 0;
  QList<int> Days;    // 0 = Sunday ... 6 = Saturday, for skWeekly
  QString Expression; // for skExpression

  QString ToExpression() const;
  // A line for the task list ("Daily at 02:30").
  QString Description() const;
  // The form that gives back the expression: daily, hourly or weekly when it
  // is one of those, else the expression as it is.
  static TCronSchedule FromExpression(const QString& expression);
  // Whether cron takes the expression; error says why not.
  static bool IsValid(const QString& expression, QString* error = nullptr);

  static QString DayName(int day);
};
