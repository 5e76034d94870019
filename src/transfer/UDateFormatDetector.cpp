/*
 * Compiles each layout of DatePatterns once, in order, and throws when a regex's group count
 * differs from its row's description. Detect tries the normalised text against them in that order.
 */
#include "UDateFormatDetector.h"

#include "UDatePatterns.h"
#include "UException.h"
#include "UStringUtils.h"

TDateFormatDetector::TDateFormatDetector() {
  const QList<TDatePattern>& rows = DatePatterns();
  FRegexes.reserve(rows.size());
  for (const TDatePattern& row : rows) {
    FPatterns.append({row.Pattern, row.Name});
    FRegexes.emplace_back(row.Pattern);
    // The parser pairs groups with their meaning by position.
    if (FRegexes.back().GroupCount() != row.Groups.size())
      throw Exception(QStringLiteral("The date layout \"%1\" has %2 groups, %3 described")
                          .arg(row.Name)
                          .arg(FRegexes.back().GroupCount())
                          .arg(row.Groups.size()));
  }
}

TDateFormatDetector::~TDateFormatDetector() = default;

namespace {

QString Dequote(const QString& s, QChar quote) {
  // Doubled quote characters inside become single ones; shorter or unenclosed texts stay as they
  // are.
  if (s.size() < 2 || s.front() != quote || s.back() != quote)
    return s;
  return s.mid(1, s.size() - 2).replace(QString(2, quote), QString(quote));
}

} // namespace

QString TDateFormatDetector::NormalizeText(const QString& text) {
  // Double quotes go first: "'x'" gives x, but '"x"' keeps its double quotes.
  return Dequote(Dequote(Trim(text).toUpper(), u'"'), u'\'');
}

bool TDateFormatDetector::MatchRow(int row, const QString& normalized, QStringList* groups) const {
  return FRegexes.at(static_cast<size_t>(row)).Match(normalized, groups);
}

QString TDateFormatDetector::Detect(const QString& text) const {
  const QString u = NormalizeText(text);
  // The first match wins, so earlier layouts take precedence.
  for (size_t i = 0; i < FRegexes.size(); ++i)
    if (FRegexes[i].Match(u))
      return FPatterns[static_cast<qsizetype>(i)].second;
  return QString::fromLatin1(CannotDetectFormat);
}
