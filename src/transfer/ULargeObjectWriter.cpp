/*
 * Sends each file into a new large object as pipelined statements between TImportPipeline's
 * BeginFile and EndFile. Insert mode makes the object from the first piece, keeps its oid in a
 * transaction-local setting, appends later pieces at their offsets, then sends the row statement,
 * which reads the oid back through InsertedObject. Update mode sends the row statement itself (for
 * files of more than one piece, a wrapped form that records every new oid in the setting) and then
 * appends each later piece to every recorded object. Oids of discarded rows collect in FOrphans
 * and are unlinked together by RemoveOrphans.
 */
#include "ULargeObjectWriter.h"

#include "UException.h"
#include "UFieldType.h"
#include "UImportPipeline.h"
#include "ULobSliceReader.h"
#include "UPgConnection.h"
#include "UPgError.h"
#include "UPgLargeObject.h"
#include "UPgParam.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"

namespace {

// The new object's oid for the rest of the file's transaction.
const char* const Setting = "'sorvanto.lo'";

// Gives each parameter its type oid, in the order listed.
QByteArray PrepareTyped(TPgConnection& conn, const QByteArray& sql,
                        std::initializer_list<quint32> types) {
  TPgBindings b;
  for (const quint32 t : types)
    b.AddNull(t);
  return conn.Prepare(sql, &b);
}

} // namespace

TLargeObjectWriter::TLargeObjectWriter(TPgConnection& conn, TImportPipeline& pipeline,
                                       TPgQuery& row, bool update, const QString& lobParam,
                                       const QString& lobColumn)
    : PieceSize(TPgLargeObject::DefaultPieceSize), FConn(conn), FPipeline(pipeline), FRow(row),
      FUpdate(update), FLobParam(lobParam) {
  // set_config with true as its third argument makes the setting local to the transaction, so it
  // ends with the file's commit or rollback.
  const QByteArray setting(Setting);
  if (!update) {
    FCreate = PrepareTyped(conn,
                           "select pg_catalog.set_config(" + setting +
                               ", pg_catalog.lo_from_bytea(0, $1)::text, true)",
                           {PgOid::Bytea});
    FPut = PrepareTyped(
        conn, "select pg_catalog.lo_put(pg_catalog.current_setting(" + setting + ")::oid, $1, $2)",
        {PgOid::Int8, PgOid::Bytea});
    return;
  }
  // Files of several pieces: every row's new object is noted, and each
  // further piece goes into all of them.
  FMultiUpdate = std::make_unique<TPgQuery>(&conn);
  // The wrapped update returns the LOB column of every updated row and puts their oids,
  // comma-joined, into the setting; no row leaves an empty string. Example: rows given objects 101
  // and 102 store "101,102".
  FMultiUpdate->SetSQL(QStringLiteral("with sv_u as (") + row.SQL() +
                       QStringLiteral(" returning %1) select count(*), pg_catalog.set_config(%2, "
                                      "coalesce(string_agg(sv_u.%1::text, ','), ''), true) from "
                                      "sv_u")
                           .arg(lobColumn, QLatin1String(Setting)));
  FMultiUpdate->Prepare();
  // nullif turns an empty setting into null, and unnest of the null array yields no rows, so no
  // lo_put runs when no row was updated.
  FPutEach = PrepareTyped(conn,
                          "select pg_catalog.lo_put(o::oid, $1, $2) from "
                          "pg_catalog.unnest(pg_catalog.string_to_array(nullif("
                          "pg_catalog.current_setting(" +
                              setting + "), ''), ',')) o",
                          {PgOid::Int8, PgOid::Bytea});
}

TLargeObjectWriter::~TLargeObjectWriter() {
  FMultiUpdate.reset();
  if (FConn.IsOpen() && !FConn.IsBroken()) {
    FConn.Unprepare(FCreate);
    FConn.Unprepare(FPut);
    FConn.Unprepare(FPutEach);
  }
}

QString TLargeObjectWriter::InsertedObject() {
  return QStringLiteral("pg_catalog.current_setting(%1)::oid").arg(QLatin1String(Setting));
}

QString TLargeObjectWriter::UpdatedObject(const QString& lobMarker) {
  return QStringLiteral("pg_catalog.lo_from_bytea(0, %1)").arg(lobMarker);
}

