/*
 * Creates a large object, opens it for writing and copies the file into it piece by piece through
 * one reusable buffer, asking KeepGoing after each piece and checking at the end that the whole
 * file was read.
 */
#include "ULargeObjectLoader.h"

#include "UException.h"
#include "ULobSliceReader.h"
#include "UPgLargeObject.h"
#include "URegularFile.h"

TLargeObjectLoader::TLargeObjectLoader() : PieceSize(TPgLargeObject::DefaultPieceSize) {}

quint32 TLargeObjectLoader::Load(TPgConnection& conn, TRegularFile& file) {
  const quint32 oid = TPgLargeObject::Create(conn);
  TPgLargeObject lo(conn);
  lo.Open(oid, true);
  // A small file needs no piece of the full size.
  const qint64 piece = qMin(PieceSize, qMax<qint64>(file.Size(), 1));
  if (FPiece.size() < piece)
    FPiece = QByteArray(piece, Qt::Uninitialized);
  qint64 done = 0;
  for (;;) {
    const qint64 n = file.Read(FPiece.data(), piece);
    if (n == 0)
      break;
    lo.Write(FPiece.constData(), n);
    done += n;
    if (KeepGoing && !KeepGoing())
      throw Exception(TLobSliceReader::StoppedText());
  }
  file.CheckWholeRead(done);
  lo.Close();
  return oid;
}
