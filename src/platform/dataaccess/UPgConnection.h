#pragma once

#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>

#include "UPgResult.h"
#include "UPgSession.h"
#include "UStringList.h"

class TPgBackgroundRun;
class TPgBindings;

// Something that holds the connection's wire for a while (a forward-only
// query reading its rows). The connection asks it to let go before closing.
class TPgConnectionUser {
public:
  virtual ~TPgConnectionUser() = default;
  virtual void ReleaseConnection() = 0;
};

// One libpq connection with the settings of a logon. The program's one
// shared connection belongs to the logon; every query, script and catalog
// read runs on it. Browsing results open a sibling of their own (see
// OpenSibling) so the shared one never idles inside a transaction.
class TPgConnection {
public:
  TPgConnection();
  ~TPgConnection();
  TPgConnection(const TPgConnection&) = delete;
  TPgConnection& operator=(const TPgConnection&) = delete;

  // Logon settings. An SSH tunnel supplies its local end through Server and
  // Port. An empty database connects to "postgres", so the server's
  // databases can be listed before one is chosen.
  QString Username() const { return FUsername; }
  void SetUsername(const QString& v) { FUsername = v; }
  QString Password() const { return FPassword; }
  void SetPassword(const QString& v) { FPassword = v; }
  QString Server() const { return FServer; }
  void SetServer(const QString& v) { FServer = v; }
  int Port() const { return FPort; }
  void SetPort(int v) { FPort = v; }
  QString Database() const { return FDatabase; }
  void SetDatabase(const QString& v) { FDatabase = v; }
  // We never prompt; kept because logon code sets it.
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool v) { FLoginPrompt = v; }
  QString ProviderName() const { return FProviderName; }
  void SetProviderName(const QString& v) { FProviderName = v; }
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int seconds) { FConnectTimeout = seconds; }

  // TLS as libpq's sslmode and certificate files. An empty value, and the
  // mode "prefer" (libpq's own default), are not passed, so PGSSLMODE or a
  // service entry that asks for more is never weakened.
  QString SSLMode() const { return FSSLMode; }
  void SetSSLMode(const QString& v) { FSSLMode = v; }
  QString SSLRootCert() const { return FSSLRootCert; }
  void SetSSLRootCert(const QString& v) { FSSLRootCert = v; }
  QString SSLCert() const { return FSSLCert; }
  void SetSSLCert(const QString& v) { FSSLCert = v; }
  QString SSLKey() const { return FSSLKey; }
  void SetSSLKey(const QString& v) { FSSLKey = v; }
  // A named entry of the service file (~/.pg_service.conf, PGSERVICEFILE).
  // Its values apply where the logon leaves one empty (port 0 counts as
  // empty); an open connection reports the values it used.
  QString Service() const { return FService; }
  void SetService(const QString& v) { FService = v; }
  // The host name a server certificate must carry while Server is the
  // numeric address actually dialled (the local end of an SSH tunnel).
  QString TlsHostName() const { return FTlsHostName; }
  void SetTlsHostName(const QString& v) { FTlsHostName = v; }

  // While open: whether TLS protects the connection, and how.
  bool IsEncrypted() const;
  // libpq's TLS facts by name ("protocol", "cipher", "key_bits"); empty
  // while closed or not encrypted.
  QString SslAttribute(const char* name) const;
  // The sslmode in force, wherever it came from; empty while closed.
  QString EffectiveSSLMode() const;
  // One line for the status bar and the support information, e.g. "TLS
  // TLSv1.3, TLS_AES_256_GCM_SHA384, server certificate verified
  // (verify-full)"; empty while closed.
  QString SecurityText() const;

  // Provider options by name, as text. "UseUnicode" ("True"/"False"): the
  // client encoding is UTF8 and character columns are of the wide kinds.
  QString SpecificOption(const QString& name) const { return FOptions.Value(name); }
  void SetSpecificOption(const QString& name, const QString& value);
  bool UseUnicode() const;
  void SetUseUnicode(bool value);

  // Runs after every successful Open (the logon sets the client encoding).
  std::function<void(TPgConnection&)> AfterConnect;

  void Open();
  void Close();
  bool IsOpen() const;
  bool Connected() const { return IsOpen(); }

  // As the server reports them; empty while closed.
  QString ServerVersion() const;
  int ServerVersionNumber() const;
  QString ClientEncoding() const;
  // Encoding and time zone for reading values, current as of now.
  const TPgSession& Session() const;

  // Runs one statement (or several, without parameters) and returns the
  // number of rows it affected. Markers ":name" or "$n" take the values in
  // order; see TPgParam::SetValue for how each value type is sent.
  qint64 ExecSQL(const QString& sql, const QVariantList& params = {});
  // The first column of the first row, or a null QVariant when no row came.
  QVariant SelectValue(const QString& sql, const QVariantList& params = {});

  // A new connection with the same logon settings, client encoding, time
  // zone and search path, already open. AfterConnect is not run for it.
  std::unique_ptr<TPgConnection> OpenSibling() const;

  // For the layer's own classes.
  pg_conn* Handle() const { return FConn; }
  // Throws unless the connection is open and nothing is reading from it,
  // nor running a statement on another thread.
  void CheckReady() const;
  // The background run that uses the connection, while one does.
  TPgBackgroundRun* BackgroundRun() const { return FRun; }
  void SetBackgroundRun(TPgBackgroundRun* run) { FRun = run; }
  void SetUser(TPgConnectionUser* user) { FUser = user; }
  TPgConnectionUser* User() const { return FUser; }
  // One statement through the extended protocol (parameters, binary
  // results); the result when it succeeded, else throws EPgError.
  TPgResultPtr Exec(const QByteArray& sql, TPgBindings* bindings, int resultFormat);
  // A statement kept on the server under a name of its own, planned once
  // for the values of many runs; the parameters' types are the bindings'.
  QByteArray Prepare(const QByteArray& sql, TPgBindings* bindings);
  TPgResultPtr ExecPrepared(const QByteArray& name, TPgBindings* bindings, int resultFormat);
  // Drops a prepared statement; quietly does nothing while the connection
  // is closed or busy.
  void Unprepare(const QByteArray& name);
  // A COPY ... FROM STDIN fed in pieces, so a value of any size passes
  // through little memory: BeginCopyIn, PutCopyData for each piece, then
  // EndCopyIn (with a reason, to abandon the COPY) for the final result.
  void BeginCopyIn(const QByteArray& sql);
  void PutCopyData(const char* data, qint64 length);
  TPgResultPtr EndCopyIn(const QString& abandonReason = QString());
  // True when a failure left the connection unusable (the server is gone).
  bool IsBroken() const;
  // A text of any number of statements through the simple protocol.
  TPgResultPtr ExecSimple(const QByteArray& sql);
  // Rows a statement changed; rows a plain SELECT returned do not count.
  static qint64 RowsAffected(const PGresult* result);
  // The final result of a call whose first result is given: finishes COPY
  // data nobody can supply or wants, and throws for errors.
  TPgResultPtr Complete(PGresult* first);

  // Every statement starts here: the connection must be ready, and inside
  // a background run it becomes the run's (a cancelled run starts no more).
  void StartStatement(const QByteArray& sql);

private:
  void TakeServiceValues();

  QString FUsername, FPassword, FServer, FDatabase;
  int FPort = 5432;
  bool FLoginPrompt = false;
  QString FProviderName = QStringLiteral("PostgreSQL");
  int FConnectTimeout = 15;
  QString FSSLMode, FSSLRootCert, FSSLCert, FSSLKey, FService, FTlsHostName;
  TStringList FOptions;
  QString FInitialEncoding; // set on siblings: the encoding of the original
  pg_conn* FConn = nullptr;
  TPgConnectionUser* FUser = nullptr;
  std::atomic<TPgBackgroundRun*> FRun{nullptr};
  mutable TPgSession FSession;
  // The server's texts FSession was last made from.
  mutable QByteArray FSeenEncoding, FSeenTimeZone;
};
