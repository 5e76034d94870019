#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TPgConnection;

// Reads the large objects an export run names, piece by piece, on a second
// connection that sees the snapshot of the run (the run's own connection
// is busy streaming its rows). One object of any size passes through the
// memory of one piece.
class TLargeObjectReader {
public:
  TLargeObjectReader();
  ~TLargeObjectReader();
  TLargeObjectReader(const TLargeObjectReader&) = delete;
  TLargeObjectReader& operator=(const TLargeObjectReader&) = delete;

  qint64 PieceSize;
  // Asked after each piece; false gives the object up (a stop of the run),
  // and Write returns TLobSliceReader::StoppedText.
  std::function<bool()> KeepGoing;

  // The objects as of the snapshot of that id exported by conn; the second
  // connection is opened on the first object only.
  void Start(const TPgConnection* conn, const QString& snapshotId);
  // Ends the second connection and its transaction; never throws.
  void End() noexcept;
  // Writes the object's bytes to the descriptor. The error text, empty on
  // success; after a failure the next object starts afresh.
  QString Write(quint32 oid, int fd);
  // The object's length; throws.
  qint64 Size(quint32 oid);

private:
  TPgConnection& Reader();
  QString WritePieces(quint32 oid, int fd);

  const TPgConnection* FConn = nullptr;
  QString FSnapshotId;
  std::unique_ptr<TPgConnection> FReader;
  QByteArray FPiece;
};
