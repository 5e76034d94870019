/*
 * Parses date and time texts by layout name. The layout's regex, found through the same
 * DatePatterns row index the detector uses, splits the text into groups, and each group's
 * described part sets one field. Serial day numbers and ISODate(...) texts take their own routes.
 * Results carry nanoseconds beside a QTime holding milliseconds.
 */
#include "UDateFormatParser.h"

#include "UDateFormatDetector.h"
#include "UDateLocaleTranslator.h"
#include "UDatePatterns.h"
#include "UException.h"
#include "UStringUtils.h"

namespace {

constexpr qint64 MSecsPerDay = 86400000;

QString InvalidMessage(const QString& text) {
  return QStringLiteral("\"%1\" is not a valid date or time").arg(text);
}

// Digits after the decimal point as nanoseconds: "5" is half a second.
int FractionNanoseconds(const QString& digits) {
  // Example: "5" gives 500000000 and "123" gives 123000000; digits past the ninth are dropped.
  return digits.left(9).leftJustified(9, u'0').toInt();
}

// Days since 30 December 1899 and a fraction of a day, rounded to the
// millisecond as spreadsheets keep times.
TDateTimeValue FromSerial(qint64 days, const QString& fractionDigits) {
  // 18 digits are far below a millisecond and keep the product within 128 bits.
  const QString digits = fractionDigits.left(18);
  __int128 scale = 1;
  for (qsizetype i = 0; i < digits.size(); ++i)
    scale *= 10;
  const __int128 numerator = digits.isEmpty() ? 0 : digits.toLongLong();
  // Rounds half up: fraction "5" gives (5 × 86400000 × 2 + 10) / 20 = 43200000 ms, noon; a
  // fraction rounding to a whole day moves into days.
  qint64 ms = static_cast<qint64>((numerator * MSecsPerDay * 2 + scale) / (scale * 2));
  days += ms / MSecsPerDay;
  ms %= MSecsPerDay;
  TDateTimeValue v;
  // Day 0 is 1899-12-30, so serial 1 is 1899-12-31.
  v.Date = QDate(1899, 12, 30).addDays(days);
  v.Time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
  // Nanoseconds come from the rounded milliseconds only.
  v.Nanosecond = static_cast<int>(ms % 1000) * 1000000;
  return v;
}

} // namespace

QString TDateTimeValue::ToSqlText() const {
  QString s = Date.toString(QStringLiteral("yyyy-MM-dd")) +
              QString::asprintf(" %02d:%02d:%02d", Time.hour(), Time.minute(), Time.second());
  // Trailing zeros go: 500000000 ns gives ".5".
  if (Nanosecond != 0) {
    QString fraction = QString::asprintf("%09d", Nanosecond);
    while (fraction.endsWith(u'0'))
      fraction.chop(1);
    s += u'.' + fraction;
  }
  return s;
}

QDateTime TDateTimeValue::ToDateTime() const {
  return QDateTime(Date, Time, Qt::UTC);
}

TDateFormatParser::TDateFormatParser()
    : FTokenPatterns(DateTokenPatterns()), FDetector(std::make_unique<TDateFormatDetector>()),
      FTranslator(std::make_unique<TDateLocaleTranslator>()) {
  const QList<TDatePattern>& rows = DatePatterns();
  // FFormatNames starts with the auto-detect entry; the row index stored per name is also the
  // detector's regex index.
  FFormatNames.append(QString::fromLatin1(AutoDetectFormat));
  for (int i = 0; i < rows.size(); ++i) {
    FFormatPatterns.insert(rows[i].Name, i);
    FFormatNames.append(rows[i].Name);
  }
}

TDateFormatParser::~TDateFormatParser() = default;

QString TDateFormatParser::DetectFormat(const QString& text) const {
  return FDetector->Detect(text);
}

