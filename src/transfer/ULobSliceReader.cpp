/*
 * Start only records the connection, snapshot and row filter. The second connection and the
 * prepared slice statement are made lazily by the first Write. WriteSlices reads the row named by
 * tableoid and ctid slice by slice into the descriptor. Any exception ends the second connection
 * and is returned as text, so the next value opens it again.
 */
#include "ULobSliceReader.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UExportFiles.h"
#include "UPgConnection.h"
#include "UPgParam.h"
#include "UPgSnapshot.h"
#include "UPgValueSlices.h"

TLobSliceReader::TLobSliceReader() = default;

TLobSliceReader::~TLobSliceReader() {
  End();
}

void TLobSliceReader::Start(const TPgConnection* conn, const QString& snapshotId,
                            const QString& table, const QString& column) {
  End();
  FConn = conn;
  FSnapshotId = snapshotId;
  FColumn = column;
  // The $1 and $2 here are bound in WriteSlices in that order: tableoid first, then ctid.
  FFrom = table + QStringLiteral(" where tableoid = $1 and ctid = $2");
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
  // The statement name lives only as long as this connection; End clears it, so a reopened
  // connection prepares it again.
  FSliceStatement = FSibling->Prepare(
      FSibling->Session().EncodeText(TPgValueSlices::SliceSql(FColumn, FFrom, 2)), &types);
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
  TPgValueSlices slices(*FSibling, FColumn, FFrom, [&](TPgBindings& b) {
    b.AddText(tableOid.toLatin1());
    b.AddText(ctid.toLatin1());
  });
  slices.SliceSize = SliceSize;
  slices.SliceTime = SliceTime;
  slices.SliceStatement = FSliceStatement;
  return slices.Read(length, [&](const char* data, qint64 n) {
    // A failed write ends the read with its error text; after a successful slice, a false
    // KeepGoing ends it with StoppedText.
    const QString error = TExportFiles::WriteAll(fd, data, n);
    if (error.isEmpty() && OnSlice)
      OnSlice();
    if (error.isEmpty() && KeepGoing && !KeepGoing())
      return StoppedText();
    return error;
  });
}
