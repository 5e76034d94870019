#pragma once

#include <QString>
#include <QStringList>

#include "UObject.h"

// Month names of the program's locale and of English, for dates written with
// a month name ("31 Jan 2020", "31 März 2020").
class TDateLocaleTranslator : public TObject {
public:
  // Takes the month names of the default locale at the time of construction.
  TDateLocaleTranslator();

  // The locale's twelve month abbreviations.
  const QStringList& LocalMonthNames() const { return FLocalMonthNames; }
  // "jan" ... "dec".
  const QStringList& EnglishMonthNames() const { return FEnglishMonthNames; }

  // For each month in order, the first occurrence of the locale's
  // abbreviation (case-sensitive) becomes the English one.
  QString ToEnglishMonths(const QString& text) const;

  // 1 to 12 for a month name of the locale or of English, abbreviated or in
  // full, in any letter case; a final "." is not needed. Any other text
  // raises an exception naming it: a wrong month would be a wrong date.
  int MonthNumber(const QString& text) const;

private:
  QStringList FLocalMonthNames;
  QStringList FEnglishMonthNames;
  // Every accepted spelling per month (index 0 is January), folded for lookup,
  // the locale's own before English ones.
  QList<QStringList> FLocalSpellings;
  QList<QStringList> FEnglishSpellings;
};