QString TDateFormatParser::DetectFormatOrDefault(const QString& text) const {
  const QString format = DetectFormat(text);
  if (format.toUpper() == QString::fromLatin1(CannotDetectFormat).toUpper())
    return DisplayName(QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
  return format;
}

TDateTimeValue TDateFormatParser::ParseDateTime(const QString& text, const QString& format) const {
  const auto found = FFormatPatterns.constFind(format);
  if (found == FFormatPatterns.constEnd())
    throw Exception(
        QStringLiteral("Can not read \"%1\": unknown date format \"%2\"").arg(text, format));
  const int index = *found;
  const TDatePattern& row = DatePatterns()[index];
  const QString normalized = TDateFormatDetector::NormalizeText(text);
  // Rows without groups go to ParseIsoDate with both the original and the normalised text.
  if (row.Groups.isEmpty())
    return ParseIsoDate(text, normalized);
  QStringList groups;
  if (!FDetector->MatchRow(index, normalized, &groups))
    throw Exception(
        QStringLiteral("\"%1\" does not match the date format \"%2\"").arg(text, format));

  // Parts absent from a layout keep 1900-01-01 00:00:00.
  int year = 1900, month = 1, day = 1, hour = 0, minute = 0, second = 0, nanosecond = 0;
  int century = -1, shortYear = -1;
  QString marker, serialDays, serialFraction;
  bool serial = false;
  const auto number = [&text](const QString& value) {
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok)
      throw Exception(InvalidMessage(text));
    return n;
  };
  for (int i = 0; i < groups.size(); ++i) {
    if (groups[i].isNull()) // an optional group that took no part
      continue;
    const QString value = Trim(groups[i]);
    switch (row.Groups[i]) {
    case TDatePart::Year4:
      year = number(value);
      break;
    case TDatePart::Year2:
      shortYear = number(value);
      break;
    case TDatePart::Century:
      century = number(value);
      break;
    case TDatePart::Month:
      month = number(value);
      break;
    case TDatePart::MonthName:
      try {
        month = FTranslator->MonthNumber(value);
      } catch (const Exception& e) {
        throw Exception(QStringLiteral("Can not read \"%1\": %2").arg(text, e.Message()));
      }
      break;
    case TDatePart::Day:
      day = number(value);
      break;
    case TDatePart::Hour:
      hour = number(value);
      break;
    case TDatePart::Minute:
      minute = number(value);
      break;
    case TDatePart::Second:
      second = number(value);
      break;
    case TDatePart::Fraction:
      nanosecond = FractionNanoseconds(value);
      break;
    case TDatePart::AmPm:
      marker = value;
      break;
    case TDatePart::SerialDays:
      serial = true;
      serialDays = value;
      break;
    case TDatePart::SerialFraction:
      serial = true;
      serialFraction = value;
      break;
    case TDatePart::Ignored:
      break;
    }
  }
  // A serial value skips the checks below; missing days count as 0.
  if (serial)
    return FromSerial(serialDays.isEmpty() ? 0 : number(serialDays), serialFraction);
  // Example: "21" gives 2021, or 1921 with century 19.
  if (shortYear >= 0)
    year = (century >= 0 ? century : 20) * 100 + shortYear;
  // 12 PM is noon and 12 AM midnight.
  marker.remove(u'.');
  // "P.M." reads as PM: 1 PM becomes 13, 12 PM stays, 12 AM becomes 0.
  if (marker == QLatin1String("PM") && hour < 12)
    hour += 12;
  else if (marker == QLatin1String("AM") && hour == 12)
    hour = 0;
  // Out-of-range values such as 2021-02-30 or minute 60 throw here.
  if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
    throw Exception(InvalidMessage(text));
  // QTime keeps milliseconds; the full nanoseconds go in the third field.
  return {QDate(year, month, day), QTime(hour, minute, second, nanosecond / 1000000), nanosecond};
}

TDateTimeValue TDateFormatParser::ParseIsoDate(const QString& text,
                                               const QString& normalized) const {
  // ISODate("2020-01-31T10:20:30Z"): the text inside the brackets has a
  // layout of its own.
  const QString rest = Trim(normalized.mid(QStringLiteral("ISODATE").size()));
  if (rest.startsWith(u'(') && rest.endsWith(u')')) {
    const QString inner = rest.mid(1, rest.size() - 2);
    const QString format = FDetector->Detect(inner);
    // A nested ISODate layout is refused, which also stops recursion. ParseDateTime normalises the
    // inner text again, so quotes inside the brackets go.
    if (format != QLatin1String("ISODate") && format != QLatin1String(CannotDetectFormat))
      return ParseDateTime(inner, format);
  }
  throw Exception(InvalidMessage(text));
}
