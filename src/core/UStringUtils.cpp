#include "UStringUtils.h"

#include <climits>

QString TrimLeft(const QString& s) {
  int i = 0;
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
  if (t.isEmpty())
    return false;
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

int StrToIntDef(const QString& s, int def) {
  qint64 v = 0;
  bool hex = false;
  if (!ReadInteger(s, v, hex))
    return def;
  // Hexadecimal texts may use the full unsigned 32-bit range (0xFFFFFFFF is
  // -1 in the old files).
  if (hex && v > INT_MAX && v <= qint64(UINT_MAX))
    v = static_cast<qint32>(static_cast<quint32>(v));
  if (v < INT_MIN || v > INT_MAX)
    return def;
  return static_cast<int>(v);
}

bool TryStrToBool(const QString& s, bool& value) {
  qint64 n = 0;
  if (TryStrToInt64(s, n)) {
    value = n != 0;
    return true;
  }
  QString t = Trim(s);
  if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
    value = true;
    return true;
  }
  if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBoolDef(const QString& s, bool def) {
  bool v = false;
  return TryStrToBool(s, v) ? v : def;
}

QString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs)
    return value ? QStringLiteral("True") : QStringLiteral("False");
  return value ? QStringLiteral("-1") : QStringLiteral("0");
}
