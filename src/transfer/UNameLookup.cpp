#include "UNameLookup.h"

#include <libpq-fe.h>

#include "UPgConnection.h"
#include "UPgParam.h"

TNameLookup::TNameLookup(TPgConnection* connection, const QString& table, const QString& column,
                         quint32 typeOid)
    : FConnection(connection) {
  // The type's name comes from the server, quoted as it needs.
  const QString type =
      connection
          ->SelectValue(QStringLiteral("select pg_catalog.format_type($1::oid, null)"),
                        {qint64(typeOid)})
          .toString();
  const QString sql = QStringLiteral("select x.i from unnest(cast($1 as text[])) with ordinality "
                                     "as x(v, i) where exists (select 1 from ") +
                      table + QStringLiteral(" t where t.") + column +
                      QStringLiteral(" = cast(x.v as ") + type + QStringLiteral("))");
  TPgBindings types;
  types.AddNull();
  FStatement = connection->Prepare(connection->Session().EncodeText(sql), &types);
}

TNameLookup::~TNameLookup() {
  if (FConnection && FConnection->IsOpen() && !FConnection->IsBroken())
    FConnection->Unprepare(FStatement);
}

QString TNameLookup::ArrayLiteral(const QStringList& values) {
  QString literal = QStringLiteral("{");
  for (int i = 0; i < values.size(); ++i) {
    QString v = values[i];
    v.replace(u'\\', QLatin1String("\\\\"));
    v.replace(u'"', QLatin1String("\\\""));
    literal += (i ? QStringLiteral(",\"") : QStringLiteral("\"")) + v + u'"';
  }
  return literal + u'}';
}

std::vector<bool> TNameLookup::Ask(const QStringList& values) {
  TPgBindings b;
  b.AddText(FConnection->Session().EncodeText(ArrayLiteral(values)));
  const TPgResultPtr r = FConnection->ExecPrepared(FStatement, &b, 0);
  std::vector<bool> stored(values.size(), false);
  for (int row = 0; row < PQntuples(r.get()); ++row) {
    const qint64 i = QByteArray(PQgetvalue(r.get(), row, 0)).toLongLong() - 1;
    if (i >= 0 && i < qint64(stored.size()))
      stored[i] = true;
  }
  return stored;
}

std::vector<bool> TNameLookup::Stored(const QStringList& values) {
  if (values.isEmpty())
    return {};
  // Inside a transaction a failed lookup must not end it.
  const bool inTransaction = PQtransactionStatus(FConnection->Handle()) == PQTRANS_INTRANS;
  const auto guarded = [&](const QStringList& some) {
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
  try {
    return guarded(values);
  } catch (const std::exception&) {
    if (FConnection->IsBroken() || values.size() == 1)
      throw;
  }
  std::vector<bool> stored(values.size(), false);
  for (int i = 0; i < values.size(); ++i) {
    try {
      stored[i] = guarded({values[i]})[0];
    } catch (const std::exception&) {
      if (FConnection->IsBroken())
        throw;
    }
  }
  return stored;
}
