/*
 * Answers which keys a table already holds using one prepared statement. The values of each key
 * column go as one text array; the arrays are unnested side by side with ordinality, and the
 * statement returns the position of each key that some row matches. Stored falls back to asking
 * key by key when a batch fails, using a savepoint when inside a transaction. StoredOf feeds
 * Stored Batch keys at a time. The statement stays prepared for the life of the object.
 */
#include "UNameLookup.h"

#include <libpq-fe.h>

#include "UPgConnection.h"
#include "UPgParam.h"

TNameLookup::TNameLookup(TPgConnection* connection, const QString& table,
                         const QList<TColumn>& columns)
    : FConnection(connection), FColumns(int(columns.size())) {
  QStringList arrays, names, matches;
  // Each text value is cast to its column's own type on the server, so one value that is invalid
  // for its type makes the whole statement fail.
  for (int c = 0; c < columns.size(); ++c) {
    // The type's name comes from the server, quoted as it needs.
    const QString type =
        connection
            ->SelectValue(QStringLiteral("select pg_catalog.format_type($1::oid, null)"),
                          {qint64(columns[c].TypeOid)})
            .toString();
    arrays << QStringLiteral("cast($%1 as text[])").arg(c + 1);
    names << QStringLiteral("v%1").arg(c + 1);
    matches << QStringLiteral("t.%1 = cast(x.v%2 as %3)").arg(columns[c].Name).arg(c + 1).arg(type);
  }
  const QString sql = QStringLiteral("select x.i from unnest(") + arrays.join(u',') +
                      QStringLiteral(") with ordinality as x(") + names.join(u',') +
                      QStringLiteral(", i) where exists (select 1 from ") + table +
                      QStringLiteral(" t where ") + matches.join(QLatin1String(" and ")) + u')';
  TPgBindings types;
  for (int c = 0; c < FColumns; ++c)
    types.AddNull();
  // The statement is prepared once and reused by every Ask until the destructor unprepares it.
  FStatement = connection->Prepare(connection->Session().EncodeText(sql), &types);
}

TNameLookup::~TNameLookup() {
  if (FConnection && FConnection->IsOpen() && !FConnection->IsBroken())
    FConnection->Unprepare(FStatement);
}

// Each element is double-quoted with backslash and quote escaped, so commas, braces and the word
// NULL stay plain text. An empty list gives "{}".
QString TNameLookup::ArrayLiteral(const QStringList& values) {
  QString literal = QStringLiteral("{");
  for (int i = 0; i < values.size(); ++i) {
    QString v = values[i];
    // Backslashes are doubled first, so the backslashes added before quotes on the next line are
    // not doubled again.
    v.replace(u'\\', QLatin1String("\\\\"));
    v.replace(u'"', QLatin1String("\\\""));
    literal += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + v + u'"';
  }
  return literal + u'}';
}

std::vector<bool> TNameLookup::Ask(const QList<QStringList>& values) {
  TPgBindings b;
  for (const QStringList& column : values)
    b.AddText(FConnection->Session().EncodeText(ArrayLiteral(column)));
  const TPgResultPtr r = FConnection->ExecPrepared(FStatement, &b, 0);
  // Ordinality counts from 1, so position 1 sets flag 0. Positions out of range are ignored, and
  // keys with no matching row stay false.
  std::vector<bool> stored(values.value(0).size(), false);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    const qint64 i = QByteArray(PQgetvalue(r.get(), row, 0)).toLongLong() - 1;
    if (i >= 0 && i < qint64(stored.size()))
      stored[i] = true;
  }
  return stored;
}

std::vector<bool> TNameLookup::Stored(const QList<QStringList>& values) {
  // With no keys, or a column count that differs from the statement's, every key counts as not
  // stored and no query is sent.
  const qsizetype count = values.value(0).size();
  if (count == 0 || values.size() != FColumns)
    return std::vector<bool>(count, false);
  // Inside a transaction a failed lookup must not end it.
  const bool inTransaction = PQtransactionStatus(FConnection->Handle()) == PQTRANS_INTRANS;
  // Inside a transaction an error would abort it. The savepoint lets a failed Ask undo just the
  // lookup so the transaction goes on.
  const auto guarded = [&](const QList<QStringList>& some) {
    if (inTransaction)
      FConnection->ExecSimple("savepoint sv_name_lookup");
    try {
      std::vector<bool> r = Ask(some);
      if (inTransaction)
        FConnection->ExecSimple("release savepoint sv_name_lookup");
      return r;
    } catch (...) {
      if (inTransaction && !FConnection->IsBroken())
        FConnection->ExecSimple("rollback to savepoint sv_name_lookup; release savepoint "
                                "sv_name_lookup");
      throw;
    }
  };
  // A failed batch falls through to the key-by-key loop unless the connection broke. A single key
  // has already failed alone, so it is not asked again.
  try {
    return guarded(values);
  } catch (const std::exception&) {
    if (FConnection->IsBroken())
      throw;
    if (count == 1)
      return {false};
  }
  std::vector<bool> stored(count, false);
  for (qsizetype i = 0; i < count; ++i) {
    QList<QStringList> one;
    for (const QStringList& column : values)
      one << QStringList{column[i]};
    try {
      // A key whose own lookup fails stays false, and the loop goes on with the next key.
      stored[i] = guarded(one)[0];
    } catch (const std::exception&) {
      if (FConnection->IsBroken())
        throw;
    }
  }
  return stored;
}

std::vector<bool> TNameLookup::StoredOf(qint64 count,
                                        const std::function<QStringList(qint64 i)>& key) {
  std::vector<bool> flags(count, false);
  // Example: a count of 2500 takes three statements, of 1000, 1000 and 500 keys.
  for (qint64 first = 0; first < count; first += Batch) {
    const qint64 end = qMin<qint64>(first + Batch, count);
    QList<QStringList> values(FColumns);
    std::vector<qint64> items; // the item of each key asked for
    for (qint64 i = first; i < end; ++i) {
      QStringList k;
      // An item whose key throws is left out of the batch and stays false. items records which
      // item each key sent belongs to, so the flags map back despite the gaps.
      try {
        k = key(i);
      } catch (const std::exception&) {
        continue;
      }
      for (int c = 0; c < FColumns; ++c)
        values[c] << k.value(c);
      items.push_back(i);
    }
    const std::vector<bool> stored = Stored(values);
    for (size_t n = 0; n < items.size(); ++n)
      flags[items[n]] = stored[n];
  }
  return flags;
}
