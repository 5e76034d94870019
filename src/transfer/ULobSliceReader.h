#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class TPgConnection;

// Reads values too large to take in one message in slices, on a second
// connection that sees the snapshot of the run, so a value of any size
// passes through little memory: libpq holds a whole message twice (its
// input buffer and the result), which for a 1 GB value is 2 GB. The row is
// found by its table and position (tableoid, ctid), which stay put within
// one snapshot.
class TLobSliceReader {
public:
  TLobSliceReader();
  ~TLobSliceReader();
  TLobSliceReader(const TLobSliceReader&) = delete;
  TLobSliceReader& operator=(const TLobSliceReader&) = delete;

  // Bytes asked for per statement (more for a value the server keeps
  // compressed).
  qint64 SliceSize = 8 << 20;
  // Slices take about this many milliseconds each, at most SliceSize, so a
  // Stop heard between two of them takes effect soon on a slow network too.
  int SliceTime = 250;
  // Called after each slice is written (for tests: a connection that dies
  // in the middle of a value).
  std::function<void()> OnSlice;
  // Asked after each slice; false gives the value up (a stop of the run),
  // and Write returns StoppedText.
  std::function<bool()> KeepGoing;
  static QString StoppedText() { return QStringLiteral("Stopped by the user."); }

  // The values of column (quoted) of table (qualified) in the snapshot of
  // that id exported by conn. The second connection is opened on the first
  // value only.
  void Start(const TPgConnection* conn, const QString& snapshotId, const QString& table,
             const QString& column);
  // Ends the second connection and its transaction; never throws.
  void End() noexcept;
  // Writes the value of the row, length bytes, to the descriptor. The error
  // text, empty on success; a connection that failed is dropped and opened
  // again for the next value.
  QString Write(const QString& tableOid, const QString& ctid, qint64 length, int fd);
  // The second connection while it is open (for tests).
  TPgConnection* Connection() const { return FSibling.get(); }

private:
  void Open();
  QString WriteSlices(const QString& tableOid, const QString& ctid, qint64 length, int fd);

  const TPgConnection* FConn = nullptr;
  QString FSnapshotId;
  QString FColumn, FFrom;
  std::unique_ptr<TPgConnection> FSibling;
  QByteArray FSliceStatement;
};
