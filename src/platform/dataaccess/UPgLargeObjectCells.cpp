/*
 * Reads the large objects that result cells name by oid and caches what the grid asks for. It
 * keeps sizes per (row, column), the whole bytes of one cell, and the range read last. The static
 * readers each run inside a TPgTransactionScope. They first check the oid in
 * pg_largeobject_metadata so a missing object reads as empty, then open it read-only through
 * TPgLargeObject, and commit before returning. LoadSizes measures many objects in one statement,
 * and Size fills the gaps one at a time. Every read adds to FBytesRead.
 */
#include "UPgLargeObjectCells.h"

#include <QIODevice>
#include <QStringList>
#include <QVariant>
#include <libpq-fe.h>
#include <limits>

#include "UException.h"
#include "UFileUtils.h"
#include "UPgBackgroundRun.h"
#include "UPgBatch.h"
#include "UPgConnection.h"
#include "UPgLargeObject.h"
#include "UPgParam.h"

namespace {

// Checked before opening, so an oid that names no object yields an empty value and not a failed
// lo_open.
bool Exists(TPgConnection& conn, quint32 oid) {
  // The value comes as text: "f" would convert to true.
  return conn.SelectValue(QStringLiteral("select exists(select 1 from pg_largeobject_metadata "
                                         "where oid = $1::oid)"),
                          {QString::number(oid)})
             .toString() == QLatin1String("t");
}

// Reads up to length bytes from the current place in pieces; the count read.
qint64 ReadFully(TPgLargeObject& lo, char* data, qint64 length) {
  qint64 done = 0;
  while (done < length) {
    // Pieces of at most DefaultPieceSize, so progress is reported between round trips. A 0 read
    // means the object ended before length.
    const qint64 n = lo.Read(data + done, qMin(length - done, TPgLargeObject::DefaultPieceSize));
    if (n == 0)
      break;
    done += n;
    TPgBackgroundRun::AddProgress(n);
  }
  return done;
}

} // namespace

TPgTransactionScope::TPgTransactionScope(TPgConnection& conn) : FConn(conn) {
  conn.CheckReady();
  // A transaction is begun only when the connection is idle. In a user's transaction, even a
  // failed one, the scope joins it and ends nothing.
  FOwn = PQtransactionStatus(conn.Handle()) == PQTRANS_IDLE;
  if (FOwn)
    conn.ExecSimple("begin");
}

TPgTransactionScope::~TPgTransactionScope() {
  // The rollback happens only when the scope began the transaction, Commit was not reached, and
  // the connection can still take a statement.
  if (FOwn && FConn.IsOpen() && !FConn.IsBroken() &&
      PQtransactionStatus(FConn.Handle()) != PQTRANS_IDLE) {
    try {
      FConn.ExecSimple("rollback");
    } catch (...) {
      // The connection is gone; the server ends the transaction itself.
    }
  }
}

void TPgTransactionScope::Commit() {
  if (!FOwn)
    return;
  // Cleared before the commit runs, so if the commit throws, the destructor does not send a
  // rollback after it.
  FOwn = false;
  FConn.ExecSimple("commit");
}

void TPgLargeObjectCells::Clear() {
  FColumns.clear();
  FSizes.clear();
  FBytesCell = {-1, -1};
  FBytes = QByteArray();
  // An oid of 0 never matches in Range, so this alone turns the range cache off. FRangeAt and
  // FRangeToEnd are then ignored.
  FRangeOid = 0;
  FRange = QByteArray();
}

qint64 TPgLargeObjectCells::Size(TPgConnection& conn, qint64 row, int column, quint32 oid) {
  // Sizes are cached by cell, not by oid: two cells naming one object are measured separately.
  const auto cell = std::make_pair(row, column);
  auto it = FSizes.find(cell);
  if (it == FSizes.end())
    it = FSizes.emplace(cell, ReadSize(conn, oid)).first;
  return it->second;
}

