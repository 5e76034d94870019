/*
 * Builds EPgError values from libpq. FromResult prefers the server's primary message and keeps the
 * SQLSTATE, detail and hint, while FromConnection takes the connection's own message.
 */
#include "UPgError.h"

#include <libpq-fe.h>

namespace {

// libpq ends its own messages with a line break; the user sees one line.
QString TrimEnd(const char* text) {
  QString s = QString::fromUtf8(text ? text : "");
  // Only trailing whitespace goes, e.g. "timeout expired\n" becomes "timeout expired".
  while (!s.isEmpty() && s.back().isSpace())
    s.chop(1);
  return s;
}

QString Field(const PGresult* r, int code) {
  const char* v = PQresultErrorField(r, code);
  return v ? QString::fromUtf8(v) : QString();
}

} // namespace

EPgError::EPgError(QString message, QString sqlState, QString detail, QString hint)
    : Exception(std::move(message)), FSqlState(std::move(sqlState)), FDetail(std::move(detail)),
      FHint(std::move(hint)) {}

EPgError EPgError::FromResult(const pg_result* result, const pg_conn* conn) {
  if (!result)
    return FromConnection(conn);
  const char* primary = PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  // Without a primary field, the result's whole message is used, and failing that the
  // connection's.
  QString message = primary ? TrimEnd(primary) : TrimEnd(PQresultErrorMessage(result));
  if (message.isEmpty())
    message = TrimEnd(PQerrorMessage(conn));
  return EPgError(message, Field(result, PG_DIAG_SQLSTATE), Field(result, PG_DIAG_MESSAGE_DETAIL),
                  Field(result, PG_DIAG_MESSAGE_HINT));
}

EPgError EPgError::FromConnection(const pg_conn* conn) {
  QString message = conn ? TrimEnd(PQerrorMessage(conn)) : QString();
  // A null connection or an empty message still yields a non-empty text.
  if (message.isEmpty())
    message = QStringLiteral("out of memory");
  return EPgError(message);
}
