#include "ULobStreamLoader.h"

#include <QtEndian>
#include <libpq-fe.h>
#include <vector>

#include "UException.h"
#include "ULobSliceReader.h"
#include "UPgConnection.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"

namespace {

const QLatin1String Buffer("pg_temp.sv_import_buffer");

void Put16(QByteArray& out, qint16 v) {
  const qint16 be = qToBigEndian(v);
  out.append(reinterpret_cast<const char*>(&be), 2);
}

void Put32(QByteArray& out, qint32 v) {
  const qint32 be = qToBigEndian(v);
  out.append(reinterpret_cast<const char*>(&be), 4);
}

} // namespace

TLobStreamLoader::TLobStreamLoader(TPgConnection* connection, quint32 lobTypeOid, QString lobSource)
    : FConnection(connection), FLobTypeOid(lobTypeOid), FLobSource(std::move(lobSource)) {}

TLobStreamLoader::~TLobStreamLoader() {
  FQuery.reset();
  // The buffer holds the last large file until the run ends.
  if (FBufferMade && FConnection && FConnection->IsOpen() && !FConnection->IsBroken()) {
    try {
      FConnection->ExecSQL(QStringLiteral("drop table if exists ") + Buffer);
    } catch (const std::exception&) {
      // A temporary table goes with the session anyway.
    }
  }
}

bool TLobStreamLoader::CanStream(quint32 lobTypeOid) {
  // xml reads its binary form in the encoding its declaration names, not in
  // the client encoding: it keeps the statement's text parameter.
  switch (lobTypeOid) {
  case PgOid::Bytea:
  case PgOid::Text:
  case PgOid::VarChar:
  case PgOid::BpChar:
  case PgOid::Json:
  case PgOid::Jsonb:
    return true;
  default:
    return false;
  }
}

QString TLobStreamLoader::ValueExpression() {
  return QStringLiteral("(select v from ") + Buffer + u')';
}

void TLobStreamLoader::MakeBuffer() {
  // A table made inside a transaction goes with its rollback (a file that
  // failed under its savepoint, a batch whose commit failed): only one made
  // outside a transaction is sure to stay for the next file.
  const bool lasting = PQtransactionStatus(FConnection->Handle()) == PQTRANS_IDLE;
  FConnection->ExecSQL(QStringLiteral("drop table if exists ") + Buffer);
  // The LOB column's own type, domains included, so its checks apply.
  FConnection->ExecSQL(QStringLiteral("create temporary table sv_import_buffer as select v from "
                                      "(") +
                       FLobSource + QStringLiteral(") s(v) where false"));
  FBufferMade = true;
  FBufferLasting = lasting;
}

void TLobStreamLoader::Open(const QString& statement) {
  if (!FBufferLasting)
    MakeBuffer();
  if (!FQuery || FQuery->SQL() != statement) {
    FQuery = std::make_unique<TPgQuery>(FConnection);
    FQuery->SetSQL(statement);
    FQuery->Prepare();
  }
}

void TLobStreamLoader::Load(TRegularFile& file) {
  FConnection->ExecSQL(QStringLiteral("truncate ") + Buffer);
  // The binary COPY format: signature, flags, no header extension, one row
  // of one field, the end mark. jsonb's binary form starts with its version.
  const bool jsonb = FLobTypeOid == PgOid::Jsonb;
  QByteArray head("PGCOPY\n\377\r\n\0", 11);
  Put32(head, 0);
  Put32(head, 0);
  Put16(head, 1);
  Put32(head, qint32(file.Size() + (jsonb ? 1 : 0)));
  if (jsonb)
    head.append('\1');
  FConnection->BeginCopyIn(
      QStringLiteral("copy %1 (v) from stdin (format binary)").arg(Buffer).toUtf8());
  try {
    FConnection->PutCopyData(head.constData(), head.size());
    std::vector<char> piece(1 << 20);
    qint64 done = 0;
    while (done < file.Size()) {
      const qint64 n = file.Read(piece.data(), qint64(piece.size()));
      if (n == 0)
        break;
      FConnection->PutCopyData(piece.data(), n);
      done += n;
      if (KeepGoing && !KeepGoing())
        throw Exception(TLobSliceReader::StoppedText());
    }
    file.CheckWholeRead(done);
    QByteArray tail;
    Put16(tail, -1);
    FConnection->PutCopyData(tail.constData(), tail.size());
  } catch (const std::exception& e) {
    try {
      FConnection->EndCopyIn(ExceptionMessage(e));
    } catch (const std::exception&) {
      // The server confirms the abandoned COPY with an error of its own.
    }
    throw;
  }
  FConnection->EndCopyIn();
}

qint64 TLobStreamLoader::Import(TRegularFile& file, const QString& statement, TPgQuery& params) {
  Open(statement);
  Load(file);
  TPgParams& mine = FQuery->Params();
  for (int i = 0; i < mine.Count(); ++i)
    mine[i] = params.Params().ParamByName(mine[i].Name());
  return FQuery->Execute();
}
