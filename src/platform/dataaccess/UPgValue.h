#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

class TPgSession;
struct pg_result;

// One value as it travelled on the wire: type, format (0 text, 1 binary) and
// bytes. A view: the bytes belong to a result or an edit buffer and stay
// valid as long as that does. Every conversion the fields offer is here, so
// streamed, browsed and edited values read the same way.
class TPgValue {
public:
  quint32 Oid = 0;
  int Format = 0;
  const char* Data = nullptr;
  qint64 Length = 0;
  bool Null = true;

  static TPgValue FromResult(const pg_result* result, int row, int column);

  QString AsString(const TPgSession& session) const;
  // bytea and text values: their bytes (in the client encoding for text);
  // other values: their text form in the client encoding.
  QByteArray AsBytes(const TPgSession& session) const;
  // The bytes of a bytea or text value when they can be used in place; an
  // empty view with a null data pointer when a conversion is needed.
  QByteArrayView RawBytes() const;
  qint64 AsLargeInt(const TPgSession& session) const;
  double AsFloat(const TPgSession& session) const;
  bool AsBoolean(const TPgSession& session) const;
  QDate AsDate(const TPgSession& session) const;
  QTime AsTime(const TPgSession& session) const;
  QDateTime AsDateTime(const TPgSession& session) const;
  // Null, or the value in the nearest Qt type (numeric as text, so nothing
  // is lost).
  QVariant AsVariant(const TPgSession& session) const;
};

// A value that owns its bytes: edits, and rows read back after an update.
struct TPgOwnedValue {
  QByteArray Data;
  quint32 Oid = 0;
  int Format = 0;
  bool Null = true;

  TPgValue View() const;
  static TPgOwnedValue Copy(const TPgValue& value);
};
