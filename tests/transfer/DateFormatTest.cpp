/*
 * Checks date-layout detection and reading in TDateFormatParser, month-name handling in
 * TDateLocaleTranslator under a German program locale, and group capture and pattern errors in
 * TPcreRegex. Most date cases go through DetectFormat and then ParseDateTime with the detected
 * layout, and compare the value through ToSqlText. This checks the chosen layout name and the date
 * it yields in one pass. Failures are compared by the full text of the thrown Exception.
 * TLocaleGuard swaps the default QLocale for one test and puts the earlier one back when the test
 * ends.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "UDateFormatParser.h"
#include "UDateLocaleTranslator.h"
#include "UException.h"
#include "UPcreRegex.h"

// Readable failure output for QString values.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace {

// The layout detected for text, and text read with it.
struct TRead {
  // Layout name as DetectFormat gives it, or "Cannot Detect" when no layout fits.
  QString Format;
  // ToSqlText form: "yyyy-mm-dd hh:mm:ss", plus fraction digits only when the text had any (".5",
  // ".123456789").
  QString Value;
};

// The detected name goes straight to ParseDateTime, which throws for "Cannot Detect", so callers
// pass only texts that some layout reads.
TRead DetectAndRead(const TDateFormatParser& parser, const QString& text) {
  const QString format = parser.DetectFormat(text);
  return {format, parser.ParseDateTime(text, format).ToSqlText()};
}

// Returns the thrown message, or a text starting "no failure", so that a text that was read shows
// in the failed EXPECT_EQ with the value it produced.
QString FailureOf(const TDateFormatParser& parser, const QString& text, const QString& format) {
  try {
    const TDateTimeValue v = parser.ParseDateTime(text, format);
    return "no failure, read " + v.ToSqlText();
  } catch (const Exception& e) {
    // Only Exception is caught. Any other exception type ends the test as an error rather than
    // being compared.
    return e.Message();
  }
}

// Sets the program's locale for the lifetime of the guard.
class TLocaleGuard {
public:
  // FSaved is default-constructed as a member before this body runs, so it already holds the
  // previous default locale when the new one is set.
  explicit TLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
  // Restoring here keeps the German locale from reaching any test that runs later in the same
  // process.
  ~TLocaleGuard() { QLocale::setDefault(FSaved); }

private:
  // The locale that was the default before the guard was made.
  QLocale FSaved;
};

} // namespace

// One text of every layout, listed in matching order: each must reach its own
// row past all earlier ones, and read to the date it states.
TEST(DateFormats, EveryLayoutDetectedAndRead) {
  // The text, the layout name DetectFormat must return for it, and the value it must read to.
  struct {
    const char* text;
    const char* format;
    const char* value;
  } cases[] = {
      {"31/Jan/2020:10:20:30 +0200", "dd/mon/yyyy:hh24:mi:ss TZR", "2020-01-31 10:20:30"},
      {"Jan 31 2020 10:20PM", "mon dd yyyy hh:miAM", "2020-01-31 22:20:00"},
      {"01/31/2020", "mm/dd/yyyy", "2020-01-31 00:00:00"},
      {"2020.01.31", "yyyy.mm.dd", "2020-01-31 00:00:00"},
      {"31/01/2020", "dd/mm/yyyy", "2020-01-31 00:00:00"},
      {"31.01.2020", "dd.mm.yyyy", "2020-01-31 00:00:00"},
      {"31-01-2020", "dd-mm-yyyy", "2020-01-31 00:00:00"},
      {"31 Jan 2020", "dd mon yyyy", "2020-01-31 00:00:00"},
      {"Jan 31, 2020", "mon dd, yyyy", "2020-01-31 00:00:00"},
      {"10:20:30", "hh24:mi:ss", "1900-01-01 10:20:30"},
      {"Jan 31 2020 10:20:30:123PM", "mon dd yyyy hh:mi:ss:fffAM", "2020-01-31 22:20:30.123"},
      {"01-31-2020", "mm-dd-yyyy", "2020-01-31 00:00:00"},
      {"2020/01/31", "yyyy/mm/dd", "2020-01-31 00:00:00"},
      {"19991231", "yyyymmdd", "1999-12-31 00:00:00"}, // keeps its century
      {"20200131102030", "yyyymmddhh24miss", "2020-01-31 10:20:30"},
      {"31 Jan 2020 10:20:30:123", "dd mon yyyy hh24:mi:ss:fff", "2020-01-31 10:20:30.123"},
      {"10:20:30:045", "hh24:mi:ss:fff", "1900-01-01 10:20:30.045"},
      {"10:20:30 PM", "hh24:mi:ss AM", "1900-01-01 22:20:30"},
      {"2020-01-31 10:20:30", "yyyy-mm-dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31 10:20", "yyyy-mm-dd hh24:mi", "2020-01-31 10:20:00"},
      {"20200131 10:20:30", "yyyymmdd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31 10:20:30.5", "yyyy-mm-dd hh24:mi:ss.f", "2020-01-31 10:20:30.5"},
      // Two fraction digits look like a two-digit year; they stay a fraction.
      {"2020-01-31 10:20:30.45", "yyyy-mm-dd hh24:mi:ss.ff", "2020-01-31 10:20:30.45"},
      {"2020-01-31 10:20:30.123", "yyyy-mm-dd hh24:mi:ss.fff", "2020-01-31 10:20:30.123"},
      {"2020-01-31T10:20:30.123", "yyyy-mm-ddThh24:mi:ss.fff", "2020-01-31 10:20:30.123"},
      {"2020.01.31 10:20:30.123", "yyyy.mm.dd hh24:mi:ss.fff", "2020-01-31 10:20:30.123"},
      {"2020 01 31 10:20:30", "yyyy mm dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"01/31/20", "mm/dd/yy", "2020-01-31 00:00:00"},
      {"20.01.31", "yy.mm.dd", "2020-01-31 00:00:00"},
      {"31/01/20", "dd/mm/yy", "2020-01-31 00:00:00"},
      {"15.01.99", "dd.mm.yy", "2099-01-15 00:00:00"},
      {"31-01-20", "dd-mm-yy", "2020-01-31 00:00:00"},
      {"31 Jan 20", "dd mon yy", "2020-01-31 00:00:00"},
      {"Jan 31, 20", "mon dd, yy", "2020-01-31 00:00:00"},
      {"01-31-20", "mm-dd-yy", "2020-01-31 00:00:00"},
      {"99/12/31", "yy/mm/dd", "2099-12-31 00:00:00"},
      {"200131", "yymmdd", "2020-01-31 00:00:00"},
      {"199912", "yyyymm", "1999-12-01 00:00:00"}, // keeps its century
      {"2020-01", "yyyy-mm", "2020-01-01 00:00:00"},
      {"01/31/20 10:20:30 PM", "mm/dd/yy hh:mi:ss AM", "2020-01-31 22:20:30"},
      {"2020-01-31", "yyyy-mm-dd", "2020-01-31 00:00:00"},
      {"31/01/2020 10:20:30", "dd/mm/yyyy hh24:mi:ss", "2020-01-31 10:20:30"},
      {"01.31.2020 10.20.30", "mm.dd.yyyy hh24.mi.ss", "2020-01-31 10:20:30"},
      {"2020/01/31 10:20", "yyyy/mm/dd hh24:mi", "2020-01-31 10:20:00"},
      {"31/01/2020 10:20", "dd/mm/yyyy hh24:mi", "2020-01-31 10:20:00"},
      {"31-Jan-20", "dd-mon-yy", "2020-01-31 00:00:00"},
      {"2020/01/31 PM 10:20:30", "yyyy/mm/dd AM hh:mi:ss", "2020-01-31 22:20:30"},
      {"2020-01-31 AM 10:20:30", "yyyy-mm-dd AM hh:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31-10.20.30.123456", "yyyy-mm-dd-hh24.mi.ss.ffffff", "2020-01-31 10:20:30.123456"},
      {"2020-01-31 10:20:30.123456", "yyyy-mm-dd hh24:mi:ss.ffffff", "2020-01-31 10:20:30.123456"},
      {"2020-01-31 10:20:30.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff",
       "2020-01-31 10:20:30.1234567"},
      {"2020-01-31 10:20:30.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff",
       "2020-01-31 10:20:30.123456789"},
      // Offsets are read but not applied: the value has no time zone.
      {"2020-01-31 10:20:30.1234567 +02:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
       "2020-01-31 10:20:30.1234567"},
      {"2020-01-31 10:20:30.123456-05:30", "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
       "2020-01-31 10:20:30.123456"},
      {"Fri, 31 Jan 2020", "dy, dd mon yyyy", "2020-01-31 00:00:00"},
      {"Fri, 31 Jan 2020 10:20:30 +0200", "dy, dd mon yyyy hh24:mi:ss TZR", "2020-01-31 10:20:30"},
      {"Fri Jan 31 2020 10:20:30 GMT+0200", "dy mon dd yyyy hh24:mi:ss GMTTZR",
       "2020-01-31 10:20:30"},
      {"Fri Jan 31 10:20:30 +0200 2020", "dy mon dd hh24:mi:ss TZR yyyy", "2020-01-31 10:20:30"},
      {"ISODate(\"2020-01-31T10:20:30.123Z\")", "ISODate", "2020-01-31 10:20:30.123"},
      {"2020-01-31 10:20:30+02:00", "yyyy-mm-dd hh24:mi:ssTZR", "2020-01-31 10:20:30"},
      {"2020-01-31 10:20:30Z", "yyyy-mm-dd hh24:mi:ssZ", "2020-01-31 10:20:30"},
      {"2020-01-31T10:20:30Z", "yyyy-mm-ddThh24:mi:ssZ", "2020-01-31 10:20:30"},
      {"2020-01-31T10:20:30.123Z", "yyyy-mm-ddThh24:mi:ss.fffZ", "2020-01-31 10:20:30.123"},
      {"2020-01-31T10:20:30.123456Z", "yyyy-mm-ddThh24:mi:ss.ffffffZ",
       "2020-01-31 10:20:30.123456"},
      {"2020-01-31T10:20:30.123456", "yyyy-mm-ddThh24:mi:ss.ffffff", "2020-01-31 10:20:30.123456"},
      {"2020-01-31T10:20:30", "yyyy-mm-ddThh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020-01-31T23:20:30-11", "yyyy-mm-ddThh24:mi:ssTZR", "2020-01-31 23:20:30"},
      {"2020-01-31T10:20:30.123+02:00", "yyyy-mm-ddThh24:mi:ss.fffTZR", "2020-01-31 10:20:30.123"},
      {"31.01.2020.", "dd.mm.yyyy.", "2020-01-31 00:00:00"},
      {"31.01.2020. 10:20:30", "dd.mm.yyyy. hh24:mi:ss", "2020-01-31 10:20:30"},
      {"31.01.2020 10:20:30", "dd.mm.yyyy hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020/01/31 10:20:30", "yyyy/mm/dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"01/31/20 10:20:30", "mm/dd/yy hh24:mi:ss", "2020-01-31 10:20:30"},
      // The name says day first, the text is read year first.
      {"20-01-31 10:20", "dd-mm-yy hh24:mi", "2020-01-31 10:20:00"},
      {"01/31/2020 10:20:30 PM", "mm/dd/yyyy hh:mi:ss AM", "2020-01-31 22:20:30"},
      {"31/01/2020 10:20:30 PM", "dd/mm/yyyy hh:mi:ss AM", "2020-01-31 22:20:30"},
      {"01/31/20 10:20 PM", "mm/dd/yy hh:mi AM", "2020-01-31 22:20:00"},
      {"31/01/2020 10.20", "dd/mm/yyyy hh24.mi", "2020-01-31 10:20:00"},
      {"2020_01_31_10:20:30", "yyyy_mm_dd_hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10:20:30", "yyyy_mm_dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020_01_31 10_20_30", "yyyy_mm_dd hh24_mi_ss", "2020-01-31 10:20:30"},
      {"2020:01:31", "yyyy:mm:dd", "2020-01-31 00:00:00"},
      {"2020:01:31 10:20:30", "yyyy:mm:dd hh24:mi:ss", "2020-01-31 10:20:30"},
      {"2020:01:31 10:20:30+0530", "yyyy:mm:dd hh24:mi:ssTZR", "2020-01-31 10:20:30"},
      {"2020-01-31 10:20:30 UTC", "yyyy-mm-dd hh24:mi:ss UTC", "2020-01-31 10:20:30"},
      // Spreadsheet serial numbers: days since 30 December 1899.
      {"0.75", "Excel Time", "1899-12-30 18:00:00"},
      {"43831", "Excel Date", "2020-01-01 00:00:00"},
      {"43831.5", "Excel DateTime", "2020-01-01 12:00:00"},
  };
  // One parser serves every case, so the layouts are listed once and matched against each text in
  // the same fixed order.
  TDateFormatParser parser;
  // Collects the layout names in case order, to compare with FormatNames at the end.
  QStringList formats;
  for (const auto& c : cases) {
    // The text goes in its raw form. DetectAndRead itself does the detecting, so a wrong layout
    // also shows as a wrong value in the second check.
    const TRead read = DetectAndRead(parser, c.text);
    EXPECT_EQ(read.Format, c.format) << c.text;
    // The detected layout is added to the message, because a wrong value usually means an earlier
    // layout matched first.
    EXPECT_EQ(read.Value, c.value) << c.text << " read as " << qPrintable(read.Format);
    // Appended even when detection failed, so the list comparison below shows the intended order
    // and not what was detected.
    formats.append(c.format);
  }
  // The choice offered to users: "Auto Detect", then the layouts in matching
  // order, which is the order of the cases above.
  EXPECT_EQ(parser.FormatNames(), QStringList{"Auto Detect"} + formats);
}

// Shows which layout wins when several fit, and how the text is trimmed and upper-cased before
// matching. "13/02/2020" cannot be month first (month 13), so it falls to dd/mm/yyyy. "31.12.20"
// is read as yy.mm.dd, giving 2031-12-20.
TEST(DateFormats, MatchingOrderAndTextCleanup) {
  TDateFormatParser parser;
  struct {
    const char* text;
    const char* format;
    const char* value;
  } cases[] = {
      // Month first wins while the first number can be a month.
      {"01/02/2020", "mm/dd/yyyy", "2020-01-02 00:00:00"},
      {"13/02/2020", "dd/mm/yyyy", "2020-02-13 00:00:00"},
      // Detection works on the upper-cased text, and so does reading.
      {"2020-01-31t10:20:30", "yyyy-mm-ddThh24:mi:ss", "2020-01-31 10:20:30"},
      // Blanks and one pair of enclosing quotes do not count.
      {" \t\"2020-01-31\"\r\n", "yyyy-mm-dd", "2020-01-31 00:00:00"},
      {"'31.01.2020 10:20:30'", "dd.mm.yyyy hh24:mi:ss", "2020-01-31 10:20:30"},
      // Six digits are tried as yymmdd before yyyymm.
      {"200101", "yymmdd", "2020-01-01 00:00:00"},
      {"31.12.20", "yy.mm.dd", "2031-12-20 00:00:00"},
      // An offset after a blank fits no layout.
      {"2020-01-31 10:20:30 +02:00", "Cannot Detect", ""},
      {"abc", "Cannot Detect", ""},
      {"", "Cannot Detect", ""},
  };
  // Cases with an empty expected value are only detected. Reading a "Cannot Detect" layout would
  // throw.
  for (const auto& c : cases) {
    const QString format = parser.DetectFormat(c.text);
    EXPECT_EQ(format, c.format) << c.text;
    // An empty C string starts with its terminating NUL, so the dereference is false for the
    // detection-only cases.
    if (*c.value) { // the rest are only detected
      EXPECT_EQ(parser.ParseDateTime(c.text, format).ToSqlText(), c.value) << c.text;
    }
  }
  // With no layout fitting, DetectFormatOrDefault falls back to "yyyy-mm-dd hh24:mi:ss". Otherwise
  // it returns the detected layout unchanged.
  EXPECT_EQ(parser.DetectFormatOrDefault("abc"), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.DetectFormatOrDefault("2020-01-31"), "yyyy-mm-dd");
}

// Covers the 12 o'clock edge: "12 PM" stays hour 12 and "12 AM" becomes hour 0. Other PM hours add
// 12 (1 PM is 13), and a lower-case "pm" is accepted. A text with only a time gets the date
// 1900-01-01.
TEST(DateFormats, TwelveHourClock) {
  TDateFormatParser parser;
  struct {
    const char* text;
    const char* value;
  } cases[] = {
      {"12:00:00 PM", "1900-01-01 12:00:00"},         {"12:30:15 AM", "1900-01-01 00:30:15"},
      {"1:15:00 PM", "1900-01-01 13:15:00"},          {"11:59:59 AM", "1900-01-01 11:59:59"},
      {"11:59:59 pm", "1900-01-01 23:59:59"},         {"01/31/20 12:05 PM", "2020-01-31 12:05:00"},
      {"Jan 31 2020 12:05AM", "2020-01-31 00:05:00"},
  };
  // Only the value is checked here. Which 12-hour layout matched does not matter.
  for (const auto& c : cases)
    EXPECT_EQ(DetectAndRead(parser, c.text).Value, c.value) << c.text;
}

TEST(DateFormats, MonthNamesAndSerialNumbers) {
  TDateFormatParser parser;
  struct {
    const char* text;
    const char* value;
  } cases[] = {
      // Full names give their month; letter case does not matter.
      {"31 March 2020", "2020-03-31 00:00:00"},
      {"september 30, 2020", "2020-09-30 00:00:00"},
      {"31-DEC-19", "2019-12-31 00:00:00"},
      // Serial fractions are rounded to the millisecond, across midnight too.
      {"43831.999999999", "2020-01-02 00:00:00"},
      {"43831.0000115740740", "2020-01-01 00:00:01"},
      {"43831.", "2020-01-01 00:00:00"},
      {"0.000001", "1899-12-30 00:00:00.086"},
      {"1", "1899-12-31 00:00:00"},
  };
  // Any throw from DetectAndRead here fails the test as an uncaught exception.
  for (const auto& c : cases)
    EXPECT_EQ(DetectAndRead(parser, c.text).Value, c.value) << c.text;
}

// Three kinds of message: the layout name is unknown (including "Cannot Detect" and an unlisted
// name such as yyyy-dd-mm), the text does not match the layout, or the fields give an impossible
// date or time. Examples of the last are 30 February, 29 February of the non-leap 2021, hour 24
// and year 0.
TEST(DateFormats, TextsThatCannotBeReadFail) {
  TDateFormatParser parser;
  struct {
    const char* text;
    const char* format;
    const char* message;
  } cases[] = {
      {"abc", "Cannot Detect", R"m(Can not read "abc": unknown date format "Cannot Detect")m"},
      {"31-01-2020", "yyyy-mm-dd", R"m("31-01-2020" does not match the date format "yyyy-mm-dd")m"},
      {"2020-02-30", "yyyy-mm-dd", R"m("2020-02-30" is not a valid date or time)m"},
      {"2021-02-29", "yyyy-mm-dd", R"m("2021-02-29" is not a valid date or time)m"},
      {"24:00:00", "hh24:mi:ss", R"m("24:00:00" is not a valid date or time)m"},
      {"0000-01-01", "yyyy-mm-dd", R"m("0000-01-01" is not a valid date or time)m"},
      // A character class of the day also takes "|": not a number, not day 1.
      {"|5/01/2020", "dd/mm/yyyy", R"m("|5/01/2020" is not a valid date or time)m"},
      {"31 Foo 2020", "dd mon yyyy", R"m(Can not read "31 Foo 2020": "FOO" is not a month name)m"},
      {"31  2020", "dd mon yyyy", R"m(Can not read "31  2020": "" is not a month name)m"},
      {"ISODate(abc)", "ISODate", R"m("ISODate(abc)" is not a valid date or time)m"},
      {"ISODate", "ISODate", R"m("ISODate" is not a valid date or time)m"},
      {"2020-01-31", "yyyy-dd-mm",
       R"m(Can not read "2020-01-31": unknown date format "yyyy-dd-mm")m"},
  };
  // The format is given explicitly, so detection takes no part in these failures.
  for (const auto& c : cases)
    EXPECT_EQ(FailureOf(parser, c.text, c.format), c.message) << c.text;
}

// A value keeps the date, the time to the millisecond and the whole fraction as nanoseconds.
// ".1234567" gives Time 123 ms and Nanosecond 123456700. On 2020-03-29 in Europe/Berlin the clocks
// skip from 02:00 to 03:00, so 02:30 does not exist in that zone's local time.
TEST(DateFormats, ValueWithoutTimeZone) {
  TDateFormatParser parser;
  const TDateTimeValue v =
      parser.ParseDateTime("2020-03-29 02:30:00.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff");
  EXPECT_EQ(v.Date, QDate(2020, 3, 29));
  EXPECT_EQ(v.Time, QTime(2, 30, 0, 123));
  EXPECT_EQ(v.Nanosecond, 123456700);
  // The clock time stays as written, even where local time skips an hour.
  const bool hadZone = qEnvironmentVariableIsSet("TZ");
  const QByteArray savedZone = qgetenv("TZ");
  qputenv("TZ", "Europe/Berlin");
  // Converted while the process zone is Berlin, the only moment the skipped hour could move the
  // time.
  const QDateTime dt = v.ToDateTime();
  if (hadZone)
    qputenv("TZ", savedZone);
  else
    qunsetenv("TZ");
  // The zone is already restored here, so a failed check cannot leave TZ changed.
  EXPECT_TRUE(dt.isValid());
  EXPECT_EQ(dt.date(), QDate(2020, 3, 29));
  EXPECT_EQ(dt.time(), QTime(2, 30, 0, 123));
}

// Under a German locale, local month names come from that locale ("Jan.", "März"), and English
// names are kept lower-case and short. ToEnglishMonths replaces only the first occurrence of each
// name, so the second "März" stays. MonthNumber takes short names with or without the dot, full
// names, any letter case, and English names.
TEST(DateLocale, MonthNamesOfTheProgramLocale) {
  TLocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
  TDateLocaleTranslator t;
  EXPECT_EQ(t.LocalMonthNames().value(0), "Jan.");
  EXPECT_EQ(t.LocalMonthNames().value(2), QString::fromUtf8("März"));
  EXPECT_EQ(t.EnglishMonthNames().value(11), "dec");
  EXPECT_EQ(t.ToEnglishMonths(QString::fromUtf8("31 März 2020, 1 Okt. 2021, 2 März")),
            "31 mar 2020, 1 oct 2021, 2 März")
      << "only the first occurrence of each month is replaced";
  struct {
    const char* text;
    int month;
  } cases[] = {{"Okt.", 10},       {"okt", 10},       {"Oktober", 10}, {"M\xC3\xA4rz", 3},
               {"M\xC3\x84RZ", 3}, {"M\xC3\xA4r", 3}, {"Oct", 10},     {"May", 5},
               {"Mai", 5},         {"December", 12}};
  for (const auto& c : cases)
    EXPECT_EQ(t.MonthNumber(QString::fromUtf8(c.text)), c.month) << c.text;
  // The whole text must be a month name. A longer word that starts with one throws instead of
  // giving 10.
  EXPECT_THROW(t.MonthNumber("Oktoberfest"), Exception);

  TDateFormatParser parser;
  // The parser reads local month names too, so "Okt." under this locale is read as October.
  EXPECT_EQ(DetectAndRead(parser, QString::fromUtf8("31 Okt. 2020")).Value, "2020-10-31 00:00:00");
}

// Match leaves the whole match out of the list, so three groups give three entries. A group that
// took no part gives a null QString, while a group that matched nothing gives an empty, non-null
// one. Matching is case-sensitive: "A" fails.
TEST(Regex, GroupsAndErrors) {
  TPcreRegex re(R"(^(a)(x)?(b*)$)");
  QStringList groups;
  ASSERT_TRUE(re.Match("a", &groups));
  ASSERT_EQ(groups.size(), 3);
  EXPECT_TRUE(groups[1].isNull()) << "a group that took no part";
  EXPECT_FALSE(groups[2].isNull()) << "an empty group that matched";
  EXPECT_FALSE(re.Match("A"));
  try {
    // The unclosed group makes the constructor throw. The message starts with the pattern in
    // quotes, followed by the compiler's reason.
    TPcreRegex bad("(\\d");
    FAIL() << "a pattern that does not compile must raise";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith(R"(Invalid regular expression "(\d": )")) << e.what();
  }
}
