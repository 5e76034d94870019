/*
 * Turns a table of date layouts into regular expressions, each with a record of what every capture
 * group holds. Layouts name parts in braces. PartDefs maps each name to a regex fragment and the
 * meanings of its groups; a name is either a token of the Tokens table or one of a few extra
 * pieces. Expand splices the fragments into one pattern and appends their meanings in the same
 * order. DateTokenPatterns and DatePatterns build their lists on the first call and return the
 * same static lists afterwards.
 */
#include "UDatePatterns.h"

#include <QHash>

#include "UException.h"

namespace {

// A brace part's regex fragment and the meaning of each capture group inside it, in order. A
// fragment with no group, such as a separator, has an empty list.
struct TPartDef {
  QString Pattern;
  QList<TDatePart> Groups;
};

// One token: its name as written in braces, a fragment holding exactly one capture group, and what
// that group holds.
struct TTokenDef {
  const char* Name;
  const char* Pattern;
  TDatePart Part;
};

// The row order here is the order DateTokenPatterns reports.
const TTokenDef Tokens[] = {
    {"YEAR_4_REG", R"((\d{4}))", TDatePart::Year4},
    {"YEAR_2_REG", R"((\d{2}))", TDatePart::Year2},
    {"MONTH_D_REG", R"((1[0-2]|0?[0-9]))", TDatePart::Month},
    {"MONTH_D_2_REG", R"((1[0-2]|0[0-9]))", TDatePart::Month},
    {"MONTH_W_REG", R"(([^\d\s\-\\]*))", TDatePart::MonthName},
    {"DAY_REG", R"(([1|2][0-9]|3[0-1]|0?[0-9]))", TDatePart::Day},
    {"DAY_2_REG", R"(([1|2][0-9]|3[0-1]|0[0-9]))", TDatePart::Day},
    {"HOUR_REG", R"((2[0-4]|1[0-9]|0?[0-9]))", TDatePart::Hour},
    {"MINUTE_REG", R"(([0-5]?[0-9]))", TDatePart::Minute},
    {"SECOND_REG", R"((0?[0-9]|[1-5][0-9]))", TDatePart::Second},
    {"F3_REG", R"((\d{3}))", TDatePart::Fraction},
    {"F6_REG", R"((\d{6}))", TDatePart::Fraction},
    {"F7_REG", R"((\d{7}))", TDatePart::Fraction},
    {"F9_REG", R"((\d{9}))", TDatePart::Fraction},
};

// Every part a layout may name in braces: the tokens and the few pieces
// that are not tokens.
const QHash<QString, TPartDef>& PartDefs() {
  // Built on the first call and shared afterwards. Each entry's group list must have one element
  // per capture group of its fragment, because Expand lines up meanings with groups only by
  // counting.
  static const QHash<QString, TPartDef> defs = [] {
    QHash<QString, TPartDef> d;
    for (const auto& token : Tokens)
      d.insert(QString::fromLatin1(token.Name), {QString::fromLatin1(token.Pattern), {token.Part}});
    // The offset part reuses the hour and minute fragments and so carries their two capture
    // groups. Both are marked Ignored so the count stays right.
    const QString hour = d["HOUR_REG"].Pattern, minute = d["MINUTE_REG"].Pattern;
    using P = TDatePart;
    // White space between parts adds no group and nothing to the group list.
    d.insert("S", {R"(\s+)", {}});
    // The offset is read but not applied: the value carries no time zone.
    d.insert("TZ", {"[+|-]?" + hour + ":?" + minute + "?", {P::Ignored, P::Ignored}});
    d.insert("AMPM", {R"(([^\d\s]*))", {P::AmPm}});
    // Three word characters for a weekday name, matched without a capture group, so the name is
    // neither kept nor checked.
    d.insert("DY", {R"(\w{3})", {}});
    // Only 19 and 20 are accepted, so layouts that split the year into century and two-digit year
    // fit only those centuries. "20200131" reads as century "20", year "20", month "01", day "31";
    // "21000131" does not fit.
    d.insert("CENTURY", {"(19|20)", {P::Century}});
    d.insert("F1", {R"((\d))", {P::Fraction}});
    // Two fraction digits: the same text as a two-digit year, but a fraction.
    d.insert("F2", {R"((\d{2}))", {P::Fraction}});
    // "GMT" and "UTC" are captured only to be marked Ignored; the clock time stays as written.
    d.insert("GMT", {"(GMT)", {P::Ignored}});
    d.insert("UTC", {"(UTC)", {P::Ignored}});
    // One to five digits. A text that is only a plain number such as 2020 fits the "Excel Date"
    // layout.
    d.insert("SERIAL_DAYS", {R"((\d{1,5}))", {P::SerialDays}});
    // Any number of digits, none included, so "0." alone fits "Excel Time".
    d.insert("SERIAL_FRACTION", {R"((\d*))", {P::SerialFraction}});
    return d;
  }();
  return defs;
}

// The layouts as written: parts in braces, everything else literal.
const char* const Layouts[][2] = {
    {"dd/mon/yyyy:hh24:mi:ss TZR",
     R"(^{DAY_REG}/{MONTH_W_REG}/{YEAR_4_REG}:{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{TZ}$)"},
    {"mon dd yyyy hh:miAM",
     R"(^{MONTH_W_REG}{S}{DAY_REG}{S}{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}{AMPM}$)"},
    {"mm/dd/yyyy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}$)"},
    {"yyyy.mm.dd", R"(^{YEAR_4_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yyyy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}$)"},
    {"dd.mm.yyyy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}$)"},
    {"dd-mm-yyyy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_4_REG}$)"},
    {"dd mon yyyy", R"(^{DAY_REG}{S}{MONTH_W_REG}{S}{YEAR_4_REG}$)"},
    {"mon dd, yyyy", R"(^{MONTH_W_REG}{S}{DAY_REG},{S}{YEAR_4_REG}$)"},
    {"hh24:mi:ss", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mon dd yyyy hh:mi:ss:fffAM",
     R"(^{MONTH_W_REG}{S}{DAY_REG}{S}{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}{AMPM}$)"},
    {"mm-dd-yyyy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_4_REG}$)"},
    {"yyyy/mm/dd", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yyyymmdd", R"(^{CENTURY}{YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymmddhh24miss",
     R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}{HOUR_REG}{MINUTE_REG}{SECOND_REG}$)"},
    {"dd mon yyyy hh24:mi:ss:fff",
     R"(^{DAY_REG}{S}{MONTH_W_REG}{S}{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss:fff", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}:{F3_REG}$)"},
    {"hh24:mi:ss AM", R"(^{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{AMPM}$)"},
    {"yyyy-mm-dd hh24:mi:ss",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}$)"},
    {"yyyymmdd hh24:mi:ss",
     R"(^{YEAR_4_REG}{MONTH_D_2_REG}{DAY_2_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.f",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F1}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F2}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy.mm.dd hh24:mi:ss.fff",
     R"(^{YEAR_4_REG}.{MONTH_D_REG}.{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}$)"},
    {"yyyy mm dd hh24:mi:ss",
     R"(^{YEAR_4_REG}{S}{MONTH_D_REG}{S}{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy", R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}$)"},
    {"yy.mm.dd", R"(^{YEAR_2_REG}\.{MONTH_D_REG}\.{DAY_REG}$)"},
    {"dd/mm/yy", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_2_REG}$)"},
    {"dd.mm.yy", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_2_REG}$)"},
    {"dd-mm-yy", R"(^{DAY_REG}-{MONTH_D_REG}-{YEAR_2_REG}$)"},
    {"dd mon yy", R"(^{DAY_REG}{S}{MONTH_W_REG}{S}{YEAR_2_REG}$)"},
    {"mon dd, yy", R"(^{MONTH_W_REG}{S}{DAY_REG},{S}{YEAR_2_REG}$)"},
    {"mm-dd-yy", R"(^{MONTH_D_REG}-{DAY_REG}-{YEAR_2_REG}$)"},
    {"yy/mm/dd", R"(^{YEAR_2_REG}/{MONTH_D_REG}/{DAY_REG}$)"},
    {"yymmdd", R"(^{YEAR_2_REG}{MONTH_D_2_REG}{DAY_2_REG}$)"},
    {"yyyymm", R"(^{CENTURY}{YEAR_2_REG}{MONTH_D_2_REG}$)"},
    {"yyyy-mm", R"(^{YEAR_4_REG}-{MONTH_D_2_REG}$)"},
    {"mm/dd/yy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{AMPM}$)"},
    {"yyyy-mm-dd", R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}$)"},
    {"dd/mm/yyyy hh24:mi:ss",
     R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm.dd.yyyy hh24.mi.ss",
     R"(^{MONTH_D_REG}\.{DAY_REG}\.{YEAR_4_REG}{S}{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi", R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd/mm/yyyy hh24:mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}$)"},
    {"dd-mon-yy", R"(^{DAY_REG}-{MONTH_W_REG}-{YEAR_2_REG}$)"},
    {"yyyy/mm/dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}{S}{AMPM}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd AM hh:mi:ss",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{AMPM}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-dd-hh24.mi.ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}-{HOUR_REG}\.{MINUTE_REG}\.{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F9_REG}$)"},
    {"yyyy-mm-dd hh24:mi:ss.fffffff TZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F7_REG}{S}{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ss.ffffffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}{TZ}$)"},
    {"dy, dd mon yyyy", R"(^{DY},{S}{DAY_REG}{S}{MONTH_W_REG}{S}{YEAR_4_REG}$)"},
    {"dy, dd mon yyyy hh24:mi:ss TZR",
     R"(^{DY},{S}{DAY_REG}{S}{MONTH_W_REG}{S}{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{TZ}$)"},
    {"dy mon dd yyyy hh24:mi:ss GMTTZR",
     R"(^{DY}{S}{MONTH_W_REG}{S}{DAY_REG}{S}{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{GMT}{TZ}$)"},
    {"dy mon dd hh24:mi:ss TZR yyyy",
     R"(^{DY}{S}{MONTH_W_REG}{S}{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{TZ}{S}{YEAR_4_REG}$)"},
    {"ISODate", R"(^ISODATE)"},
    {"yyyy-mm-dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ssZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ssZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffffZ",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}Z$)"},
    {"yyyy-mm-ddThh24:mi:ss.ffffff",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F6_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ss",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy-mm-ddThh24:mi:ssTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{TZ}$)"},
    {"yyyy-mm-ddThh24:mi:ss.fffTZR",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}T{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}\.{F3_REG}{TZ}$)"},
    {"dd.mm.yyyy.", R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.$)"},
    {"dd.mm.yyyy. hh24:mi:ss",
     R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}\.{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"dd.mm.yyyy hh24:mi:ss",
     R"(^{DAY_REG}\.{MONTH_D_REG}\.{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy/mm/dd hh24:mi:ss",
     R"(^{YEAR_4_REG}/{MONTH_D_REG}/{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"mm/dd/yy hh24:mi:ss",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    // Named day first, but the year comes first; the pattern is what counts.
    {"dd-mm-yy hh24:mi", R"(^{YEAR_2_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}$)"},
    {"mm/dd/yyyy hh:mi:ss AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{AMPM}$)"},
    {"dd/mm/yyyy hh:mi:ss AM",
     R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{AMPM}$)"},
    {"mm/dd/yy hh:mi AM",
     R"(^{MONTH_D_REG}/{DAY_REG}/{YEAR_2_REG}{S}{HOUR_REG}:{MINUTE_REG}{S}{AMPM}$)"},
    {"dd/mm/yyyy hh24.mi", R"(^{DAY_REG}/{MONTH_D_REG}/{YEAR_4_REG}{S}{HOUR_REG}\.{MINUTE_REG}$)"},
    {"yyyy_mm_dd_hh24:mi:ss",
     R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}_{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24:mi:ss",
     R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy_mm_dd hh24_mi_ss",
     R"(^{YEAR_4_REG}_{MONTH_D_REG}_{DAY_REG}{S}{HOUR_REG}_{MINUTE_REG}_{SECOND_REG}$)"},
    {"yyyy:mm:dd", R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ss",
     R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}$)"},
    {"yyyy:mm:dd hh24:mi:ssTZR",
     R"(^{YEAR_4_REG}:{MONTH_D_REG}:{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{TZ}$)"},
    {"yyyy-mm-dd hh24:mi:ss UTC",
     R"(^{YEAR_4_REG}-{MONTH_D_REG}-{DAY_REG}{S}{HOUR_REG}:{MINUTE_REG}:{SECOND_REG}{S}{UTC}$)"},
    // Spreadsheet serial numbers: days since 30 December 1899, a fraction of a day.
    {"Excel Time", R"(^0\.{SERIAL_FRACTION}$)"},
    {"Excel Date", R"(^{SERIAL_DAYS}$)"},
    {"Excel DateTime", R"(^{SERIAL_DAYS}\.{SERIAL_FRACTION}$)"},
};

