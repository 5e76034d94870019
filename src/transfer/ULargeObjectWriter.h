#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TImportPipeline;
class TPgConnection;
class TPgQuery;
class TRegularFile;

// Writes the files of an import into new large objects with statements a
// pipeline carries without waiting for answers: the first piece makes the
// object (lo_from_bytea), further pieces are added to it (lo_put), and the
// row statement takes the new object, all before the file's sync point. So
// the object and its row are committed together or not at all, and a file
// costs no round trip of its own (the large-object calls of libpq cost one
// each: open, write, close).
//
// Insert mode keeps the new object's oid in a setting of the file's
// transaction, where the row statement finds it. Update mode makes an
// object for every matching row in the update itself: two rows sharing one
// object would lose it together when one of them is deleted.
class TLargeObjectWriter {
public:
  // row: the prepared row statement, with the name (and folder) parameters;
  // in update mode also the LOB parameter lobParam, whose value is the
  // file's first piece (NewObjectExpression). Not owned.
  TLargeObjectWriter(TPgConnection& conn, TImportPipeline& pipeline, TPgQuery& row, bool update,
                     const QString& lobParam, const QString& lobColumn);
  ~TLargeObjectWriter();
  TLargeObjectWriter(const TLargeObjectWriter&) = delete;
  TLargeObjectWriter& operator=(const TLargeObjectWriter&) = delete;

  qint64 PieceSize;
  // Asked after each further piece; false gives the file up (a stop of the
  // run): what went out of it is not kept, and Send throws
  // TLobSliceReader::StoppedText.
  std::function<bool()> KeepGoing;

  // The row statement's LOB value: the object made for the file (insert),
  // or a new object for each row from the parameter (update).
  static QString InsertedObject();
  static QString UpdatedObject(const QString& lobMarker);

  // Sends the file's statements. Throws when the file cannot be read whole;
  // what went out of it then is not kept.
  void Send(qint64 file, TRegularFile& f);
  // The object of a row that was not stored (an insert that a trigger
  // discarded), by the oid its first statement gave: it is removed.
  void Orphaned(const QByteArray& oid);
  // Removes the objects of such rows now (waits for the files in flight).
  void RemoveOrphans();

private:
  // Reads up to the piece size; fewer bytes only at the file's end.
  qint64 ReadPiece(TRegularFile& f);
  void SendPieces(TRegularFile& f, qint64 done, const QByteArray& put);

  TPgConnection& FConn;
  TImportPipeline& FPipeline;
  TPgQuery& FRow;
  bool FUpdate;
  QString FLobParam;
  QByteArray FCreate, FPut, FPutEach;     // prepared on the connection
  std::unique_ptr<TPgQuery> FMultiUpdate; // the update for files of several pieces
  QByteArray FPiece;
  std::vector<QByteArray> FOrphans;
};
