#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TPgConnection;

// Reads the large objects an export run names, piece by piece, on a second
// connection that sees the snapshot of the run (the run's own connection
// is busy streaming its rows). The pieces are asked for by statements
// (lo_get) a few at a time through libpq's pipeline, so a slow link costs a
// round trip per object, not one per call. One object of any size passes
// through the memory of a few pieces.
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
  // Pieces asked for before the first one is read.
  static constexpr int Window = 4;

  // Writes the object's bytes from offset on to the descriptor. The error
  // text, empty on success; after a failure the next object starts afresh.
  QString Write(quint32 oid, int fd, qint64 offset = 0);
  // The object's length; throws.
  qint64 Size(quint32 oid);

private:
  TPgConnection& Reader();
  // aborted: a piece failed in the server, whose transaction is then over.
  QString WritePieces(quint32 oid, int fd, qint64 offset, bool& aborted);

  const TPgConnection* FConn = nullptr;
  QString FSnapshotId;
  std::unique_ptr<TPgConnection> FReader;
};
