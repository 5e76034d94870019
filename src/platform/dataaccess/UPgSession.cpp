/*
 * Converts between QString and the bytes of the connection's client encoding, choosing UTF-8,
 * Latin-1 or a Qt converter from the PostgreSQL encoding name.
 */
#include "UPgSession.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// The converter name Qt knows for a PostgreSQL encoding name.
QByteArray CodecName(const QString& pgName) {
  const QString n = pgName.toUpper();
  // Example: WIN1251 becomes windows-1251. Names that Qt shares with PostgreSQL pass through
  // upper-cased.
  if (n.startsWith(QLatin1String("WIN")) && n.size() > 3 && n[3].isDigit())
    return "windows-" + n.mid(3).toLatin1();
  if (n == QLatin1String("KOI8R"))
    return "KOI8-R";
  if (n == QLatin1String("KOI8U"))
    return "KOI8-U";
  return n.toLatin1();
}

bool IsLatin1(const QString& pgName) {
  const QString n = pgName.toUpper();
  // SQL_ASCII declares no encoding, so each byte is taken as one character.
  return n == QLatin1String("LATIN1") || n == QLatin1String("SQL_ASCII");
}

} // namespace

bool TPgSession::IsUtf8() const {
  // An empty name counts as UTF-8.
  return ClientEncoding.isEmpty() ||
         ClientEncoding.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0 ||
         ClientEncoding.compare(QLatin1String("UNICODE"), Qt::CaseInsensitive) == 0;
}

QString TPgSession::DecodeText(const char* data, qint64 length) const {
  if (IsUtf8())
    return QString::fromUtf8(data, length);
  if (IsLatin1(ClientEncoding))
    return QString::fromLatin1(data, length);
  QStringDecoder decoder(CodecName(ClientEncoding).constData());
  // When Qt has no converter for the name, Latin-1 maps each byte to one character, so no byte is
  // dropped.
  if (!decoder.isValid())
    return QString::fromLatin1(data, length);
  return decoder.decode(QByteArrayView(data, length));
}

QByteArray TPgSession::EncodeText(const QString& text) const {
  if (IsUtf8())
    return text.toUtf8();
  if (IsLatin1(ClientEncoding))
    return text.toLatin1();
  QStringEncoder encoder(CodecName(ClientEncoding).constData());
  // Without a converter, characters beyond Latin-1 are not kept.
  if (!encoder.isValid())
    return text.toLatin1();
  return encoder.encode(text);
}
