/*
 * Wraps one libpq connection. Open turns the stored settings into keyword and value parameters.
 * Each statement method first passes StartStatement, which refuses a closed or busy connection and
 * hands the statement to the calling thread's background run. The libpq result then goes through
 * Complete, which drains any COPY state and turns error statuses into EPgError. The connection can
 * be held by a TPgBackgroundRun (FRun) or a forward-only reader (FUser); statements from elsewhere
 * are refused meanwhile, and Close ends either holder before freeing the handle. Session caches
 * the encoding and time zone used to convert values, and OpenSibling opens a second connection
 * with the same settings.
 */
#include "UPgConnection.h"

#include <algorithm>
#include <libpq-fe.h>
#include <vector>

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgBackgroundRun.h"
#include "UPgError.h"
#include "UPgParam.h"
#include "UPgSqlScanner.h"
#include "UStringUtils.h"

namespace {

bool IsCopyStatus(ExecStatusType s) {
  return s == PGRES_COPY_IN || s == PGRES_COPY_OUT || s == PGRES_COPY_BOTH;
}

bool IsErrorStatus(ExecStatusType s) {
  return s == PGRES_FATAL_ERROR || s == PGRES_BAD_RESPONSE || s == PGRES_NONFATAL_ERROR;
}

// The outcome of a statement after its COPY data: the first error among
// the results that follow, else the last of them.
TPgResultPtr FinalResult(PGconn* conn) {
  TPgResultPtr error, last;
  // Reads until libpq returns null. For results error A, error B, then ok C, error ends as A and
  // last ends as C, so A is returned.
  while (PGresult* r = PQgetResult(conn)) {
    if (IsErrorStatus(PQresultStatus(r)) && !error)
      error.reset(r);
    else
      last.reset(r);
  }
  return error ? std::move(error) : std::move(last);
}

// Each value becomes an unnamed parameter, bound in list order.
TPgBindings BindValues(const QVariantList& values, const TPgSession& session) {
  TPgBindings b;
  for (const QVariant& v : values) {
    TPgParam p(QString{});
    p.SetValue(v);
    b.AddParam(p, session);
  }
  return b;
}

// Server notices ("table does not exist, skipping") go to the program log
// instead of the terminal.
void LogNotice(void*, const PGresult* notice) {
  // Only the primary message is logged; a notice without one logs an empty text.
  const char* text = PQresultErrorField(notice, PG_DIAG_MESSAGE_PRIMARY);
  TLog::GetGlobalLogger()->Debug(QStringLiteral("server notice: ") +
                                 QString::fromUtf8(text ? text : ""));
}

} // namespace

TPgConnection::TPgConnection() = default;

TPgConnection::~TPgConnection() {
  Close();
}

void TPgConnection::SetSpecificOption(const QString& name, const QString& value) {
  FOptions.SetValue(name, value);
}

bool TPgConnection::UseUnicode() const {
  // An absent option or one that is not a boolean reads as false.
  bool value = false;
  return TryStrToBool(FOptions.Value(QStringLiteral("UseUnicode")).trimmed(), value) && value;
}

void TPgConnection::SetUseUnicode(bool value) {
  SetSpecificOption(QStringLiteral("UseUnicode"), BoolToStr(value, true));
}

