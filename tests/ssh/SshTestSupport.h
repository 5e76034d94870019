#pragma once

#include <QString>
#include <QStringList>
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

// Starts a new tunnel as the logon dialog of a window run would; returns the
// error, empty when the tunnel runs.
QString StartInWindowMode();
