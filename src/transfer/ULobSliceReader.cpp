#include "ULobSliceReader.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UExportFiles.h"
#include "UPgConnection.h"
#include "UPgParam.h"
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
  FFrom = table + QStringLiteral(" where tableoid = $1 and ctid = $2");
}

void TLobSliceReader::End() noexcept {
  if (!FSibling)
    return;
  try {
    // Closing ends the transaction too; the rollback says so plainly.
    if (FSibling->IsOpen() && !FSibling->IsBroken() &&
        PQtransactionStatus(FSibling->Handle()) != PQTRANS_IDLE)
      FSibling->ExecSimple("rollback");
  } catch (...) {
  }
  FSibling.reset();
}

void TLobSliceReader::Open() {
  if (!FConn)
    throw Exception(QStringLiteral("There is no database connection."));
  FSibling = FConn->OpenSibling();
  QString id = FSnapshotId;
  id.replace(u'\'', QStringLiteral("''"));
  FSibling->ExecSimple("begin isolation level repeatable read read only");
  FSibling->ExecSimple("set transaction snapshot '" + id.toUtf8() + '\'');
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
  return slices.Read(length, [&](const char* data, qint64 n) {
    const QString error = TExportFiles::WriteAll(fd, data, n);
    if (error.isEmpty() && OnSlice)
      OnSlice();
    return error;
  });
}