void TPgConnection::Open() {
  if (IsOpen())
    return;
  // Frees a handle left in a bad state (not open yet non-null) and ends any run or reader still
  // holding it, before a new handle replaces it.
  Close();
  std::vector<QByteArray> keys, values;
  // Empty values are left out, so libpq or a service entry supplies that setting.
  auto add = [&](const char* key, const QString& value) {
    if (!value.isEmpty()) {
      keys.emplace_back(key);
      values.push_back(value.toUtf8());
    }
  };
  add("service", FService);
  if (!FTlsHostName.isEmpty() && !FServer.isEmpty()) {
    // Dial the address, check the certificate against the name.
    add("host", FTlsHostName);
    add("hostaddr", FServer);
  } else {
    add("host", FServer);
  }
  // A port of 0 or less is left out.
  add("port", FPort > 0 ? QString::number(FPort) : QString());
  add("user", FUsername);
  add("password", FPassword);
  // A service entry names its own database.
  add("dbname",
      !FDatabase.isEmpty() || !FService.isEmpty() ? FDatabase : QStringLiteral("postgres"));
  // Every mode but prefer is passed; prefer is left out, so libpq or a service entry decides.
  if (FSSLMode.compare(QLatin1String("prefer"), Qt::CaseInsensitive) != 0)
    add("sslmode", FSSLMode);
  add("sslrootcert", FSSLRootCert);
  add("sslcert", FSSLCert);
  add("sslkey", FSSLKey);
  add("connect_timeout", FConnectTimeout > 0 ? QString::number(FConnectTimeout) : QString());
  add("application_name", QStringLiteral("Sorvanto"));
  // An initial encoding set by OpenSibling wins. Otherwise UTF8 is used when UseUnicode is on, and
  // nothing is sent when it is off.
  add("client_encoding", !FInitialEncoding.isEmpty() ? FInitialEncoding
                         : UseUnicode()              ? QStringLiteral("UTF8")
                                                     : QString());
  // k and v point into the byte arrays in keys and values, which must outlive the call. Both lists
  // end with a null, as PQconnectdbParams requires, and expand_dbname 0 takes dbname literally.
  std::vector<const char*> k, v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].constData());
    v.push_back(values[i].constData());
  }
  k.push_back(nullptr);
  v.push_back(nullptr);
  FConn = PQconnectdbParams(k.data(), v.data(), 0);
  if (PQstatus(FConn) != CONNECTION_OK) {
    // Built before PQfinish because it reads the message from the handle.
    EPgError error = EPgError::FromConnection(FConn);
    PQfinish(FConn);
    FConn = nullptr;
    throw error;
  }
  PQsetNoticeReceiver(FConn, LogNotice, nullptr);
  if (!FService.isEmpty())
    TakeServiceValues();
  // Runs last, after the service values have been taken.
  if (AfterConnect)
    AfterConnect(*this);
}

void TPgConnection::Close() {
  if (TPgBackgroundRun* run = FRun) {
    // Never closed under a statement of another thread: that run ends
    // first (its owner should have ended it before).
    if (run != TPgBackgroundRun::Current())
      run->CancelAndWait();
    // Read again because the run may have released its connections while it was waited for.
    if (FRun)
      FRun.load()->Forget(*this);
  }
  if (TPgConnectionUser* user = FUser) {
    // Cleared before the reader is told to release, so FUser is already empty during that call.
    FUser = nullptr;
    user->ReleaseConnection();
  }
  if (FConn) {
    PQfinish(FConn);
    FConn = nullptr;
  }
}

bool TPgConnection::IsOpen() const {
  return FConn && PQstatus(FConn) == CONNECTION_OK;
}

void TPgConnection::TakeServiceValues() {
  // What the entry supplied, so names, captions and sibling connections
  // show and reach the same server.
  if (FServer.isEmpty())
    FServer = QString::fromUtf8(PQhost(FConn));
  if (FPort <= 0)
    FPort = QByteArray(PQport(FConn)).toInt();
  if (FUsername.isEmpty())
    FUsername = QString::fromUtf8(PQuser(FConn));
  if (FDatabase.isEmpty())
    FDatabase = QString::fromUtf8(PQdb(FConn));
}

bool TPgConnection::IsEncrypted() const {
  return IsOpen() && PQsslInUse(FConn);
}

QString TPgConnection::SslAttribute(const char* name) const {
  const char* value = IsEncrypted() ? PQsslAttribute(FConn, name) : nullptr;
  return value ? QString::fromUtf8(value) : QString();
}

