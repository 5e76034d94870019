#pragma once

#include <QByteArray>
#include <functional>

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
  // Asked after each piece; false gives the file up (a stop of the run):
  // Load throws, and the caller's rollback takes the object.
  std::function<bool()> KeepGoing;

  // The new object's oid; throws, and the caller rolls back.
  quint32 Load(TPgConnection& conn, TRegularFile& file);

private:
  QByteArray FPiece;
};
