#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "UObject.h"

class TSshSession;
class TSshForwarder;

// The SSH tunnel of a logon: logs on to an SSH server with a password and
// forwards a local port on 127.0.0.1 to HostName:DestPort as the SSH server
// resolves them. The database connection then goes to 127.0.0.1:LocalPort.
class TSSHConnection : public TObject {
public:
  TSSHConnection();
  ~TSSHConnection() override;
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  // Opens the SSH session and the forwarding, closing any earlier ones
  // first; throws on failure and leaves nothing open then.
  void Start();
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
  // Always "Password": the tunnel logs on by password only.
  const QString& AuthenticationKind() const { return FAuthenticationKind; }
  // The local end; probing starts here and it keeps its value between starts.
  int LocalPort() const { return FLocalPort; }
  void SetLocalPort(int value) { FLocalPort = value; }
  // The database port at the far end, set before each start.
  int DestPort() const { return FDestPort; }
  void SetDestPort(int value) { FDestPort = value; }

  // Asks whether to trust a server key seen for the first time (true to
  // trust it); unset where nobody can answer (command-line runs), and such
  // keys are then refused.
  std::function<bool(const QString& question)> OnConfirmUnknownKey;

  // Where accepted host keys are kept (OpenSSH known_hosts format).
  static QString KeyStorageFile();

  static constexpr int FirstLocalPort = 4217;
  static constexpr int LocalPortCandidates = 20;
  static constexpr int TimeoutSeconds = 15;

protected:
  // Runs before each connect: a fresh session with the current settings.
  virtual void RefreshClientSettings();
  // Decides whether the server's host key is trusted; throws when not.
  virtual void ValidateServerKey();
  // Takes the first free port from LocalPort upward and listens on it.
  void ChooseLocalPort();

private:
  std::unique_ptr<TSshSession> FClient;
  std::unique_ptr<TSshForwarder> FChannel;
  QString FHostName;
  int FPort = 0;
  QString FUserName;
  QString FAuthenticationKind = QStringLiteral("Password");
  QString FPassword;
  int FLocalPort = FirstLocalPort;
  int FDestPort = 0;
};
