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

bool TryStrToInt64(const QString& s, qint64& value) {
  QString t = TrimLeft(s);
  bool negative = false;
  if (t.startsWith(u'-') || t.startsWith(u'+')) {
    negative = t[0] == u'-';
    t = t.mid(1);
  }
  int base = 10;
  if (t.startsWith(u'$')) {
    base = 16;
    t = t.mid(1);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    t = t.mid(2);
  }
  if (t.isEmpty())
    return false;
  for (QChar c : t) {
    bool digit = base == 10
                     ? (c >= u'0' && c <= u'9')
                     : ((c >= u'0' && c <= u'9') || (c.toLower() >= u'a' && c.toLower() <= u'f'));
    if (!digit)
      return false;
  }
  bool ok = false;
  // Hexadecimal texts may use the full unsigned range (0xFFFFFFFF is -1 as a
  // 32-bit value in the old files); decimal ones must fit.
  if (base == 16) {
    quint64 u = t.toULongLong(&ok, 16);
    if (!ok)
      return false;
    qint64 v = static_cast<qint64>(u);
    if (u <= 0xFFFFFFFFull)
      v = static_cast<qint32>(static_cast<quint32>(u));
    value = negative ? -v : v;
    return true;
  }
  qint64 v = t.toLongLong(&ok, 10);
  if (!ok)
    return false;
  value = negative ? -v : v;
  return true;
}

qint64 StrToInt64Def(const QString& s, qint64 def) {
  qint64 v = 0;
  return TryStrToInt64(s, v) ? v : def;
}

int StrToIntDef(const QString& s, int def) {
  qint64 v = 0;
  if (!TryStrToInt64(s, v) || v < INT_MIN || v > INT_MAX)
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