QString TPgConnection::EffectiveSSLMode() const {
  if (!IsOpen())
    return QString();
  QString mode;
  // PQconninfo lists the options in effect on the handle; mode stays empty when sslmode is absent.
  if (PQconninfoOption* options = PQconninfo(FConn)) {
    for (PQconninfoOption* o = options; o->keyword; ++o)
      if (qstrcmp(o->keyword, "sslmode") == 0 && o->val)
        mode = QString::fromUtf8(o->val);
    PQconninfoFree(options);
  }
  return mode;
}

QString TPgConnection::SecurityText() const {
  if (!IsOpen())
    return QString();
  const QString mode = EffectiveSSLMode();
  if (!IsEncrypted()) {
    // A host starting with '/' is a Unix socket directory.
    if (QByteArray(PQhost(FConn)).startsWith('/'))
      return QStringLiteral("Local socket, no TLS");
    return QStringLiteral("Not encrypted (sslmode %1)").arg(mode);
  }
  QString check;
  if (mode == QLatin1String("verify-full"))
    check = QStringLiteral("server certificate verified (verify-full)");
  else if (mode == QLatin1String("verify-ca"))
    check = QStringLiteral("server certificate checked against the CA, host name not (verify-ca)");
  else
    check = QStringLiteral("server certificate not checked (sslmode %1)").arg(mode);
  // Reads e.g. "TLS <protocol>, <cipher>, server certificate verified (verify-full)".
  return QStringLiteral("TLS %1, %2, %3")
      .arg(SslAttribute("protocol"), SslAttribute("cipher"), check);
}

QString TPgConnection::ServerVersion() const {
  return IsOpen() ? QString::fromUtf8(PQparameterStatus(FConn, "server_version")) : QString();
}

int TPgConnection::ServerVersionNumber() const {
  return IsOpen() ? PQserverVersion(FConn) : 0;
}

QString TPgConnection::ClientEncoding() const {
  return IsOpen() ? QString::fromUtf8(PQparameterStatus(FConn, "client_encoding")) : QString();
}

const TPgSession& TPgConnection::Session() const {
  // Asked for with every value read: the texts are converted again only
  // when the server reported a change.
  if (IsOpen()) {
    // Compares the raw status bytes with those last seen and converts only on change; a null
    // status is treated as empty. The first call converts because seen is still null.
    const auto refresh = [](const char* now, QByteArray& seen, QString& value) {
      if (!now)
        now = "";
      if (seen.isNull() || qstrcmp(seen.constData(), now) != 0) {
        seen = now;
        value = QString::fromUtf8(now);
      }
    };
    refresh(PQparameterStatus(FConn, "client_encoding"), FSeenEncoding, FSession.ClientEncoding);
    refresh(PQparameterStatus(FConn, "TimeZone"), FSeenTimeZone, FSession.TimeZone);
  }
  return FSession;
}

void TPgConnection::CheckReady() const {
  if (!IsOpen())
    throw Exception(FConn ? EPgError::FromConnection(FConn).Message()
                          : QStringLiteral("The connection is not open."));
  if (FUser)
    throw Exception(
        QStringLiteral("The connection is busy: a forward-only query is still reading its rows."));
  // A run on another thread makes the connection busy; the run's own thread passes.
  if (TPgBackgroundRun* run = FRun; run && run != TPgBackgroundRun::Current())
    throw Exception(TPgBackgroundRun::BusyMessage());
}

void TPgConnection::StartStatement(const QByteArray& sql) {
  CheckReady();
  // Inside a run, this adopts the connection and lets a cancelled run refuse the statement.
  if (TPgBackgroundRun* run = TPgBackgroundRun::Current())
    run->Watch(*this, sql);
}

TPgResultPtr TPgConnection::Exec(const QByteArray& sql, TPgBindings* b, int resultFormat) {
  StartStatement(sql);
  const int n = b ? b->Count() : 0;
  // The size is checked before anything is sent.
  if (b)
    b->CheckMessageSize();
  PGresult* r =
      PQexecParams(FConn, sql.constData(), n, n ? b->Types() : nullptr, n ? b->Values() : nullptr,
                   n ? b->Lengths() : nullptr, n ? b->Formats() : nullptr, resultFormat);
  return Complete(r);
}

