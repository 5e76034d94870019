#pragma once

#include <QString>
#include <QStringList>
#include <libpq-fe.h>
#include <memory>
#include <ostream>

#include "TestEnv.h"

class TSSHConnection;

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}

// What the sshd fixture provides.
struct TSshEnv {
  static QString Value(const char* key) { return TTestEnv::Value("sshd.env", key); }
  static QString Host() { return Value("SSHHOST"); }
  static int Port() { return Value("SSHPORT").toInt(); }
  static QString User() { return Value("SSHUSER"); }
  static QString Password() { return Value("SSHPASSWORD"); }
  static QString KeyMd5() { return Value("SSHKEYMD5"); }
  static int KeyBits() { return Value("SSHKEYBITS").toInt(); }
  // The server's line in an OpenSSH known_hosts file.
  static QString KnownHostLine() { return Value("SSHKNOWNHOST"); }
};

#define SV_REQUIRE_SSHD()                                                                          \
  do {                                                                                             \
    SV_REQUIRE_PG();                                                                               \
    if (TSshEnv::Port() == 0)                                                                      \
      FAIL() << "the sshd fixture did not run (no sshd.env in "                                    \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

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

// Starts a new tunnel as a window-mode run of the program would; returns the
// error, empty when the tunnel runs.
QString StartInWindowMode();