void TPgLargeObjectCells::LoadSizes(TPgConnection& conn, const std::vector<TCell>& cells) {
  std::set<quint32> oids;
  // Cells already measured are skipped, and the set removes duplicate oids, so each object is
  // opened once.
  for (const TCell& c : cells)
    if (!HasSize(c.Row, c.Column))
      oids.insert(c.Oid);
  if (oids.empty())
    return;
  // The oids become an array literal passed as one text parameter: oids 5 and 17 give "{5,17}".
  QByteArray list = "{";
  for (const quint32 oid : oids)
    list += (list.size() > 1 ? "," : "") + QByteArray::number(oid);
  list += '}';
  // Each object is opened, measured and closed again in the statement; the
  // lateral steps keep that order.
  static const QByteArray sql =
      "select c.o, m.oid is null, z.size from pg_catalog.unnest($1::oid[]) c(o) left join "
      "pg_catalog.pg_largeobject_metadata m on m.oid = c.o left join lateral (select s.size from "
      "(select pg_catalog.lo_open(m.oid, 262144) fd where " +
      TPgLargeObject::ReadableCondition(QStringLiteral("m")).toLatin1() +
      " offset 0) f cross join lateral (select pg_catalog.lo_lseek64(f.fd, 0, 2) size offset 0) "
      "s cross join lateral (select pg_catalog.lo_close(f.fd) where s.size >= 0 offset 0) x) z "
      "on true";
  TPgBindings b;
  b.AddText(list);
  // Inside the user's transaction a failure must not abort it: the
  // statement goes under a savepoint, in the same round trip. A failure
  // leaves the cells to Size, one by one.
  const bool inTransaction = PQtransactionStatus(conn.Handle()) == PQTRANS_INTRANS;
  TPgResultPtr r;
  try {
    TPgBatch batch(conn);
    if (inTransaction)
      batch.Add("savepoint sv_sizes");
    // Results come back in text form (format 0), so the oid and size are parsed from strings below
    // and the boolean reads as 't' or 'f'.
    const int read = batch.Add(sql, &b, 0);
    if (inTransaction)
      batch.Add("release savepoint sv_sizes");
    batch.EndGroup();
    batch.Run();
    // On failure no size is kept. When the statement ran in the user's transaction, the savepoint
    // is undone so that transaction can go on.
    if (batch.Failed(read)) {
      if (inTransaction)
        conn.ExecSimple("rollback to savepoint sv_sizes; release savepoint sv_sizes");
      return;
    }
    r = batch.Result(read);
  } catch (const Exception&) {
    return;
  }
  std::map<quint32, qint64> sizes;
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    const auto oid = quint32(QByteArray(PQgetvalue(r.get(), i, 0)).toULongLong());
    // An oid that names no object reads as empty.
    if (PQgetvalue(r.get(), i, 1)[0] == 't')
      sizes[oid] = 0;
    else if (!PQgetisnull(r.get(), i, 2))
      sizes[oid] = QByteArray(PQgetvalue(r.get(), i, 2)).toLongLong();
  }
  for (const TCell& c : cells) {
    const auto it = sizes.find(c.Oid);
    if (it != sizes.end())
      FSizes.emplace(std::make_pair(c.Row, c.Column), it->second);
  }
}

const QByteArray& TPgLargeObjectCells::Bytes(TPgConnection& conn, qint64 row, int column,
                                             quint32 oid) {
  const auto cell = std::make_pair(row, column);
  if (FBytesCell != cell) {
    // The old buffer is released first so two large values are never held at once. The cell is
    // marked empty so a ReadBytes that throws leaves no cell claiming these bytes.
    FBytes = QByteArray();
    FBytesCell = {-1, -1};
    FBytes = ReadBytes(conn, oid);
    FBytesCell = cell;
    FBytesRead += FBytes.size();
  }
  return FBytes;
}

void TPgLargeObjectCells::KeepBytes(qint64 row, int column, QByteArray bytes) {
  FBytesRead += bytes.size();
  FBytes = std::move(bytes);
  FBytesCell = {row, column};
}

QByteArray TPgLargeObjectCells::Range(TPgConnection& conn, quint32 oid, qint64 offset,
                                      qint64 length) {
  if (offset < 0 || length <= 0)
    return QByteArray();
  const qint64 end = FRangeAt + FRange.size();
  // A hit needs the same nonzero oid and the request inside the cached range. If the last read
  // ended at the object's end, any start up to that end also counts. Example: cached from 0 with
  // 4096 bytes; offset 100, length 200 ends at 300, which is within 4096, so mid(100, 200)
  // answers. Example: 1000 bytes came back for 4096 asked; offset 500, length 5000 is a hit and
  // returns the 500 bytes left.
  if (FRangeOid == oid && oid != 0 && offset >= FRangeAt &&
      (offset + length <= end || (FRangeToEnd && offset <= end)))
    return FRange.mid(offset - FRangeAt, length);
  QByteArray data = ReadRange(conn, oid, offset, length);
  FBytesRead += data.size();
  FRangeOid = oid;
  FRangeAt = offset;
  FRange = data;
  // A short read means the object ended inside the request.
  FRangeToEnd = data.size() < length;
  return data;
}

