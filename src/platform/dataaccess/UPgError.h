#pragma once

#include "UException.h"

struct pg_conn;
struct pg_result;

// A failure reported by the server or by libpq. The message is the server's
// primary message exactly as written (no severity prefix, no line break), so
// it can be shown to the user as it is; the other parts are kept for code
// that needs to tell errors apart.
class EPgError : public Exception {
public:
  explicit EPgError(QString message, QString sqlState = QString(), QString detail = QString(),
                    QString hint = QString());

  const QString& SqlState() const { return FSqlState; }
  const QString& Detail() const { return FDetail; }
  const QString& Hint() const { return FHint; }

  // The error of a failed result; without a result, the connection's.
  static EPgError FromResult(const pg_result* result, const pg_conn* conn);
  static EPgError FromConnection(const pg_conn* conn);

private:
  QString FSqlState;
  QString FDetail;
  QString FHint;
};
