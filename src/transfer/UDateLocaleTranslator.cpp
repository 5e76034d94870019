/*
 * Builds, at construction, the month names of the default locale and of English, and serves two
 * lookups. ToEnglishMonths rewrites the locale's abbreviations in a text to English ones.
 * MonthNumber maps any folded spelling to 1 to 12.
 */
#include "UDateLocaleTranslator.h"

#include <QDate>
#include <QLocale>

#include "UException.h"
#include "UStringUtils.h"

namespace {

// Lower case without a final abbreviation dot ("Okt." and "okt" are one).
QString Fold(const QString& name) {
  QString s = Trim(name).toLower();
  if (s.endsWith(u'.'))
    s.chop(1);
  return s;
}

} // namespace

TDateLocaleTranslator::TDateLocaleTranslator() {
  const QLocale locale;
  FEnglishMonthNames = {"jan", "feb", "mar", "apr", "may", "jun",
                        "jul", "aug", "sep", "oct", "nov", "dec"};
  const QLocale english(QLocale::English, QLocale::UnitedStates);
  for (int m = 1; m <= 12; ++m) {
    // Any day of month m gives its abbreviation; 2014 and the first of the month are there only to
    // form a valid date.
    FLocalMonthNames.append(locale.toString(QDate(2014, m, 1), QStringLiteral("MMM")));
    // Both the format and the stand-alone forms: some languages inflect
    // the month name inside a date.
    QStringList local;
    for (const QString& n :
         {locale.monthName(m, QLocale::ShortFormat), locale.monthName(m, QLocale::LongFormat),
          locale.standaloneMonthName(m, QLocale::ShortFormat),
          locale.standaloneMonthName(m, QLocale::LongFormat)})
      local.append(Fold(n));
    FLocalSpellings.append(local);
    FEnglishSpellings.append(
        {FEnglishMonthNames[m - 1], Fold(english.monthName(m, QLocale::LongFormat))});
  }
}

QString TDateLocaleTranslator::ToEnglishMonths(const QString& text) const {
  QString result = text;
  for (int m = 0; m < 12; ++m) {
    const QString& local = FLocalMonthNames[m];
    // An empty abbreviation is skipped because indexOf of an empty string finds position 0 and
    // would put the English name in front of the text.
    const qsizetype at = local.isEmpty() ? -1 : result.indexOf(local);
    if (at >= 0)
      result.replace(at, local.size(), FEnglishMonthNames[m]);
  }
  return result;
}

int TDateLocaleTranslator::MonthNumber(const QString& text) const {
  // The locale's spellings are tried before English ones, so a name spelled alike in both gets the
  // locale's month. "Okt." and "OKT" both fold to "okt".
  const QString key = Fold(text);
  if (!key.isEmpty())
    for (const QList<QStringList>* spellings : {&FLocalSpellings, &FEnglishSpellings})
      for (int m = 0; m < 12; ++m)
        if ((*spellings)[m].contains(key))
          return m + 1;
  throw Exception(QStringLiteral("\"%1\" is not a month name").arg(text));
}
