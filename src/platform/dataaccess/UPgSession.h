#pragma once

#include <QByteArray>
#include <QString>

// What reading a value as text needs to know of the connection it came from:
// the client encoding (text bytes arrive in it) and the session time zone
// (timestamps with time zone are shown in it, as psql shows them).
class TPgSession {
public:
  QString ClientEncoding = QStringLiteral("UTF8");
  QString TimeZone = QStringLiteral("UTC");

  QString DecodeText(const char* data, qint64 length) const;
  QByteArray EncodeText(const QString& text) const;
  bool IsUtf8() const;
};