void TPgLargeObjectCells::CopyTo(TPgConnection& conn, quint32 oid, QIODevice* stream) {
  FBytesRead += WriteTo(conn, oid, stream);
}

void TPgLargeObjectCells::Forget(qint64 row) {
  for (auto it = FSizes.begin(); it != FSizes.end();)
    it = it->first.first == row ? FSizes.erase(it) : std::next(it);
  if (FBytesCell.first == row) {
    FBytesCell = {-1, -1};
    FBytes = QByteArray();
  }
  // The range cache is kept by oid, not row, so it is dropped for any row.
  FRangeOid = 0;
  FRange = QByteArray();
}

qint64 TPgLargeObjectCells::ReadSize(TPgConnection& conn, quint32 oid) {
  TPgTransactionScope scope(conn);
  if (!Exists(conn, oid))
    return 0;
  TPgLargeObject lo(conn);
  lo.Open(oid, false);
  // The position after seeking to the end is the length. With no commit reached, a thrown error
  // rolls back a transaction the scope began.
  const qint64 size = lo.Seek(0, SEEK_END);
  lo.Close();
  scope.Commit();
  return size;
}

QByteArray TPgLargeObjectCells::ReadBytes(TPgConnection& conn, quint32 oid) {
  return Read(conn, oid, 0, std::numeric_limits<qint64>::max(), true);
}

QByteArray TPgLargeObjectCells::ReadRange(TPgConnection& conn, quint32 oid, qint64 offset,
                                          qint64 length) {
  if (offset < 0 || length <= 0)
    return QByteArray();
  return Read(conn, oid, offset, length, false);
}

QByteArray TPgLargeObjectCells::Read(TPgConnection& conn, quint32 oid, qint64 offset, qint64 length,
                                     bool whole) {
  TPgTransactionScope scope(conn);
  if (!Exists(conn, oid))
    return QByteArray();
  TPgLargeObject lo(conn);
  lo.Open(oid, false);
  const qint64 size = lo.Seek(0, SEEK_END);
  // Held whole in memory, as a bytea value would be: beyond that size a
  // viewer could not take it anyway.
  if (whole && size > MaxWholeBytes)
    throw Exception(
        QStringLiteral("The large object %1 holds %2 bytes; it is too large to open here.")
            .arg(oid)
            .arg(size));
  // The request is clamped to what lies past offset. With size 10: offset 4 and length 100 give 6,
  // and offset 12 gives 0.
  const qint64 wanted = qMax<qint64>(0, qMin(length, size - offset));
  QByteArray data(wanted, Qt::Uninitialized);
  if (wanted > 0) {
    lo.Seek(offset, SEEK_SET);
    // The uninitialized buffer is cut to the bytes actually read, in case the object shrank since
    // it was measured.
    data.truncate(ReadFully(lo, data.data(), wanted));
  }
  lo.Close();
  scope.Commit();
  return data;
}

qint64 TPgLargeObjectCells::WriteTo(TPgConnection& conn, quint32 oid, QIODevice* stream) {
  // One transaction, so the file gets one state of the object.
  TPgTransactionScope scope(conn);
  if (!Exists(conn, oid))
    return 0;
  TPgLargeObject lo(conn);
  lo.Open(oid, false);
  QByteArray piece(TPgLargeObject::DefaultPieceSize, Qt::Uninitialized);
  qint64 total = 0;
  for (;;) {
    // Only one piece is held at a time, so memory stays constant whatever the object's size.
    const qint64 n = lo.Read(piece.data(), piece.size());
    if (n == 0)
      break;
    WriteAllBytes(stream, piece.constData(), n);
    total += n;
  }
  lo.Close();
  scope.Commit();
  return total;
}

quint32 TPgLargeObjectCells::WriteNew(TPgConnection& conn, const QByteArray& data) {
  // No scope is opened here; Create and Open throw unless the caller is already in a transaction.
  const quint32 oid = TPgLargeObject::Create(conn);
  TPgLargeObject lo(conn);
  lo.Open(oid, true);
  // 1 MiB pieces: 2.5 MiB of data goes in writes of 1, 1 and 0.5 MiB. Empty data leaves a new
  // empty object.
  for (qint64 at = 0; at < data.size(); at += TPgLargeObject::DefaultPieceSize)
    lo.Write(data.constData() + at, qMin(data.size() - at, TPgLargeObject::DefaultPieceSize));
  lo.Close();
  return oid;
}
