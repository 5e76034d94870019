/*
 * Turns one field of a libpq result, in text or binary format, into Qt values. TPgValue only
 * points into the result's memory, so it is usable while that result lives; TPgOwnedValue copies
 * the bytes and View lends them out again as a TPgValue. Each As method decodes the binary forms
 * it knows and otherwise goes through AsString and parses the text, and AsString writes binary
 * values the way the server writes them as text, so both formats give the same strings.
 */
#include "UPgValue.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtEndian>
#include <charconv>
#include <cmath>
#include <libpq-fe.h>
#include <limits>

#include "UPgSession.h"
#include "UPgTypeMap.h"

namespace {

// Days from the Julian day 0 to 2000-01-01, the server's epoch.
constexpr qint64 PgEpochJulianDay = 2451545;
// Seconds from the Unix epoch to the server's epoch: 10957 days of 86400 seconds.
constexpr qint64 PgEpochUnixSecs = 946684800;
constexpr qint64 UsecPerSec = 1000000;
constexpr qint64 UsecPerDay = 86400 * UsecPerSec;

qint16 Be16(const char* p) {
  return qFromBigEndian<qint16>(p);
}
qint32 Be32(const char* p) {
  return qFromBigEndian<qint32>(p);
}
qint64 Be64(const char* p) {
  return qFromBigEndian<qint64>(p);
}

// Rounds toward minus infinity, unlike /: FloorDiv(-1, 1000000) is -1 where / gives 0, so an
// instant just before the epoch falls on the day before with a positive time of day.
qint64 FloorDiv(qint64 a, qint64 b) {
  qint64 q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The binary numeric is four 16-bit fields (digit count, weight, sign, display scale) followed by
// base-10000 digits; weight is the power of 10000 of the first digit.
QString NumericToString(const char* d, qint64 len) {
  if (len < 8)
    return QString();
  const int ndigits = Be16(d), weight = Be16(d + 2), dscale = Be16(d + 6);
  const quint16 sign = quint16(Be16(d + 4));
  if (sign == 0xC000)
    return QStringLiteral("NaN");
  if (sign == 0xD000)
    return QStringLiteral("Infinity");
  if (sign == 0xF000)
    return QStringLiteral("-Infinity");
  // Digits outside the sent ones read as 0, which supplies the leading zero groups of small values
  // and the trailing groups the server leaves out.
  auto digit = [&](int i) -> int {
    return (i >= 0 && i < ndigits && 8 + 2 * i + 2 <= len) ? Be16(d + 8 + 2 * i) : 0;
  };
  QString s;
  if (sign == 0x4000)
    s += u'-';
  if (weight < 0)
    s += u'0';
  // The first group is unpadded, later ones take four digits. Digits 123, 4500 with weight 0 and
  // dscale 2 give 123 then .4500 cut to .45; digit 5000 with weight -2 and dscale 5 gives 0, then
  // 0000 and 5000 cut to .00005.
  for (int i = 0; i <= weight; ++i)
    s += i == 0 ? QString::number(digit(i)) : QString::asprintf("%04d", digit(i));
  if (dscale > 0) {
    QString frac;
    for (int i = weight + 1; frac.size() < dscale; ++i)
      frac += QString::asprintf("%04d", digit(i));
    s += u'.' + frac.left(dscale);
  }
  return s;
}

// The server's float output: shortest digits that read back exactly, fixed
// notation unless the exponent is below -4 or reaches the type's precision.
template <class F> QString FloatToString(F v, int precision) {
  if (std::isnan(v))
    return QStringLiteral("NaN");
  if (std::isinf(v))
    return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
  char buf[64];
  // Without a precision, to_chars gives the shortest digits that read back to the same value, here
  // in the form d.ddde±x.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  QString sci = QString::fromLatin1(buf, int(r.ptr - buf));
  const int e = sci.indexOf(u'e');
  QString mant = sci.left(e);
  const int exp = sci.mid(e + 1).toInt();
  const bool neg = mant.startsWith(u'-');
  if (neg)
    mant.remove(0, 1);
  const QString digits = QString(mant).remove(u'.');
  QString out;
  // With precision 15: 1234.5 (1.2345e+03) becomes 1234.5, 100 (1e+02) is padded to 100, 0.001
  // stays 0.001, while 1e-05 and 1e+20 keep exponent form with at least two exponent digits.
  if (exp < -4 || exp >= precision) {
    out = digits.left(1);
    if (digits.size() > 1)
      out += u'.' + digits.mid(1);
    out += QString::asprintf("e%c%02d", exp < 0 ? '-' : '+', std::abs(exp));
  } else if (exp >= 0) {
    QString intPart = digits.left(exp + 1);
    intPart = intPart.leftJustified(exp + 1, u'0');
    out = intPart;
    if (digits.size() > exp + 1)
      out += u'.' + digits.mid(exp + 1);
  } else {
    out = QStringLiteral("0.") + QString(-exp - 1, u'0') + digits;
  }
  return neg ? u'-' + out : out;
}

QString FormatDate(const QDate& date) {
  // Qt has no year 0 and counts year -1 as 1 BC, so negating the year gives the BC year.
  if (date.year() < 0)
    return QString::asprintf("%04d-%02d-%02d BC", -date.year(), date.month(), date.day());
  return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

QString FormatTimeOfDay(qint64 usec) {
  const qint64 secs = usec / UsecPerSec;
  QString s = QString::asprintf("%02lld:%02lld:%02lld", secs / 3600, (secs / 60) % 60, secs % 60);
  // Trailing zeros of the fraction go and whole seconds get no dot: 1.5 s is 00:00:01.5.
  if (qint64 frac = usec % UsecPerSec) {
    QString f = QString::asprintf("%06lld", frac);
    while (f.endsWith(u'0'))
      f.chop(1);
    s += u'.' + f;
  }
  return s;
}

QDate DateFromPgDays(qint64 days) {
  return QDate::fromJulianDay(days + PgEpochJulianDay);
}

QTime TimeFromUsec(qint64 usec) {
  // Truncated to milliseconds, the finest step QTime keeps.
  return QTime::fromMSecsSinceStartOfDay(int(usec / 1000));
}

QString FormatOffset(int seconds) {
  // Minutes and seconds appear only when not zero: 3600 gives +01, 19800 gives +05:30, -3601 gives
  // -01:00:01.
  const QChar sign = seconds < 0 ? u'-' : u'+';
  seconds = std::abs(seconds);
  QString s = sign + QString::asprintf("%02d", seconds / 3600);
  if (seconds % 3600)
    s += QString::asprintf(":%02d", (seconds / 60) % 60);
  if (seconds % 60)
    s += QString::asprintf(":%02d", seconds % 60);
  return s;
}

// A timestamp with time zone: the instant in the session's zone.
QDateTime InSessionZone(qint64 usec, const TPgSession& session) {
  const qint64 secs = FloorDiv(usec, UsecPerSec);
  QDateTime utc = QDateTime::fromSecsSinceEpoch(secs + PgEpochUnixSecs, QTimeZone::utc());
  // Thanks to FloorDiv the sub-second rest is never negative; only its milliseconds are kept.
  utc = utc.addMSecs((usec - secs * UsecPerSec) / 1000);
  QTimeZone zone(session.TimeZone.toUtf8());
  // A zone name Qt does not know leaves the instant in UTC.
  return zone.isValid() ? utc.toTimeZone(zone) : utc;
}

QString FormatTimestamp(qint64 usec, const TPgSession* session) {
  // The largest and smallest 64-bit values stand for infinity and -infinity.
  if (usec == std::numeric_limits<qint64>::max())
    return QStringLiteral("infinity");
  if (usec == std::numeric_limits<qint64>::min())
    return QStringLiteral("-infinity");
  qint64 local = usec;
  QString suffix;
  if (session) {
    const QDateTime zoned = InSessionZone(usec, *session);
    // The offset is the one in force at that instant in the session's zone, so the wall-clock time
    // and the offset suffix agree across daylight-saving changes.
    const int offset = zoned.offsetFromUtc();
    local = usec + qint64(offset) * UsecPerSec;
    suffix = FormatOffset(offset);
  }
  const qint64 days = FloorDiv(local, UsecPerDay);
  QString date = FormatDate(DateFromPgDays(days));
  QString bc;
  // BC goes after the time and offset, so it is moved from the date to the end.
  if (date.endsWith(QLatin1String(" BC"))) {
    date.chop(3);
    bc = QStringLiteral(" BC");
  }
  return date + u' ' + FormatTimeOfDay(local - days * UsecPerDay) + suffix + bc;
}

QString UuidToString(const char* d, qint64 len) {
  if (len != 16)
    return QString();
  const QString hex = QString::fromLatin1(QByteArray(d, 16).toHex());
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u'-' + hex.mid(12, 4) + u'-' + hex.mid(16, 4) +
         u'-' + hex.mid(20);
}

// Timestamp text as the server writes it, for results that came as text.
QDateTime ParseDateTimeText(QString s) {
  s = s.trimmed();
  // Ten characters is a date alone, taken at midnight.
  if (s.size() == 10)
    return QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
  s.replace(u' ', u'T');
  // "+01" offsets need minutes for Qt's ISO reader.
  static const QRegularExpression shortOffset(QStringLiteral("[+-]\\d\\d$"));
  if (s.contains(shortOffset))
    s += QStringLiteral(":00");
  return QDateTime::fromString(s, Qt::ISODateWithMs);
}

bool IsTextFormatBytea(const TPgValue& v) {
  // Text-format bytea is escaped, so its bytes must be unescaped before use.
  return v.Format == 0 && v.Oid == PgOid::Bytea;
}

} // namespace

TPgValue TPgValue::FromResult(const pg_result* result, int row, int column) {
  TPgValue v;
  v.Oid = PQftype(result, column);
  v.Format = PQfformat(result, column);
  v.Null = PQgetisnull(result, row, column);
  if (!v.Null) {
    v.Data = PQgetvalue(result, row, column);
    v.Length = PQgetlength(result, row, column);
  }
  return v;
}

// A view with data means the field's bytes serve as they are; a view without data (the last
// return) tells callers to decode the value. Null gives an empty view that still has data.
QByteArrayView TPgValue::RawBytes() const {
  if (Null)
    return QByteArrayView("", 0);
  if (Format == 1 && Oid == PgOid::Jsonb)
    return Length > 0 ? QByteArrayView(Data + 1, Length - 1) : QByteArrayView("", 0);
  if (Format == 1 && (Oid == PgOid::Bytea || TPgTypeMap::IsRawText(Oid)))
    return QByteArrayView(Data, Length);
  // Text results are the bytes as the server sent them, except bytea, which is escaped.
  if (Format == 0 && Oid != PgOid::Bytea)
    return QByteArrayView(Data, Length);
  return QByteArrayView();
}

QByteArray TPgValue::AsBytes(const TPgSession& session) const {
  if (Null)
    return QByteArray();
  if (IsTextFormatBytea(*this)) {
    size_t n = 0;
    // PQunescapeBytea allocates the bytes; they are copied into the QByteArray and then freed with
    // PQfreemem.
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(Data), &n);
    QByteArray out(reinterpret_cast<const char*>(raw), qsizetype(n));
    PQfreemem(raw);
    return out;
  }
  const QByteArrayView raw = RawBytes();
  if (raw.data())
    return raw.toByteArray();
  // Binary values that are not raw bytes, such as integers or dates, become their text in the
  // session's encoding.
  return session.EncodeText(AsString(session));
}

QString TPgValue::AsString(const TPgSession& session) const {
  if (Null)
    return QString();
  if (Format == 0) {
    // A text bool is read through AsBoolean and written as True or False, the same as a binary
    // one.
    if (Oid == PgOid::Bool)
      return AsBoolean(session) ? QStringLiteral("True") : QStringLiteral("False");
    if (Oid == PgOid::Bytea) {
      const QByteArray b = AsBytes(session);
      return session.DecodeText(b.constData(), b.size());
    }
    return session.DecodeText(Data, Length);
  }
  const QByteArrayView raw = RawBytes();
  if (raw.data())
    return session.DecodeText(raw.data(), raw.size());
  switch (Oid) {
  case PgOid::Bool:
    // A binary bool is one byte, nonzero for true.
    return Length > 0 && Data[0] ? QStringLiteral("True") : QStringLiteral("False");
  case PgOid::Int2:
  case PgOid::Int4:
  case PgOid::Int8:
  case PgOid::Oid:
    return QString::number(AsLargeInt(session));
  case PgOid::Float4:
    // Precision 6 and 15 are the significant digits of float4 and float8, where exponent form
    // starts.
    return Length == 4 ? FloatToString(qFromBigEndian<float>(Data), 6) : QString();
  case PgOid::Float8:
    return Length == 8 ? FloatToString(qFromBigEndian<double>(Data), 15) : QString();
  case PgOid::Numeric:
    return NumericToString(Data, Length);
  case PgOid::Date: {
    const qint32 days = Be32(Data);
    // The largest and smallest 32-bit day counts stand for infinity and -infinity.
    if (days == std::numeric_limits<qint32>::max())
      return QStringLiteral("infinity");
    if (days == std::numeric_limits<qint32>::min())
      return QStringLiteral("-infinity");
    return FormatDate(DateFromPgDays(days));
  }
  case PgOid::Time:
    return FormatTimeOfDay(Be64(Data));
  case PgOid::Timestamp:
    return FormatTimestamp(Be64(Data), nullptr);
  case PgOid::TimestampTz:
    return FormatTimestamp(Be64(Data), &session);
  case PgOid::Uuid:
    return UuidToString(Data, Length);
  default:
    // Any other binary type's bytes are decoded as text.
    return session.DecodeText(Data, Length);
  }
}

qint64 TPgValue::AsLargeInt(const TPgSession& session) const {
  if (Null)
    return 0;
  if (Format == 1) {
    switch (Oid) {
    case PgOid::Int2:
      return Length == 2 ? Be16(Data) : 0;
    case PgOid::Int4:
      return Length == 4 ? Be32(Data) : 0;
    case PgOid::Oid:
      // Oid is unsigned, so it is read as quint32 before widening: 0xFFFFFFFF stays 4294967295.
      return Length == 4 ? qint64(quint32(Be32(Data))) : 0;
    case PgOid::Int8:
      return Length == 8 ? Be64(Data) : 0;
    case PgOid::Bool:
      return Length > 0 && Data[0] ? 1 : 0;
    case PgOid::Float4:
    case PgOid::Float8:
      // Floats are rounded half away from zero: 2.5 gives 3.
      return qint64(std::llround(AsFloat(session)));
    default:
      break;
    }
  }
  // On the text path an integer text is taken as is, a bool text gives 1 or 0, and anything else
  // is read as a double and rounded, so 12.7 gives 13 and unreadable text gives 0.
  const QString s = AsString(session).trimmed();
  bool ok = false;
  const qint64 v = s.toLongLong(&ok);
  if (ok)
    return v;
  if (Oid == PgOid::Bool)
    return AsBoolean(session) ? 1 : 0;
  return qint64(std::llround(s.toDouble()));
}

double TPgValue::AsFloat(const TPgSession& session) const {
  if (Null)
    return 0;
  if (Format == 1 && Oid == PgOid::Float4 && Length == 4)
    return qFromBigEndian<float>(Data);
  if (Format == 1 && Oid == PgOid::Float8 && Length == 8)
    return qFromBigEndian<double>(Data);
  if (Format == 1 &&
      (Oid == PgOid::Int2 || Oid == PgOid::Int4 || Oid == PgOid::Int8 || Oid == PgOid::Oid))
    return double(AsLargeInt(session));
  // Unreadable text gives 0.
  return AsString(session).trimmed().toDouble();
}

bool TPgValue::AsBoolean(const TPgSession& session) const {
  if (Null)
    return false;
  if (Format == 1 && Oid == PgOid::Bool)
    return Length > 0 && Data[0];
  // Text values are decoded directly rather than through AsString, since AsString reads a text
  // bool through AsBoolean and the two would call each other without end.
  const QString s =
      (Format == 0 ? session.DecodeText(Data, Length) : AsString(session)).trimmed().toLower();
  // t, true, y, yes and on are true; otherwise a number is true when nonzero, and anything else,
  // such as f, no or off, is false.
  if (s == QLatin1String("t") || s == QLatin1String("true") || s == QLatin1String("y") ||
      s == QLatin1String("yes") || s == QLatin1String("on"))
    return true;
  bool ok = false;
  const double d = s.toDouble(&ok);
  return ok && d != 0;
}

QDate TPgValue::AsDate(const TPgSession& session) const {
  // Goes through AsDateTime, so a timestamptz gives its date in the session's zone.
  return AsDateTime(session).date();
}

QTime TPgValue::AsTime(const TPgSession& session) const {
  if (Null)
    return QTime();
  if (Format == 1 && Oid == PgOid::Time && Length == 8)
    return TimeFromUsec(Be64(Data));
  if (Oid == PgOid::Time || Oid == PgOid::TimeTz)
    return QTime::fromString(AsString(session).left(12), Qt::ISODateWithMs);
  return AsDateTime(session).time();
}

QDateTime TPgValue::AsDateTime(const TPgSession& session) const {
  if (Null)
    return QDateTime();
  if (Format == 1) {
    switch (Oid) {
    case PgOid::Date:
      return Length == 4 ? QDateTime(DateFromPgDays(Be32(Data)), QTime(0, 0)) : QDateTime();
    case PgOid::Timestamp: {
      if (Length != 8)
        return QDateTime();
      const qint64 usec = Be64(Data);
      // FloorDiv keeps the time of day positive for instants before the server's epoch.
      const qint64 days = FloorDiv(usec, UsecPerDay);
      return QDateTime(DateFromPgDays(days), TimeFromUsec(usec - days * UsecPerDay));
    }
    case PgOid::TimestampTz:
      return Length == 8 ? InSessionZone(Be64(Data), session) : QDateTime();
    case PgOid::Time:
      // A time alone is set on a fixed base day.
      return QDateTime(QDate(1899, 12, 30), AsTime(session));
    default:
      break;
    }
  }
  return ParseDateTimeText(AsString(session));
}

QVariant TPgValue::AsVariant(const TPgSession& session) const {
  if (Null)
    return QVariant();
  switch (Oid) {
  case PgOid::Bool:
    return AsBoolean(session);
  case PgOid::Int2:
  case PgOid::Int4:
    // int2 and int4 become int; int8 and oid stay 64-bit.
    return int(AsLargeInt(session));
  case PgOid::Int8:
  case PgOid::Oid:
    return AsLargeInt(session);
  case PgOid::Float4:
  case PgOid::Float8:
    return AsFloat(session);
  case PgOid::Date:
    return AsDate(session);
  case PgOid::Time:
    return AsTime(session);
  case PgOid::Timestamp:
  case PgOid::TimestampTz:
    return AsDateTime(session);
  case PgOid::Bytea:
    return AsBytes(session);
  // Numeric, UUID, JSON and every type not listed come as strings.
  default:
    return AsString(session);
  }
}

// The view points into this object's Data and is usable only while this object lives unchanged.
TPgValue TPgOwnedValue::View() const {
  TPgValue v;
  v.Oid = Oid;
  v.Format = Format;
  v.Null = Null;
  if (!Null) {
    v.Data = Data.constData();
    v.Length = Data.size();
  }
  return v;
}

TPgOwnedValue TPgOwnedValue::Copy(const TPgValue& value) {
  TPgOwnedValue o;
  o.Oid = value.Oid;
  o.Format = value.Format;
  o.Null = value.Null;
  // The bytes are copied, so the owned value outlives the result it was taken from.
  if (!value.Null)
    o.Data = QByteArray(value.Data, value.Length);
  return o;
}
