#include "ULobSliceReader.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UExportFiles.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgSnapshot.h"

TLobSliceReader::TLobSliceReader() = default;

TLobSliceReader::~TLobSliceReader() {
  End();
}

void TLobSliceReader::Start(const TPgConnection* conn, const QString& snapshotId,
                            const QString& table, const QString& column) {
  End();
  FConn = conn;
  FSnapshotId = snapshotId;
  FSql = QStringLiteral("select substring(%1 from $3 for $4) from %2 where tableoid = $1 and "
                        "ctid = $2")
             .arg(column, table);
  FCompressedSql = QStringLiteral("select pg_column_compression(%1) is not null from %2 where "
                                  "tableoid = $1 and ctid = $2")
                       .arg(column, table);
}

void TLobSliceReader::End() noexcept {
  TPgSnapshot::CloseReader(FSibling);
  FSliceStatement.clear();
}

void TLobSliceReader::Open() {
  if (!FConn)
    throw Exception(QStringLiteral("There is no database connection."));
  FSibling = TPgSnapshot::OpenReader(*FConn, FSnapshotId);
  // A large value takes several slices and a run may have many: the slice
  // statement is planned once per connection.
  TPgBindings types;
  for (int i = 0; i < 4; ++i)
    types.AddNull();
  FSliceStatement = FSibling->Prepare(FSibling->Session().EncodeText(FSql), &types);
}

QString TLobSliceReader::Write(const QString& tableOid, const QString& ctid, qint64 length,
                               int fd) {
  try {
    if (!FSibling)
      Open();
    return WriteSlices(tableOid, ctid, length, fd);
  } catch (const std::exception& e) {
    // A failed statement leaves the transaction aborted, a broken
    // connection leaves nothing: start afresh with the next value.
    End();
    return ExceptionMessage(e);
  }
}

QString TLobSliceReader::WriteSlices(const QString& tableOid, const QString& ctid, qint64 length,
                                     int fd) {
  // Names travel in the connection's client encoding.
  const auto encode = [&](const QString& text) { return FSibling->Session().EncodeText(text); };
  const auto rowBindings = [&] {
    TPgBindings b;
    b.AddText(tableOid.toLatin1());
    b.AddText(ctid.toLatin1());
    return b;
  };
  // The server decompresses a compressed value from its start for every
  // slice, so the work grows with the square of the number of slices:
  // sixteen slices keep it near eight times the value's size (and memory
  // near a tenth of it). Servers before 14 cannot tell: take that course.
  qint64 slice = SliceSize;
  bool compressed = true;
  if (FSibling->ServerVersionNumber() >= 140000) {
    TPgBindings b = rowBindings();
    const TPgResultPtr r = FSibling->Exec(encode(FCompressedSql), &b, 0);
    compressed = PQntuples(r.get()) == 1 && PQgetvalue(r.get(), 0, 0)[0] == 't';
  }
  if (compressed)
    slice = std::max(slice, (length + 15) / 16);
  qint64 done = 0;
  while (done < length) {
    const qint64 want = std::min(slice, length - done);
    TPgBindings b = rowBindings();
    b.AddText(QByteArray::number(done + 1));
    b.AddText(QByteArray::number(want));
    const TPgResultPtr r = FSibling->ExecPrepared(FSliceStatement, &b, 1);
    if (PQntuples(r.get()) != 1 || PQgetisnull(r.get(), 0, 0))
      return QStringLiteral("The row was not found again to read its value.");
    const qint64 got = PQgetlength(r.get(), 0, 0);
    if (got == 0)
      break;
    const QString error = TExportFiles::WriteAll(fd, PQgetvalue(r.get(), 0, 0), got);
    if (!error.isEmpty())
      return error;
    done += got;
    if (OnSlice)
      OnSlice();
  }
  if (done != length)
    return QStringLiteral("The value was %1 bytes long, but %2 bytes were read.")
        .arg(length)
        .arg(done);
  return QString();
}
