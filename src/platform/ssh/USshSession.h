#pragma once

#include <QString>
#include <QStringList>
#include <libssh/libssh.h>

// How the server's host key compares with the keys stored for it.
struct TSshHostKeyCheck {
  enum TState { Known, Unknown, Changed };
  TState State = Unknown;
  // The name the key is stored under: "host", or "[host]:port" off port 22.
  QString HostEntry;
  QString KeyType;
  QString Fingerprint; // "SHA256:" + base64, as ssh-keygen -l shows it
  int Bits = 0;
  // Fingerprints of the stored keys that did not match (when Changed).
  QStringList StoredFingerprints;
};

// One SSH client session: connect, check the host key against an OpenSSH
// known_hosts file, log on. Used by one thread at a time.
class TSshSession {
public:
  // With socketFd, the session runs over that connected socket (a relay
  // through a jump host) and closes it; host and port still name the server
  // for known_hosts and messages.
  TSshSession(const QString& host, int port, const QString& user, const QString& knownHostsFile,
              int timeoutSeconds, int socketFd = -1);
  ~TSshSession();
  TSshSession(const TSshSession&) = delete;
  TSshSession& operator=(const TSshSession&) = delete;

  // Opens the connection and runs the key exchange; throws on failure.
  void Connect();
  TSshHostKeyCheck CheckHostKey();
  // Appends the server's key to the known_hosts file; throws on failure.
  void AcceptHostKey();
  void AuthenticatePassword(const QString& password);
  // Tries the "none" method: true when that logged the user on. Otherwise
  // AuthMethods tells what the server offers (SSH_AUTH_METHOD_...).
  bool AuthenticateNone();
  int AuthMethods();
  void Disconnect();

  ssh_session Handle() const { return FSession; }
  // "host:port", for messages.
  QString Address() const;
  const QString& Host() const { return FHost; }
  int Port() const { return FPort; }
  const QString& KnownHostsFile() const { return FKnownHostsFile; }
  const QString& User() const { return FUser; }
  QString LibraryError() const;

private:
  QStringList StoredFingerprints(const QString& hostEntry) const;
  void CloseSocket();

  ssh_session FSession = nullptr;
  QString FHost;
  int FPort;
  QString FUser;
  QString FKnownHostsFile;
  int FGivenFd = -1; // the socket handed over, if any
  int FOwnFd = -1;   // our second handle of it
};
