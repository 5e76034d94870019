#pragma once

#include <QList>
#include <QPair>
#include <QString>

// What a capture group of a date layout holds.
enum class TDatePart {
  Ignored, // day of the week, time-zone offset, "GMT", "UTC"
  Year4,
  Year2,   // read with the century of a Century group, else 20
  Century, // the first two digits of "yyyymmdd" and "yyyymm"
  Month,
  MonthName,
  Day,
  Hour,
  Minute,
  Second,
  Fraction, // digits after the decimal point of the seconds
  AmPm,
  SerialDays,     // whole days of a spreadsheet serial date
  SerialFraction, // digits after the decimal point of a serial date: part of a day
};

// One date layout: its name, its regular expression and the meaning of each
// of the expression's capture groups, in order.
struct TDatePattern {
  QString Name;
  QString Pattern;
  QList<TDatePart> Groups;
};

// The token table: (token pattern, token name), 14 rows.
const QList<QPair<QString, QString>>& DateTokenPatterns();

// The date layouts in matching order. The order decides between layouts of the
// same shape (01/02/2020 is month first, 13/02/2020 day first), so rows are
// never sorted or regrouped.
const QList<TDatePattern>& DatePatterns();
