/*
 * Checks cron expressions and converts between them and a few simple schedule kinds. IsValid
 * accepts one macro alone, or five blank-separated fields. Each field is a name, or a comma list
 * of *, n or n-m items with an optional /step, inside that field's range. FromExpression
 * recognises hourly, daily and weekly forms with a plain minute and hour and * for day of month
 * and month, and keeps anything else as a normalised raw expression. ToExpression and Description
 * write a schedule back out as cron text or as readable text.
 */
#include "UCronSchedule.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

struct TField {
  const char* Name;
  int Low, High;
  // Only a whole field can be a name: "mon" passes for day of week, but "mon-fri" or "jan,feb"
  // fail, since list items must be numbers.
  QStringList Names; // accepted as a whole field, from Low on
};

// The order is that of the five fields in an expression; IsValid indexes it by position. Day of
// week also allows 7, which DayName shows as "Sun" through day % 7.
const TField Fields[] = {
    {"minute", 0, 59, {}},
    {"hour", 0, 23, {}},
    {"day of month", 1, 31, {}},
    {"month",
     1,
     12,
     {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"}},
    {"day of week", 0, 7, {"sun", "mon", "tue", "wed", "thu", "fri", "sat"}},
};

const QStringList Macros = {"@reboot", "@yearly", "@annually", "@monthly",
                            "@weekly", "@daily",  "@midnight", "@hourly"};

QStringList Words(const QString& expression) {
  static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
  // Runs of spaces or tabs and blanks at either end make no empty words, so "  5   3 * * *" gives
  // five words.
  return expression.trimmed().split(blanks, Qt::SkipEmptyParts);
}

bool Number(const QString& text, int low, int high, int* value) {
  // Only one or two digits pass, so "007" and "-1" fail before the range check; "07" reads as 7.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,2}$"));
  if (!digits.match(text).hasMatch())
    return false;
  *value = text.toInt();
  return *value >= low && *value <= high;
}

// One item of a field's list: *, n or n-m, with an optional /step.
bool ValidItem(const QString& item, const TField& field) {
  QString range = item;
  const int slash = item.indexOf(u'/');
  if (slash >= 0) {
    int step = 0;
    range = item.left(slash);
    if (!Number(item.mid(slash + 1), 1, 99, &step) || (!range.contains(u'-') && range != u'*'))
      return false;
  }
  if (range == u'*')
    return true;
  // "1-2-3" has too many ends; an empty end such as in "-5" fails in Number.
  const QStringList ends = range.split(u'-');
  if (ends.size() > 2)
    return false;
  int low = 0, high = 0;
  if (!Number(ends[0], field.Low, field.High, &low))
    return false;
  if (ends.size() == 1)
    return true;
  // A reversed range such as "10-5" fails.
  return Number(ends[1], field.Low, field.High, &high) && low <= high;
}

bool ValidField(const QString& text, const TField& field) {
  if (field.Names.contains(text.toLower()))
    return true;
  // An empty field or a trailing comma yields an empty item, which Number rejects.
  const QStringList items = text.split(u',');
  for (const QString& item : items)
    if (!ValidItem(item, field))
      return false;
  return true;
}

QString Time(int hour, int minute) {
  // Both parts are padded to two digits: hour 7, minute 5 gives "07:05".
  return QString::asprintf("%.2d:%.2d", hour, minute);
}

} // namespace

QString TCronSchedule::DayName(int day) {
  static const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return QLatin1String(names[day % 7]);
}

bool TCronSchedule::IsValid(const QString& expression, QString* error) {
  auto fail = [&](const QString& why) {
    if (error)
      *error = why;
    return false;
  };
  // These characters are refused anywhere in the text, before it is split into fields.
  if (expression.contains(u'\n') || expression.contains(u'\r') || expression.contains(u'%'))
    return fail(QStringLiteral("it holds a line break or a %"));
  const QStringList words = Words(expression);
  // A macro counts only when it stands alone, in any letter case, so "@Daily" passes; a macro
  // followed by fields fails the count of five.
  if (words.size() == 1 && Macros.contains(words[0].toLower()))
    return true;
  if (words.size() != 5)
    return fail(QStringLiteral("it needs five fields (minute, hour, day of month, month, day of "
                               "week), it has %1")
                    .arg(words.size()));
  for (int i = 0; i < 5; ++i)
    if (!ValidField(words[i], Fields[i]))
      return fail(QStringLiteral("the %1 field \"%2\" is not valid (%3-%4)")
                      .arg(QLatin1String(Fields[i].Name), words[i])
                      .arg(Fields[i].Low)
                      .arg(Fields[i].High));
  return true;
}

QString TCronSchedule::ToExpression() const {
  switch (Kind) {
  case skDaily:
    // The minute comes first: Hour 3, Minute 30 gives "30 3 * * *".
    return QStringLiteral("%1 %2 * * *").arg(Minute).arg(Hour);
  case skHourly:
    return QStringLiteral("%1 * * * *").arg(Minute);
  case skWeekly: {
    QStringList days;
    for (int d : Days)
      days << QString::number(d);
    // Days are written in their stored order: {1,3,5} at 9:00 gives "0 9 * * 1,3,5".
    return QStringLiteral("%1 %2 * * %3").arg(Minute).arg(Hour).arg(days.join(u','));
  }
  case skExpression:
    break;
  }
  // An expression schedule comes back with single spaces between its words.
  return Words(Expression).join(u' ');
}

QString TCronSchedule::Description() const {
  switch (Kind) {
  case skDaily:
    return QStringLiteral("Daily at ") + Time(Hour, Minute);
  case skHourly:
    return QStringLiteral("Hourly at minute %1").arg(Minute);
  case skWeekly: {
    QStringList days;
    for (int d : Days)
      days << DayName(d);
    return QStringLiteral("Weekly on %1 at %2")
        .arg(days.join(QStringLiteral(", ")), Time(Hour, Minute));
  }
  case skExpression:
    break;
  }
  return QStringLiteral("Cron: ") + ToExpression();
}

TCronSchedule TCronSchedule::FromExpression(const QString& expression) {
  TCronSchedule s;
  s.Kind = skExpression;
  // The normalised text is kept even when a simple kind is recognised below; the other members are
  // set only on success.
  s.Expression = Words(expression).join(u' ');
  const QStringList w = Words(expression);
  int minute = 0, hour = 0;
  if (w.size() != 5 || !Number(w[0], 0, 59, &minute) || w[2] != u'*' || w[3] != u'*')
    return s;
  // "15 * * * *" becomes hourly at minute 15; an hour of * together with a day list fails Number
  // below and stays an expression.
  if (w[1] == u'*' && w[4] == u'*') {
    s.Kind = skHourly;
    s.Minute = minute;
    return s;
  }
  if (!Number(w[1], 0, 23, &hour))
    return s;
  QList<int> days;
  if (w[4] != u'*') {
    // Only a plain list of distinct days in order reads back the same way.
    for (const QString& d : w[4].split(u',')) {
      int day = 0;
      // Days must be 0 to 6 and strictly increasing, so "1,3,5" becomes weekly, while "5,1", "1,1"
      // and "7" stay expressions.
      if (!Number(d, 0, 6, &day) || (!days.isEmpty() && day <= days.last()))
        return s;
      days << day;
    }
  }
  // A day field of * means daily: "0 9 * * *" gives daily at 09:00.
  s.Kind = days.isEmpty() ? skDaily : skWeekly;
  s.Hour = hour;
  s.Minute = minute;
  s.Days = days;
  return s;
}
