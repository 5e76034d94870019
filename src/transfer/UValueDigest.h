#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class TRegularFile;

// What proves that a file holds a value's bytes without the value crossing
// the network: its size and its SHA-256, computed by the server. A large
// object has no hash function on the server, so it is hashed there piece
// by piece: Hashes then holds the SHA-256 of each piece of PieceSize bytes,
// up to and including the first piece shorter than that (an empty one for
// a size that is a multiple of PieceSize). A file is hashed the same way
// to be compared.
struct TValueDigest {
  // How the server gets a value's bytes: as they are (bytea), as the text
  // in the client encoding, which is what an exported file holds, or from
  // the large object the value refers to.
  enum TSource { Bytes, Text, LargeObject };

  static constexpr qint64 LargeObjectPiece = 4 << 20;

  qint64 Size = 0;
  // 0: one hash of the whole value.
  qint64 PieceSize = 0;
  QByteArray Hashes;

  bool operator==(const TValueDigest& other) const = default;

  // The digest of no bytes (a NULL value's empty file).
  static TValueDigest Empty(qint64 pieceSize);
  // The file's digest in the given shape, read from its start; throws when
  // the file cannot be read or changes while it is read.
  static TValueDigest Of(TRegularFile& file, qint64 pieceSize);

  // A lateral subquery of one row with the columns sv_size (bigint) and
  // sv_hashes (bytea; NULL for a NULL value or a missing object) for the
  // value that valueSql names.
  static QString LateralSql(TSource source, const QString& valueSql);
  static qint64 PieceSizeOf(TSource source) { return source == LargeObject ? LargeObjectPiece : 0; }
};
