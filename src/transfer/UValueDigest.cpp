#include "UValueDigest.h"

#include "URegularFile.h"
#include "USha256.h"

TValueDigest TValueDigest::Empty(qint64 pieceSize) {
  TValueDigest d;
  d.PieceSize = pieceSize;
  d.Hashes = TSha256::Empty();
  return d;
}

TValueDigest TValueDigest::Of(TRegularFile& file, qint64 pieceSize) {
  TValueDigest d;
  d.PieceSize = pieceSize;
  TSha256 hash;
  QByteArray buffer(1 << 20, Qt::Uninitialized);
  qint64 inPiece = 0;
  for (;;) {
    // A read never crosses the end of a piece.
    const qint64 want =
        pieceSize > 0 ? qMin<qint64>(buffer.size(), pieceSize - inPiece) : buffer.size();
    const qint64 n = file.Read(buffer.data(), want);
    if (n == 0)
      break;
    hash.Add(buffer.constData(), n);
    d.Size += n;
    inPiece += n;
    if (pieceSize > 0 && inPiece == pieceSize) {
      d.Hashes += hash.Result();
      inPiece = 0;
    }
  }
  file.CheckWholeRead(d.Size);
  d.Hashes += hash.Result();
  return d;
}

QString TValueDigest::LateralSql(TSource source, const QString& valueSql) {
  switch (source) {
  case Bytes:
    return QStringLiteral("(select octet_length(%1)::int8 as sv_size, sha256(%1) as sv_hashes)")
        .arg(valueSql);
  case Text:
    // The bytes a file of the text holds: the text in the client encoding.
    return QStringLiteral("(select octet_length(sv_b)::int8 as sv_size, sha256(sv_b) as sv_hashes "
                          "from (select convert_to(%1::text, pg_client_encoding()) as sv_b) "
                          "sv_t)")
        .arg(valueSql);
  case LargeObject:
    break;
  }
  // Piece by piece, each read and hashed by the server (lo_get of a whole
  // object would hold it in memory and stops at 1 GB); only the hashes come.
  const QString piece = QString::number(LargeObjectPiece);
  return QStringLiteral(
             "(with recursive sv_p(o, h, n) as ("
             "select 0::int8, sha256(x.b), octet_length(x.b) from (select lo_get(%1, 0, %2) "
             "as b) x where %1 is not null and exists (select from "
             "pg_catalog.pg_largeobject_metadata sv_m where sv_m.oid = %1) "
             "union all select sv_p.o + %2, sha256(x.b), octet_length(x.b) from sv_p, lateral "
             "(select lo_get(%1, sv_p.o + %2, %2) as b) x where sv_p.n = %2) "
             "select coalesce(sum(n), 0)::int8 as sv_size, string_agg(h, ''::bytea order by o) "
             "as sv_hashes from sv_p)")
      .arg(valueSql, piece);
}
