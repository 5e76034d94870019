#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

#include "UObject.h"
#include "UPcreRegex.h"

// Answer of Detect for a text that fits no layout.
inline constexpr const char* CannotDetectFormat = "Cannot Detect";

// Recognises the layout of a date or time text ("yyyy-mm-dd hh24:mi:ss") by
// trying the known layouts in their fixed order.
class TDateFormatDetector : public TObject {
public:
  TDateFormatDetector();
  ~TDateFormatDetector() override;

  // The name of the first layout that fits the text, or "Cannot Detect".
  QString Detect(const QString& text) const;

  // (pattern, format name) in matching order.
  const QList<QPair<QString, QString>>& Patterns() const { return FPatterns; }

  // The text as layouts are matched against it: blanks and control
  // characters trimmed, upper case, one pair of enclosing double quotes and
  // then of single quotes removed.
  static QString NormalizeText(const QString& text);

  // Matches the layout at index row against an already normalised text.
  bool MatchRow(int row, const QString& normalized, QStringList* groups) const;

private:
  QList<QPair<QString, QString>> FPatterns;
  std::vector<TPcreRegex> FRegexes;
};
