#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <libpq-fe.h>
#include <memory>

#include "TestEnv.h"

class TSSHConnection;

// A tunnel to the fixture's server whose far end is the PostgreSQL fixture.
std::unique_ptr<TSSHConnection> MakeTunnel();
// Starts the tunnel; returns the error, empty when it runs.
QString StartError(TSSHConnection& tunnel);
// Stores the fixture server's key as accepted.
void TrustServer();
QString ReadKnownHosts();

// A libpq connection through 127.0.0.1:port; closed when it goes.
struct TPgLink {
  PGconn* Conn = nullptr;
  explicit TPgLink(int port);
  ~TPgLink() { PQfinish(Conn); }
  bool Ok() const { return PQstatus(Conn) == CONNECTION_OK; }
  QString Error() const { return QString::fromUtf8(PQerrorMessage(Conn)); }
  // The first value of the result, or empty on error.
  QString Scalar(const char* sql);
};

// First of count consecutive loopback ports that nothing uses, away from the
// tunnel's default range so parallel tests do not meet there.
int FreePortRange(int count);
// The addresses something listens on at the port ("127.0.0.1", "0.0.0.0", "::").
QStringList ListeningAddresses(int port);
int OpenFileCount();
int ThreadCount();

// Starts a new tunnel (MakeTunnel's by default) as the logon dialog of a window
// run would; returns the error, empty when the tunnel runs.
QString StartInWindowMode(const std::function<std::unique_ptr<TSSHConnection>()>& make = [] {
  return MakeTunnel();
});

// A tunnel to the key-only server of the sshkeys fixture, far end the
// PostgreSQL fixture, logging on with auth ("key", "agent", "auto" ...).
std::unique_ptr<TSSHConnection> MakeKeyTunnel(const QString& auth);
// Stores the key-only server's and the jump host's keys as accepted.
void TrustKeyServers();
// A copy of one of the fixture's client keys in ~/.ssh under name, with
// the given mode; returns its path.
QString InstallKey(const QString& fixtureKey, const QString& name = QString(), int mode = 0600);
// The ports this process's open TCP connections lead to: a tunnel through
// a jump host holds a connection to the jump host only.
QList<int> ConnectedPorts();

// A real ssh-agent of this test process, with the given keys added; the
// process's SSH_AUTH_SOCK names it while it lives.
struct TSshAgent {
  QProcess Process;
  QString Socket;
  explicit TSshAgent(const QStringList& keys);
  ~TSshAgent();
};