QByteArray TPgConnection::Prepare(const QByteArray& sql, TPgBindings* b) {
  StartStatement(sql);
  // The counter is shared by every connection in the process, so names never repeat; the third
  // prepare gets sv_stmt_3.
  static quint64 counter = 0;
  const QByteArray name = "sv_stmt_" + QByteArray::number(++counter);
  const int n = b ? b->Count() : 0;
  Complete(PQprepare(FConn, name.constData(), sql.constData(), n, n ? b->Types() : nullptr));
  return name;
}

TPgResultPtr TPgConnection::ExecPrepared(const QByteArray& name, TPgBindings* b, int resultFormat) {
  // Passes the name, not its SQL, so a cancelled run treats it like any statement that does not
  // end work.
  StartStatement(name);
  const int n = b ? b->Count() : 0;
  if (b)
    b->CheckMessageSize(name);
  return Complete(PQexecPrepared(FConn, name.constData(), n, n ? b->Values() : nullptr,
                                 n ? b->Lengths() : nullptr, n ? b->Formats() : nullptr,
                                 resultFormat));
}

void TPgConnection::Unprepare(const QByteArray& name) {
  // Does nothing while closed or held by another thread or a reader; the deallocate's result,
  // error included, is dropped.
  if (name.isEmpty() || !IsOpen() || FUser)
    return;
  if (TPgBackgroundRun* run = FRun; run && run != TPgBackgroundRun::Current())
    return;
  const QByteArray sql = "deallocate " + name;
  PQclear(PQexec(FConn, sql.constData()));
}

void TPgConnection::BeginCopyIn(const QByteArray& sql) {
  StartStatement(sql);
  TPgResultPtr r(PQexec(FConn, sql.constData()));
  // Complete throws the statement's own error when there is one; otherwise the fixed message is
  // thrown.
  if (!r || PQresultStatus(r.get()) != PGRES_COPY_IN) {
    Complete(r.release());
    throw Exception(QStringLiteral("The statement is no COPY FROM STDIN."));
  }
}

void TPgConnection::PutCopyData(const char* data, qint64 length) {
  // Pieces stay far below the message limit; libpq sends as it goes.
  constexpr qint64 piece = 1 << 20;
  for (qint64 done = 0; done < length; done += piece) {
    if (PQputCopyData(FConn, data + done, int(std::min(piece, length - done))) != 1)
      throw EPgError::FromConnection(FConn);
  }
}

TPgResultPtr TPgConnection::EndCopyIn(const QString& abandonReason) {
  const QByteArray reason = abandonReason.toUtf8();
  // An empty reason ends the COPY normally; a reason makes the server fail it with that text.
  if (PQputCopyEnd(FConn, abandonReason.isEmpty() ? nullptr : reason.constData()) != 1)
    throw EPgError::FromConnection(FConn);
  return Complete(FinalResult(FConn).release());
}

bool TPgConnection::IsBroken() const {
  return FConn && PQstatus(FConn) == CONNECTION_BAD;
}

TPgResultPtr TPgConnection::ExecSimple(const QByteArray& sql) {
  StartStatement(sql);
  return Complete(PQexec(FConn, sql.constData()));
}

TPgResultPtr TPgConnection::Complete(PGresult* first) {
  TPgResultPtr result(first);
  // COPY IN is refused by ending it with an error, and COPY OUT data is read and dropped. The
  // connection then returns to idle and the statement's final result is used instead.
  if (result && IsCopyStatus(PQresultStatus(result.get()))) {
    if (PQresultStatus(result.get()) == PGRES_COPY_IN) {
      PQputCopyEnd(FConn, "COPY FROM STDIN is not supported here");
    } else {
      char* buffer = nullptr;
      // Blocking read; it stops at -1 (end) or -2 (error).
      while (PQgetCopyData(FConn, &buffer, 0) > 0)
        PQfreemem(buffer);
    }
    result = FinalResult(FConn);
  }
  // A null result, as on a lost connection, throws too.
  if (!result || IsErrorStatus(PQresultStatus(result.get())))
    throw EPgError::FromResult(result.get(), FConn);
  return result;
}

