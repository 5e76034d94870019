/*
 * Wraps a PCRE2 pattern compiled for 16-bit code units, so QString's UTF-16 data is passed as it
 * is. The constructor compiles the pattern, throwing with PCRE2's message and the offset on
 * failure, and records the capture count. The object owns the compiled code: it frees it when
 * destroyed and hands it over on a move. Match makes fresh match data on each call and can return
 * the captured groups.
 */
#include "UPcreRegex.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>
#include <utility>

#include "UException.h"

namespace {

QString ErrorText(int code) {
  PCRE2_UCHAR buffer[256];
  // The size and the returned length are in code units, not bytes. A negative result means there
  // is no message text, so the bare code is shown instead.
  const int n = pcre2_get_error_message(code, buffer, sizeof buffer / sizeof buffer[0]);
  if (n < 0)
    return QStringLiteral("error %1").arg(code);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), n);
}

PCRE2_SPTR Units(const QString& s) {
  return reinterpret_cast<PCRE2_SPTR>(s.utf16());
}

} // namespace

TPcreRegex::TPcreRegex(const QString& pattern) : FPattern(pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // Lengths are given in UTF-16 units, matching the 16-bit build.
  FCode = pcre2_compile(Units(FPattern), FPattern.size(), 0, &error, &offset, nullptr);
  if (!FCode)
    throw Exception(QStringLiteral("Invalid regular expression \"%1\": %2 at offset %3")
                        .arg(FPattern, ErrorText(error))
                        .arg(offset));
  uint32_t count = 0;
  pcre2_pattern_info(FCode, PCRE2_INFO_CAPTURECOUNT, &count);
  FGroupCount = static_cast<int>(count);
}

TPcreRegex::~TPcreRegex() {
  pcre2_code_free(FCode);
}

TPcreRegex::TPcreRegex(TPcreRegex&& other) noexcept
    : FPattern(std::move(other.FPattern)), FCode(std::exchange(other.FCode, nullptr)),
      FGroupCount(other.FGroupCount) {}

TPcreRegex& TPcreRegex::operator=(TPcreRegex&& other) noexcept {
  if (this != &other) {
    // The code this object held is freed before it takes over the other's, and the other is left
    // with null.
    pcre2_code_free(FCode);
    FPattern = std::move(other.FPattern);
    FCode = std::exchange(other.FCode, nullptr);
    FGroupCount = other.FGroupCount;
  }
  return *this;
}

bool TPcreRegex::Match(const QString& subject, QStringList* groups) const {
  std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> data(
      pcre2_match_data_create_from_pattern(FCode, nullptr), &pcre2_match_data_free);
  if (!data)
    throw Exception(QStringLiteral("Out of memory matching \"%1\"").arg(FPattern));
  const int rc = pcre2_match(FCode, Units(subject), subject.size(), 0, 0, data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH)
    return false;
  if (rc < 0)
    throw Exception(QStringLiteral("Matching \"%1\" against \"%2\" failed: %3")
                        .arg(subject, FPattern, ErrorText(rc)));
  if (groups) {
    groups->clear();
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    // Pair i of the ovector holds group i's start and end; pair 0, the whole match, is skipped.
    for (int i = 1; i <= FGroupCount; ++i) {
      const PCRE2_SIZE start = ovector[2 * i], end = ovector[2 * i + 1];
      // An unset group gives a null QString and an empty capture gives an empty, non-null one, so
      // callers can tell the two apart.
      if (start == PCRE2_UNSET)
        groups->append(QString());
      else if (start == end) // an empty capture is there, unlike an unset one
        groups->append(QStringLiteral(""));
      else
        groups->append(
            subject.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start)));
    }
  }
  return true;
}