qint64 TLargeObjectWriter::ReadPiece(TRegularFile& f) {
  // The buffer is reallocated only when PieceSize differs from its size.
  if (FPiece.size() != PieceSize)
    FPiece = QByteArray(PieceSize, Qt::Uninitialized);
  qint64 n = 0;
  // Read may return fewer bytes than asked, so the piece is filled until the file ends.
  while (n < PieceSize) {
    const qint64 got = f.Read(FPiece.data() + n, PieceSize - n);
    if (got == 0)
      break;
    n += got;
  }
  return n;
}

void TLargeObjectWriter::Send(qint64 file, TRegularFile& f) {
  const qint64 size = f.Size();
  // Whatever is read before anything is sent may fail the file plainly.
  const qint64 first = ReadPiece(f);
  // whole goes by the reported size; a first piece that comes short is checked too, so a file
  // shorter than reported fails before anything is sent.
  const bool whole = size <= PieceSize;
  if (whole || first < PieceSize)
    f.CheckWholeRead(first);
  // Once 64 orphans have collected they are removed before the next file begins.
  if (FOrphans.size() >= 64)
    RemoveOrphans();
  const TPgSession& session = FConn.Session();
  // The first piece points into FPiece without a copy; the statements that bind it are sent before
  // SendPieces refills the buffer.
  const QByteArray firstPiece = QByteArray::fromRawData(FPiece.constData(), first);
  FPipeline.BeginFile(file);
  if (!FUpdate) {
    TPgBindings create;
    create.AddBinary(firstPiece);
    FPipeline.SendStatement(FCreate, create, TImportPipeline::WantValue);
    if (!whole)
      SendPieces(f, first, FPut);
    TPgBindings row;
    row.AddParams(FRow.Params(), session);
    FPipeline.SendStatement(FRow.PreparedName(), row, TImportPipeline::WantRows);
  } else {
    // A one-piece file goes in the plain row statement, whose LOB parameter holds the whole file;
    // a longer file uses the wrapped update, so its further pieces can find every row's object.
    TPgQuery& statement = whole ? FRow : *FMultiUpdate;
    TPgParams& params = statement.Params();
    if (!whole)
      for (int i = 0; i < params.Count(); ++i)
        params[i] = FRow.Params().ParamByName(params[i].Name());
    statement.ParamByName(FLobParam).SetAsBytes(firstPiece, ftBlob);
    TPgBindings row;
    row.AddParams(params, session);
    // The LOB parameter is cleared right after binding, so it does not keep the piece that points
    // into FPiece.
    statement.ParamByName(FLobParam).Clear();
    FPipeline.SendStatement(statement.PreparedName(), row, TImportPipeline::WantRows);
    if (!whole)
      SendPieces(f, first, FPutEach);
  }
  FPipeline.EndFile(size);
}

void TLargeObjectWriter::SendPieces(TRegularFile& f, qint64 done, const QByteArray& put) {
  try {
    for (;;) {
      const qint64 n = ReadPiece(f);
      if (n == 0)
        break;
      TPgBindings piece;
      // Each piece's offset is the bytes already sent: with PieceSize P the second piece goes to
      // offset P.
      piece.AddText(QByteArray::number(done));
      piece.AddBinary(QByteArray::fromRawData(FPiece.constData(), n));
      FPipeline.SendStatement(put, piece);
      done += n;
      if (KeepGoing && !KeepGoing())
        throw Exception(TLobSliceReader::StoppedText());
    }
    f.CheckWholeRead(done);
  } catch (const EPgError&) {
    throw;
  } catch (const std::exception&) {
    // The pieces sent so far must not be committed.
    FPipeline.AbandonFile(f.Size());
    throw;
  }
}

void TLargeObjectWriter::Orphaned(const QByteArray& oid) {
  FOrphans.push_back(oid);
}

void TLargeObjectWriter::RemoveOrphans() {
  if (FOrphans.empty())
    return;
  // The pipeline is drained first because the unlink runs as a separate Exec on the same
  // connection.
  FPipeline.Drain();
  QByteArray list = "{";
  // Builds an array literal: oids 7 and 9 give "{7,9}".
  for (const QByteArray& oid : FOrphans)
    list += (list.size() > 1 ? "," : "") + oid;
  list += '}';
  FOrphans.clear();
  TPgBindings b;
  b.AddText(list);
  // Only oids still present in pg_largeobject_metadata are unlinked, so an object already gone
  // does not fail the statement.
  FConn.Exec("select pg_catalog.lo_unlink(o) from pg_catalog.unnest($1::oid[]) o where exists "
             "(select from pg_catalog.pg_largeobject_metadata m where m.oid = o)",
             &b, 0);
}
