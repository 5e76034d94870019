#pragma once

#include <QByteArray>
#include <map>
#include <set>
#include <utility>
#include <vector>

class QIODevice;
class TPgConnection;

// The large-object columns of a result: their cells hold an oid, and show
// and edit the bytes of the object it names. Sizes and bytes are read on
// the given connection only when asked for, each inside a transaction that
// is ended again at once, so the shared connection never idles in one.
// An oid that names no object reads as an empty value.
class TPgLargeObjectCells {
public:
  // The largest object read whole into memory (Bytes, ReadBytes), as a
  // bytea value can be; larger ones are read in ranges only.
  static constexpr qint64 MaxWholeBytes = qint64(1) << 30;

  void Clear();
  void Mark(int column) { FColumns.insert(column); }
  bool Has(int column) const { return FColumns.count(column) != 0; }

  // The object's length (kept per cell).
  qint64 Size(TPgConnection& conn, qint64 row, int column, quint32 oid);
  struct TCell {
    qint64 Row;
    int Column;
    quint32 Oid;
  };
  // The lengths of many cells' objects in one statement (kept per cell), so
  // a grid pays one round trip for what it shows, not several per cell.
  // Cells of objects this user may not read are left to Size, which fails
  // for them alone.
  void LoadSizes(TPgConnection& conn, const std::vector<TCell>& cells);
  bool HasSize(qint64 row, int column) const { return FSizes.count({row, column}) != 0; }
  // The object's bytes; kept for one cell at a time.
  const QByteArray& Bytes(TPgConnection& conn, qint64 row, int column, quint32 oid);
  // Whether Bytes of the cell would come from memory; KeepBytes puts bytes
  // read apart (ReadBytes) there.
  bool HasBytes(qint64 row, int column) const { return FBytesCell == std::make_pair(row, column); }
  void KeepBytes(qint64 row, int column, QByteArray bytes);
  // Up to length bytes from offset, without reading the rest of the object.
  // A range inside the one read last comes from memory: choosing a tab,
  // then showing the first lines, asks for the object's head several times,
  // and each read costs round trips.
  QByteArray Range(TPgConnection& conn, quint32 oid, qint64 offset, qint64 length);
  // The whole object, piece by piece, into the stream.
  void CopyTo(TPgConnection& conn, quint32 oid, QIODevice* stream);
  // The row's cells changed (written back).
  void Forget(qint64 row);
  // Bytes read from objects so far, whole values, ranges and copies alike.
  qint64 BytesRead() const { return FBytesRead; }

  static qint64 ReadSize(TPgConnection& conn, quint32 oid);
  static QByteArray ReadBytes(TPgConnection& conn, quint32 oid);
  static QByteArray ReadRange(TPgConnection& conn, quint32 oid, qint64 offset, qint64 length);
  // Returns the bytes written.
  static qint64 WriteTo(TPgConnection& conn, quint32 oid, QIODevice* stream);
  // A new object holding data, written in pieces; needs a transaction.
  static quint32 WriteNew(TPgConnection& conn, const QByteArray& data);

private:
  // length bytes from offset; whole refuses objects too large to hold.
  static QByteArray Read(TPgConnection& conn, quint32 oid, qint64 offset, qint64 length,
                         bool whole);

  std::set<int> FColumns;
  std::map<std::pair<qint64, int>, qint64> FSizes;
  std::pair<qint64, int> FBytesCell{-1, -1};
  QByteArray FBytes;
  // The range read last: from FRangeAt, to the object's end when FRangeToEnd.
  quint32 FRangeOid = 0;
  qint64 FRangeAt = 0;
  QByteArray FRange;
  bool FRangeToEnd = false;
  qint64 FBytesRead = 0;
};

// Runs work inside a transaction: begins one when the connection is idle
// and ends it (commit, or rollback when Commit was not reached). Inside a
// transaction the user began, it joins that one and ends nothing.
class TPgTransactionScope {
public:
  explicit TPgTransactionScope(TPgConnection& conn);
  ~TPgTransactionScope();
  TPgTransactionScope(const TPgTransactionScope&) = delete;
  TPgTransactionScope& operator=(const TPgTransactionScope&) = delete;
  void Commit();

private:
  TPgConnection& FConn;
  bool FOwn = false;
};