qint64 TPgConnection::RowsAffected(const PGresult* result) {
  // Asked for every row a bulk run sends: read in place, not copied.
  if (PQresultStatus(result) == PGRES_TUPLES_OK &&
      QByteArrayView(PQcmdStatus(const_cast<PGresult*>(result))).startsWith("SELECT"))
    return 0;
  return QByteArrayView(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
}

qint64 TPgConnection::ExecSQL(const QString& sql, const QVariantList& params) {
  const TPgSqlScanner::TParsed parsed = TPgSqlScanner::ParseParams(sql);
  TPgResultPtr r;
  // No values and no placeholders take the simple query protocol, which accepts several statements
  // in one text.
  if (params.isEmpty() && parsed.ParamNames.isEmpty()) {
    r = ExecSimple(Session().EncodeText(sql));
  } else {
    TPgBindings b = BindValues(params, Session());
    r = Exec(Session().EncodeText(parsed.Sql), &b, 0);
  }
  return RowsAffected(r.get());
}

QVariant TPgConnection::SelectValue(const QString& sql, const QVariantList& params) {
  const TPgSqlScanner::TParsed parsed = TPgSqlScanner::ParseParams(sql);
  TPgBindings b = BindValues(params, Session());
  TPgResultPtr r = Exec(Session().EncodeText(parsed.Sql), &b, 0);
  // No rows, no columns or a null first value gives an invalid QVariant; otherwise the value is
  // decoded from its text form.
  if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0 || PQgetisnull(r.get(), 0, 0))
    return QVariant();
  return Session().DecodeText(PQgetvalue(r.get(), 0, 0), PQgetlength(r.get(), 0, 0));
}

std::unique_ptr<TPgConnection> TPgConnection::OpenSibling() const {
  auto c = std::make_unique<TPgConnection>();
  c->FUsername = FUsername;
  c->FPassword = FPassword;
  c->FServer = FServer;
  c->FPort = FPort;
  c->FDatabase = FDatabase;
  c->FProviderName = FProviderName;
  c->FConnectTimeout = FConnectTimeout;
  c->FSSLMode = FSSLMode;
  c->FSSLRootCert = FSSLRootCert;
  c->FSSLCert = FSSLCert;
  c->FSSLKey = FSSLKey;
  c->FService = FService;
  c->FTlsHostName = FTlsHostName;
  c->FOptions = FOptions;
  // The current client encoding becomes the sibling's initial one, so both convert text the same
  // way.
  c->FInitialEncoding = ClientEncoding();
  QString timeZone, searchPath;
  if (IsOpen()) {
    timeZone = QString::fromUtf8(PQparameterStatus(FConn, "TimeZone"));
    // Skipped while a forward-only reader holds the connection, since the query would be refused.
    if (!FUser) {
      try {
        searchPath = const_cast<TPgConnection*>(this)
                         ->SelectValue(QStringLiteral("select current_setting('search_path')"))
                         .toString();
      } catch (const Exception&) {
        // An aborted user transaction: the sibling keeps the default path.
      }
    }
  }
  c->Open();
  // Applied as session settings (false: not local to a transaction), so the sibling matches this
  // connection's time zone and search path.
  if (!timeZone.isEmpty())
    c->ExecSQL(QStringLiteral("select set_config('TimeZone', $1, false)"), {timeZone});
  if (!searchPath.isEmpty())
    c->ExecSQL(QStringLiteral("select set_config('search_path', $1, false)"), {searchPath});
  return c;
}
