/*
 * Exports large objects through a second connection opened lazily on the run's snapshot. Start
 * records the connection and snapshot id, Reader opens the reader connection on first use, and
 * Write streams an object to a file descriptor while keeping up to Window lo_get requests in
 * flight in pipeline mode. A failure or a server-side abort ends the reader connection, so the
 * next object opens a fresh one.
 */
#include "ULargeObjectReader.h"

#include <libpq-fe.h>

#include "UException.h"
#include "UExportFiles.h"
#include "ULobSliceReader.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgLargeObject.h"
#include "UPgSnapshot.h"

TLargeObjectReader::TLargeObjectReader() : PieceSize(TPgLargeObject::DefaultPieceSize) {}

TLargeObjectReader::~TLargeObjectReader() {
  End();
}

void TLargeObjectReader::Start(const TPgConnection* conn, const QString& snapshotId) {
  // An earlier reader is ended first, so a new snapshot never reuses the connection of the old
  // one.
  End();
  FConn = conn;
  FSnapshotId = snapshotId;
}

void TLargeObjectReader::End() noexcept {
  TPgSnapshot::CloseReader(FReader);
}

TPgConnection& TLargeObjectReader::Reader() {
  if (!FReader) {
    if (!FConn)
      throw Exception(QStringLiteral("There is no database connection."));
    FReader = TPgSnapshot::OpenReader(*FConn, FSnapshotId);
  }
  return *FReader;
}

QString TLargeObjectReader::Write(quint32 oid, int fd, qint64 offset) {
  try {
    bool aborted = false;
    const QString error = WritePieces(oid, fd, offset, aborted);
    // A piece that failed in the server ended the transaction holding the snapshot, so the
    // connection is dropped rather than reused.
    if (aborted)
      End();
    return error;
  } catch (const std::exception& e) {
    // A failed call leaves the transaction aborted or the connection gone.
    End();
    return ExceptionMessage(e);
  }
}

QString TLargeObjectReader::WritePieces(quint32 oid, int fd, qint64 offset, bool& aborted) {
  TPgConnection& reader = Reader();
  pg_conn* conn = reader.Handle();
  reader.CheckReady();
  if (PQenterPipelineMode(conn) != 1)
    throw EPgError::FromConnection(conn);
  // Leaves pipeline mode on every exit from this method, thrown or returned.
  struct TLeave {
    pg_conn* Conn;
    ~TLeave() { PQexitPipelineMode(Conn); }
  } leave{conn};
  const QByteArray object = QByteArray::number(oid);
  const QByteArray length = QByteArray::number(PieceSize);
  // A piece that fails leaves the transaction aborted.
  aborted = false;
  qint64 next = offset;
  int inFlight = 0;
  bool end = false;
  QString error;
  const auto ask = [&] {
    const QByteArray at = QByteArray::number(next);
    const char* values[] = {object.constData(), at.constData(), length.constData()};
    if (PQsendQueryParams(conn, "select pg_catalog.lo_get($1::oid, $2::bigint, $3::int)", 3,
                          nullptr, values, nullptr, nullptr, 1) != 1 ||
        PQpipelineSync(conn) != 1)
      throw EPgError::FromConnection(conn);
    next += PieceSize;
    ++inFlight;
  };
  // Window requests go out before any answer is read: with PieceSize P and offset 0 they cover 0,
  // P, 2P and 3P.
  while (inFlight < Window)
    ask();
  // The object's end is where a piece comes short; the pieces asked for
  // beyond it come empty.
  while (inFlight > 0) {
    TPgResultPtr piece(PQgetResult(conn));
    if (!piece)
      throw EPgError::FromConnection(conn);
    // Each request has its own sync, so a piece arrives as its result, a null separator, then the
    // PIPELINE_SYNC result; all three are read even after an error so the stream stays in step.
    const TPgResultPtr separator(PQgetResult(conn));
    const TPgResultPtr sync(PQgetResult(conn));
    if (!sync || PQresultStatus(sync.get()) != PGRES_PIPELINE_SYNC)
      throw EPgError::FromConnection(conn);
    --inFlight;
    // Once a piece fails, later ones come back failed too; only the first message is kept, and the
    // loop goes on draining what is in flight.
    if (PQresultStatus(piece.get()) != PGRES_TUPLES_OK) {
      aborted = true;
      if (error.isEmpty())
        error = EPgError::FromResult(piece.get(), conn).Message();
      end = true;
      continue;
    }
    // Pieces after the object's end or an error are read and dropped.
    if (end)
      continue;
    const qint64 n = PQgetlength(piece.get(), 0, 0);
    error = TExportFiles::WriteAll(fd, PQgetvalue(piece.get(), 0, 0), n);
    // KeepGoing is asked only after a full piece, since a short piece is the last one anyway.
    if (error.isEmpty() && n == PieceSize && KeepGoing && !KeepGoing())
      error = TLobSliceReader::StoppedText();
    end = !error.isEmpty() || n < PieceSize;
    // Each full piece written asks for one more. Example: an object of 2.5P; pieces at 0 and P
    // each ask another (4P, 5P), the piece at 2P is short and sets end, and the remaining three
    // are drained empty.
    if (!end)
      ask();
  }
  return error;
}

qint64 TLargeObjectReader::Size(quint32 oid) {
  try {
    TPgLargeObject lo(Reader());
    lo.Open(oid, false);
    // Seeking to the end returns the object's length.
    const qint64 size = lo.Seek(0, SEEK_END);
    lo.Close();
    return size;
  } catch (...) {
    End();
    throw;
  }
}
