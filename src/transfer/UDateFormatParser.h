#pragma once

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTime>
#include <memory>

#include "UObject.h"

class TDateFormatDetector;
class TDateLocaleTranslator;
struct TDatePattern;

// First entry of FormatNames: let the program find the layout.
inline constexpr const char* AutoDetectFormat = "Auto Detect";

// A date and time of day as a text states it: no time zone, and the fraction
// of a second to the nanosecond (a timestamp column keeps microseconds).
struct TDateTimeValue {
  QDate Date;
  QTime Time; // to the millisecond; Nanosecond holds the full fraction
  int Nanosecond = 0;

  // "yyyy-mm-dd hh:mi:ss" and, when there is one, "." and the fraction
  // without trailing zeros: accepted as is by date, time and timestamp
  // parameters, with no zone for the server to convert.
  QString ToSqlText() const;
  // To the millisecond. Qt::UTC only keeps the clock time exactly as read
  // (a local time could fall into a daylight-saving gap); it is not a zone.
  QDateTime ToDateTime() const;
  bool operator==(const TDateTimeValue&) const = default;
};

// Finds the layout of a date text and reads texts of a known layout.
class TDateFormatParser : public TObject {
public:
  TDateFormatParser();
  ~TDateFormatParser() override;

  // The format name passed through unchanged; callers that show other names
  // override these together.
  virtual QString DisplayName(const QString& format) const { return format; }
  virtual QString FormatOfDisplayName(const QString& text) const { return text; }
  // DetectFormat, or "yyyy-mm-dd hh24:mi:ss" for a text of no known layout.
  virtual QString DetectFormatOrDefault(const QString& text) const;

  // A format name of the layout table, or "Cannot Detect".
  QString DetectFormat(const QString& text) const;

  // Reads text with the layout format. The text is read as DetectFormat sees
  // it (trimmed, upper case, enclosing quotes removed), so a detected format
  // always reads the text it was detected from. Raises an exception for an
  // unknown format, a text that does not fit the format, a month name that
  // is no month, and a date or time that does not exist.
  TDateTimeValue ParseDateTime(const QString& text, const QString& format) const;

  // (token pattern, token name).
  const QList<QPair<QString, QString>>& TokenPatterns() const { return FTokenPatterns; }
  // "Auto Detect", then every format name in matching order.
  const QStringList& FormatNames() const { return FFormatNames; }
  const TDateLocaleTranslator& Translator() const { return *FTranslator; }

private:
  TDateTimeValue ParseIsoDate(const QString& text, const QString& normalized) const;

  QList<QPair<QString, QString>> FTokenPatterns;
  // Format name -> row index of the detector's table.
  QHash<QString, int> FFormatPatterns;
  std::unique_ptr<TDateFormatDetector> FDetector;
  std::unique_ptr<TDateLocaleTranslator> FTranslator;
  QStringList FFormatNames;
};