// Expands one layout into a pattern row by walking it from brace to brace. Text before a brace is
// copied unchanged, the part is replaced by its fragment, and the part's group meanings are
// appended. For example, "yyyy-mm", written ^{YEAR_4_REG}-{MONTH_D_2_REG}$, becomes
// ^(\d{4})-(1[0-2]|0[0-9])$ with groups Year4, Month.
TDatePattern Expand(const QString& name, const QString& layout) {
  TDatePattern row{name, QString(), {}};
  qsizetype i = 0;
  while (i < layout.size()) {
    // Each pass handles one brace part and the literal text before it.
    const qsizetype open = layout.indexOf(u'{', i);
    // Quantifiers such as \d{4} sit inside part patterns, never in the
    // literal text of a layout, so every brace here opens a part name.
    if (open < 0) {
      // With no brace left, the rest, such as a final "$", is copied and the walk ends.
      row.Pattern += layout.mid(i);
      break;
    }
    const qsizetype close = layout.indexOf(u'}', open);
    const QString part = layout.mid(open + 1, close - open - 1);
    const auto def = PartDefs().constFind(part);
    // An unclosed brace or a name missing from PartDefs stops the whole table build, with the
    // layout's name in the message.
    if (close < 0 || def == PartDefs().constEnd())
      throw Exception(
          QStringLiteral("Unknown part \"%1\" in the date layout \"%2\"").arg(part, name));
    // Literal text is copied as regex text without escaping, so a dot in a layout matches any
    // character unless it is written as \.
    row.Pattern += layout.mid(i, open - i) + def->Pattern;
    // Appending in fragment order keeps the n-th meaning tied to the n-th capture group of the
    // finished pattern.
    row.Groups += def->Groups;
    i = close + 1;
  }
  return row;
}

} // namespace

// The Tokens table as (pattern, name) pairs, the reverse of the table's own (name, pattern) order,
// in row order. It is built on the first call and shared afterwards.
const QList<QPair<QString, QString>>& DateTokenPatterns() {
  static const QList<QPair<QString, QString>> tokens = [] {
    QList<QPair<QString, QString>> t;
    for (const auto& token : Tokens)
      t.append({QString::fromLatin1(token.Pattern), QString::fromLatin1(token.Name)});
    return t;
  }();
  return tokens;
}

// Every row of Layouts expanded in table order.
const QList<TDatePattern>& DatePatterns() {
  // If Expand throws while the list is built, the static stays uninitialised and the next call
  // tries again. The layout table is fixed, so it throws the same error.
  static const QList<TDatePattern> rows = [] {
    QList<TDatePattern> r;
    for (const auto& layout : Layouts)
      r.append(Expand(QString::fromLatin1(layout[0]), QString::fromLatin1(layout[1])));
    return r;
  }();
  return rows;
}
