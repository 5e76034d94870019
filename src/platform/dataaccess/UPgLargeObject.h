#pragma once

#include <QString>
#include <QtGlobal>

class TPgConnection;

// One large object of the server (pg_largeobject), read and written in
// pieces through libpq's large-object calls, so an object of any size
// passes through the memory of one piece. Descriptors live only as long
// as the transaction they were opened in: every call needs the connection
// inside a transaction, and nothing else may be reading from it.
class TPgLargeObject {
public:
  static constexpr qint64 DefaultPieceSize = qint64(1) << 20;

  explicit TPgLargeObject(TPgConnection& conn);
  // Closes the object quietly when it is still open.
  ~TPgLargeObject();
  TPgLargeObject(const TPgLargeObject&) = delete;
  TPgLargeObject& operator=(const TPgLargeObject&) = delete;

  // A new empty object; with a wanted oid, that one (which must be free).
  // Returns its oid.
  static quint32 Create(TPgConnection& conn, quint32 wanted = 0);
  // A condition on a row of pg_largeobject_metadata (by its alias): this
  // user may read the object, by the server's own rule. Statements that
  // read many objects at once leave the others to fail alone.
  static QString ReadableCondition(const QString& metadata);
  static void Unlink(TPgConnection& conn, quint32 oid);

  void Open(quint32 oid, bool forWrite);
  void Close();
  bool IsOpen() const { return FFd >= 0; }
  quint32 Oid() const { return FOid; }

  // Up to length bytes from the current place; 0 at the end.
  qint64 Read(char* data, qint64 length);
  // All of the bytes at the current place.
  void Write(const char* data, qint64 length);
  // whence as for lseek (SEEK_SET, SEEK_CUR, SEEK_END); the new place.
  qint64 Seek(qint64 offset, int whence);
  qint64 Tell();
  // The object's length; the place is kept.
  qint64 Size();
  void Truncate(qint64 length);

private:
  void CheckTransaction() const;
  void CheckOpen() const;
  [[noreturn]] void Fail() const;

  TPgConnection& FConn;
  int FFd = -1;
  quint32 FOid = 0;
};
