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
// known_hosts file, log on with a password. Used by one thread at a time.
class TSshSession {
public:
  TSshSession(const QString& host, int port, const QString& user, const QString& knownHostsFile,
              int timeoutSeconds);
  ~TSshSession();
  TSshSession(const TSshSession&) = delete;
  TSshSession& operator=(const TSshSession&) = delete;

  // Opens the connection and runs the key exchange; throws on failure.
  void Connect();
  TSshHostKeyCheck CheckHostKey();
  // Appends the server's key to the known_hosts file; throws on failure.
  void AcceptHostKey();
  void AuthenticatePassword(const QString& password);
  void Disconnect();

  ssh_session Handle() const { return FSession; }
  // "host:port", for messages.
  QString Address() const;
  const QString& KnownHostsFile() const { return FKnownHostsFile; }

private:
  QString LibraryError() const;
  QStringList StoredFingerprints(const QString& hostEntry) const;

  ssh_session FSession = nullptr;
  QString FHost;
  int FPort;
  QString FUser;
  QString FKnownHostsFile;
};
