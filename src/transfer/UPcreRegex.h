#pragma once

#include <QString>
#include <QStringList>

struct pcre2_real_code_16;

// A compiled Perl-compatible regular expression over UTF-16 text, matched
// case-sensitively and without options, as the date layouts are written.
class TPcreRegex {
public:
  // Raises an exception naming the pattern when it does not compile.
  explicit TPcreRegex(const QString& pattern);
  ~TPcreRegex();
  TPcreRegex(TPcreRegex&& other) noexcept;
  TPcreRegex& operator=(TPcreRegex&& other) noexcept;
  TPcreRegex(const TPcreRegex&) = delete;
  TPcreRegex& operator=(const TPcreRegex&) = delete;

  const QString& Pattern() const { return FPattern; }
  int GroupCount() const { return FGroupCount; }

  // True when the pattern matches somewhere in the subject. groups, when
  // given, receives capture groups 1..GroupCount(); a group that took no part
  // in the match is a null string. A matching failure other than "no match"
  // (a resource limit) raises an exception.
  bool Match(const QString& subject, QStringList* groups = nullptr) const;

private:
  QString FPattern;
  pcre2_real_code_16* FCode = nullptr;
  int FGroupCount = 0;
};
