#pragma once

#include <QByteArray>

class TPgConnection;
class TRegularFile;

// Writes a file into a new large object, piece by piece, so a file of any
// size passes through the memory of one piece. Runs inside the caller's
// transaction: when the row that is to reference the object fails, the
// rollback takes the object too, and no object is left behind.
class TLargeObjectLoader {
public:
  TLargeObjectLoader();

  qint64 PieceSize;

  // The new object's oid; throws, and the caller rolls back.
  quint32 Load(TPgConnection& conn, TRegularFile& file);

private:
  QByteArray FPiece;
};
