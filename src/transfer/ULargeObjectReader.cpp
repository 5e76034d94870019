#include "ULargeObjectReader.h"

#include "UException.h"
#include "UExportFiles.h"
#include "ULobSliceReader.h"
#include "UPgConnection.h"
#include "UPgLargeObject.h"
#include "UPgSnapshot.h"

TLargeObjectReader::TLargeObjectReader() : PieceSize(TPgLargeObject::DefaultPieceSize) {}

TLargeObjectReader::~TLargeObjectReader() {
  End();
}

void TLargeObjectReader::Start(const TPgConnection* conn, const QString& snapshotId) {
  End();
  FConn = conn;
  FSnapshotId = snapshotId;
}

void TLargeObjectReader::End() noexcept {
  TPgSnapshot::CloseReader(FReader);
  // The piece is not kept beyond the run.
  FPiece = QByteArray();
}

TPgConnection& TLargeObjectReader::Reader() {
  if (!FReader) {
    if (!FConn)
      throw Exception(QStringLiteral("There is no database connection."));
    FReader = TPgSnapshot::OpenReader(*FConn, FSnapshotId);
  }
  return *FReader;
}

QString TLargeObjectReader::Write(quint32 oid, int fd) {
  try {
    return WritePieces(oid, fd);
  } catch (const std::exception& e) {
    // A failed call leaves the transaction aborted or the connection gone.
    End();
    return ExceptionMessage(e);
  }
}

QString TLargeObjectReader::WritePieces(quint32 oid, int fd) {
  TPgLargeObject lo(Reader());
  lo.Open(oid, false);
  if (FPiece.size() != PieceSize)
    FPiece = QByteArray(PieceSize, Qt::Uninitialized);
  for (;;) {
    const qint64 n = lo.Read(FPiece.data(), FPiece.size());
    if (n == 0)
      break;
    const QString error = TExportFiles::WriteAll(fd, FPiece.constData(), n);
    if (!error.isEmpty())
      return error;
    if (KeepGoing && !KeepGoing())
      return TLobSliceReader::StoppedText();
  }
  lo.Close();
  return QString();
}

qint64 TLargeObjectReader::Size(quint32 oid) {
  try {
    TPgLargeObject lo(Reader());
    lo.Open(oid, false);
    const qint64 size = lo.Seek(0, SEEK_END);
    lo.Close();
    return size;
  } catch (...) {
    End();
    throw;
  }
}
