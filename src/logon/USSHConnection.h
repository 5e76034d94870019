#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "UObject.h"

class TPgConnection;
class TSshSession;
class TSshForwarder;

// One SSH server on the way to the database.
struct TSshHop {
  QString Host; // as dialled: an alias's HostName
  int Port = 22;
  QString User;
  QStringList KeyFiles; // IdentityFile of its ssh configuration
};

// Where the tunnel goes: the jump hosts in order, then the SSH server whose
// side the database is on; and the entries of ~/.ssh/config that said so.
struct TSshRoute {
  std::vector<TSshHop> Hops;
  QStringList ConfigEntries;
  const TSshHop& Target() const { return Hops.back(); }
  // "deploy@db.internal:22 through admin@bastion:2222".
  QString Text() const;
};

// The SSH tunnel of a logon: logs on to an SSH server (through jump hosts
// when asked, by password, key, ssh-agent or all of them in turn) and
// forwards a local port on 127.0.0.1 to HostName:DestPort as the SSH server
// resolves them. The database connection then goes to 127.0.0.1:LocalPort.
// Host aliases of ~/.ssh/config apply as in ssh (HostName, Port, User,
// IdentityFile, ProxyJump); every server's key is checked against the data
// folder's known_hosts.
class TSSHConnection : public TObject {
public:
  TSSHConnection();
  ~TSSHConnection() override;
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  // Opens the SSH session and the forwarding, closing any earlier ones
  // first; throws on failure and leaves nothing open then.
  void Start();
  // Starts the tunnel to the connection's port and points the connection
  // at its local end. A connection that verifies the server's certificate
  // checks it against the name of the server the tunnel leads to.
  void StartFor(TPgConnection& connection);
  // Closes the forwarding and the session; harmless when nothing is open.
  void Stop();
  // True while the forwarding runs.
  bool IsForwarding() const;
  // Why the last relayed connection failed or the forwarding ended (for
  // example, the SSH server could not reach the database); empty when none.
  QString LastRelayError() const;

  const QString& HostName() const { return FHostName; }
  void SetHostName(const QString& value) { FHostName = value; }
  int Port() const { return FPort; }
  void SetPort(int value) { FPort = value; }
  const QString& UserName() const { return FUserName; }
  void SetUserName(const QString& value) { FUserName = value; }
  const QString& Password() const { return FPassword; }
  void SetPassword(const QString& value) { FPassword = value; }
  // "Password" at creation, "key", "agent" or "auto", in any letter case;
  // other texts fail the start.
  const QString& AuthenticationKind() const { return FAuthenticationKind; }
  void SetAuthenticationKind(const QString& value) { FAuthenticationKind = value; }
  const QString& KeyFile() const { return FKeyFile; }
  void SetKeyFile(const QString& value) { FKeyFile = value; }
  // Holds the passphrase typed at the prompt after a start.
  const QString& KeyPassphrase() const { return FKeyPassphrase; }
  void SetKeyPassphrase(const QString& value) { FKeyPassphrase = value; }
  // Jump hosts, "[user@]host[:port]" separated by commas; empty leaves it
  // to ~/.ssh/config, "none" turns its ProxyJump off.
  const QString& Jump() const { return FJump; }
  void SetJump(const QString& value) { FJump = value; }
  // Asks for a key's passphrase when none was given or it was wrong; unset
  // where nobody can answer (command-line runs).
  std::function<bool(const QString& prompt, QString& passphrase)> OnAskPassphrase;

  // The way the current settings lead, from ~/.ssh/config and the jump
  // hosts; throws for a setting that names no server.
  TSshRoute PlanRoute() const;
  // The way the last start took.
  const TSshRoute& Route() const { return FRoute; }
  // After a start: each server's known_hosts name, key type and
  // fingerprint, jump hosts first.
  const QStringList& HostKeys() const { return FHostKeys; }
  // The local end; probing starts here and it keeps its value between starts.
  int LocalPort() const { return FLocalPort; }
  void SetLocalPort(int value) { FLocalPort = value; }
  // The database port at the far end, set before each start.
  int DestPort() const { return FDestPort; }
  void SetDestPort(int value) { FDestPort = value; }

  // Asks whether to trust a server key seen for the first time (true to
  // trust it); the title names the server, as through a jump host several
  // may ask in turn. Unset where nobody can answer (command-line runs), and
  // such keys are then refused.
  std::function<bool(const QString& title, const QString& question)> OnConfirmUnknownKey;

  // Where accepted host keys are kept (OpenSSH known_hosts format).
  static QString KeyStorageFile();

  static constexpr int FirstLocalPort = 4217;
  static constexpr int LocalPortCandidates = 20;
  static constexpr int TimeoutSeconds = 15;
  // Jump hosts whose own ProxyJump leads on are followed this far.
  static constexpr int MaxHops = 8;

protected:
  // Runs before each connect: a fresh session with the current settings.
  virtual void RefreshClientSettings();
  // Decides whether the server's host key is trusted; throws when not.
  virtual void ValidateServerKey(TSshSession& session);
  // Takes the first free port from LocalPort upward and listens on it.
  void ChooseLocalPort();

private:
  // A jump host's session and the relay that joins it to the next server.
  struct TJump {
    std::unique_ptr<TSshSession> Session;
    std::unique_ptr<TSshForwarder> Relay;
  };
  void AddJumps(const QString& jumps, const QString& fallbackUser, TSshRoute& route,
                int depth) const;

  std::vector<TJump> FJumps;
  std::unique_ptr<TSshSession> FClient;
  std::unique_ptr<TSshForwarder> FChannel;
  TSshRoute FRoute;
  QStringList FHostKeys;
  QString FHostName;
  int FPort = 0;
  QString FUserName;
  QString FAuthenticationKind = QStringLiteral("Password");
  QString FPassword;
  QString FKeyFile;
  QString FKeyPassphrase;
  QString FJump;
  int FLocalPort = FirstLocalPort;
  int FDestPort = 0;
};
