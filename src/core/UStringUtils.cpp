/*
 * Parses and formats the numbers and Booleans of the stored formats. ReadInteger does all integer
 * parsing: it strips leading blanks, one sign and a "$" or "0x" prefix, checks every digit itself
 * and converts with toULongLong. The 64-bit and 32-bit readers differ only in how they narrow its
 * result. The Boolean readers try a number first and then fixed word pairs.
 */
#include "UStringUtils.h"

#include <climits>

QString TrimLeft(const QString& s) {
  int i = 0;
  // Every code unit up to U+0020 counts as blank, so tabs, CR and LF go too, while U+00A0 stays.
  while (i < s.size() && s[i].unicode() <= 0x20)
    ++i;
  return s.mid(i);
}

QString TrimRight(const QString& s) {
  int n = s.size();
  while (n > 0 && s[n - 1].unicode() <= 0x20)
    --n;
  return s.left(n);
}

QString Trim(const QString& s) {
  return TrimRight(TrimLeft(s));
}

namespace {

// The text's value within 64 bits; hex tells whether it was written in
// hexadecimal, where all 64 bits may be used as they are.
bool ReadInteger(const QString& s, qint64& value, bool& hex) {
  QString t = TrimLeft(s);
  bool negative = false;
  if (t.startsWith(u'-') || t.startsWith(u'+')) {
    negative = t[0] == u'-';
    t = t.mid(1);
  }
  hex = false;
  if (t.startsWith(u'$')) {
    hex = true;
    t = t.mid(1);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    hex = true;
    t = t.mid(2);
  }
  // A sign or prefix on its own, such as "-" or "0x", is not a number.
  if (t.isEmpty())
    return false;
  // Every remaining character must be a digit of the base, so trailing blanks or a second sign
  // make the whole text fail.
  for (QChar c : t) {
    bool digit = !hex ? (c >= u'0' && c <= u'9')
                      : ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    if (!digit)
      return false;
  }
  bool ok = false;
  const quint64 magnitude = t.toULongLong(&ok, hex ? 16 : 10);
  // Decimal texts must fit, down to the smallest value.
  if (!ok || (!hex && magnitude > quint64(LLONG_MAX) + (negative ? 1 : 0)))
    return false;
  // The negation is done on the unsigned magnitude, so decimal "-9223372036854775808" gives 2^63
  // and ends as LLONG_MIN, and "$FFFFFFFFFFFFFFFF" keeps its bits and reads as -1.
  value = static_cast<qint64>(negative ? 0 - magnitude : magnitude);
  return true;
}

} // namespace

bool TryStrToInt64(const QString& s, qint64& value) {
  bool hex = false;
  return ReadInteger(s, value, hex);
}

qint64 StrToInt64Def(const QString& s, qint64 def) {
  qint64 v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

bool TryStrToInt(const QString& s, int& value) {
  qint64 v = 0;
  bool hex = false;
  if (!ReadInteger(s, v, hex))
    return false;
  // Hexadecimal texts may use the full unsigned 32-bit range (0xFFFFFFFF is
  // -1 in the old files).
  if (hex && v > INT_MAX && v <= qint64(UINT_MAX))
    v = static_cast<qint32>(static_cast<quint32>(v));
  // After the remapping, "$FFFFFFFF" has become -1, while "$100000000" and decimal "2147483648"
  // both fall outside int and give false.
  if (v < INT_MIN || v > INT_MAX)
    return false;
  value = static_cast<int>(v);
  return true;
}

int StrToIntDef(const QString& s, int def) {
  int v = 0;
  return TryStrToInt(s, v) ? v : def;
}

namespace {
// A word pair such as "True"/"False", in any letter case.
bool TryWordPair(const QString& s, QLatin1String yes, QLatin1String no, bool& value) {
  const QString t = Trim(s);
  if (t.compare(yes, Qt::CaseInsensitive) == 0 || t.compare(no, Qt::CaseInsensitive) == 0) {
    // Trim removes trailing blanks here as well, whereas numbers accept only leading ones.
    value = t.compare(yes, Qt::CaseInsensitive) == 0;
    return true;
  }
  return false;
}
} // namespace

bool TryStrToBool(const QString& s, bool& value) {
  qint64 n = 0;
  // Numbers are tried first, so "1", "-1" and "$10" are all true and "0x0" is false.
  if (TryStrToInt64(s, n)) {
    value = n != 0;
    return true;
  }
  return TryWordPair(s, QLatin1String("True"), QLatin1String("False"), value);
}

bool StrToBoolDef(const QString& s, bool def) {
  bool v = false;
  return TryStrToBool(s, v) ? v : def;
}

bool TryStrToSwitch(const QString& s, bool& value) {
  // The "yes"/"no" pair is tried only after numbers and "True"/"False" have failed.
  return TryStrToBool(s, value) || TryWordPair(s, QLatin1String("yes"), QLatin1String("no"), value);
}

QString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs)
    return value ? QStringLiteral("True") : QStringLiteral("False");
  // True is written as "-1", which TryStrToBool reads back as true.
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}
