#pragma once

#include <QString>
#include <QStringList>

class TDBDictionary;
class TLobExportSession;

// The statements an export run reads its rows with: the session's query
// (FromType 1) or a select of the needed columns of its table, and the forms
// of it that bring what the run needs besides (sizes, row positions, whether
// an object exists, large values in parts). Names are quoted by the
// catalog reader; nothing of a value enters the text.
class TExportStatements {
public:
  TExportStatements(const TLobExportSession& session, const TDBDictionary& catalog);

  bool UsesQuery() const;
  QString BuildExportSelect() const;
  // With the size of each value as its file would have it.
  QString BuildSizedSelect(quint32 lobTypeOid) const;
  // Of a table whose values over sliceFrom bytes are read in slices: such a
  // value comes as NULL, with its length and its row's place in the table.
  QString BuildSlicedSelect(qint64 sliceFrom) const;
  // With, for each row, whether its reference names no object, and unless
  // headSize is negative the object's first headSize + 1 bytes (one more
  // than the head tells an object of headSize bytes from a larger one).
  QString BuildLargeObjectSelect(qint64 headSize = -1) const;
  // Of those columns, with each value over largeSize bytes cut into parts
  // of partSize, one row per part: the value's column is NULL then, and the
  // part, the count and the position of the parts follow the row's columns.
  QString BuildPartedSelect(quint32 lobTypeOid, const QStringList& columns, qint64 largeSize,
                            qint64 partSize) const;
  // The row count, and whether a value is over largeSize bytes.
  QString BuildProbeSelect(quint32 lobTypeOid, qint64 largeSize) const;

  // " where " + condition, or " " + condition when it starts with the word
  // "where" or "limit"; nothing for a blank condition.
  static QString AppendWhere(const QString& sql, const QString& where);
  // The size of the value as its file holds it (a text in the client
  // encoding).
  static QString LengthExpression(const QString& lob, quint32 typeOid);

private:
  QString BuildTableSelect(const QString& lob, const QString& extra) const;
  // " from (<query>) sv_q", for a select that adds to the query's columns.
  QString WrappedQuery() const;

  const TLobExportSession& FSession;
  const TDBDictionary& FCatalog;
};
