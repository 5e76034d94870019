#pragma once

#include <QString>
#include <QStringList>
#include <ostream>

// What the fixtures of this test run provide.
struct TTestEnv {
  // The temporary home of this test process.
  static QString Home();
  static QString SourceDir();
  static QString BinaryDir();
  // The fixtures' state folder (SV_TEST_ENV_DIR).
  static QString StateDir();
  // A value from a fixture's env file ("pg.env": PGHOST, PGPORT, PGUSER,
  // PGPASSWORD, PGDATABASE); empty when the fixture did not run.
  static QString Value(const QString& file, const QString& key);

  static QString PgHost() { return Value("pg.env", "PGHOST"); }
  static int PgPort() { return Value("pg.env", "PGPORT").toInt(); }
  static QString PgUser() { return Value("pg.env", "PGUSER"); }
  static QString PgPassword() { return Value("pg.env", "PGPASSWORD"); }
  static QString PgDatabase() { return Value("pg.env", "PGDATABASE"); }
  // The program the command-line tests run: the one named by SV_PROGRAM
  // (CTest sets it, once for each program), else the desktop program.
  static QString Program();
  // Its file name, as it names itself in messages ("sorvanto-cli").
  static QString ProgramName();
  // Runs psql on the fixture's cluster; returns its standard output and
  // fails the test when psql fails.
  static QString Psql(const QString& sql, const QString& database = QString());
};

// Inside a test: stops it with a failure when the PostgreSQL fixture is absent.
#define SV_REQUIRE_PG()                                                                            \
  do {                                                                                             \
    if (TTestEnv::PgPort() == 0)                                                                   \
      FAIL() << "the PostgreSQL fixture did not run (no pg.env in "                                \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

// What the sshd fixture provides ("sshd.env").
struct TSshEnv {
  static QString Value(const char* key) { return TTestEnv::Value("sshd.env", key); }
  static QString Host() { return Value("SSHHOST"); }
  static int Port() { return Value("SSHPORT").toInt(); }
  static QString User() { return Value("SSHUSER"); }
  static QString Password() { return Value("SSHPASSWORD"); }
  // "SHA256:..." as ssh-keygen -l shows it.
  static QString KeySha256() { return Value("SSHKEYSHA256"); }
  static int KeyBits() { return Value("SSHKEYBITS").toInt(); }
  // The server's line in an OpenSSH known_hosts file.
  static QString KnownHostLine() { return Value("SSHKNOWNHOST"); }
};

// What the sshkeys fixture provides ("sshkeys.env"): two key-only servers,
// the second a jump host, and the client keys.
struct TSshKeyEnv {
  static QString Value(const char* key) { return TTestEnv::Value("sshkeys.env", key); }
  static QString Host() { return Value("KEYHOST"); }
  static int Port() { return Value("KEYPORT").toInt(); }
  static QString User() { return Value("KEYUSER"); }
  static QString KnownHostLine() { return Value("KEYKNOWNHOST"); }
  static QString KeySha256() { return Value("KEYSHA256"); }
  static int JumpPort() { return Value("JUMPPORT").toInt(); }
  static QString JumpKnownHostLine() { return Value("JUMPKNOWNHOST"); }
  static QString JumpKeySha256() { return Value("JUMPSHA256"); }
  // A client key file by name: "id_ed25519" (no passphrase),
  // "id_ed25519_pass", "id_rsa_pem" (both with Passphrase()).
  static QString Key(const QString& name) { return Value("KEYDIR") + u'/' + name; }
  static QString Passphrase() { return Value("KEYPASSPHRASE"); }
};

#define SV_REQUIRE_SSHKEYS()                                                                       \
  do {                                                                                             \
    SV_REQUIRE_PG();                                                                               \
    if (TSshKeyEnv::Port() == 0)                                                                   \
      FAIL() << "the sshkeys fixture did not run (no sshkeys.env in "                              \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

// What the pgtls fixture provides ("pgtls.env"): a cluster with TLS whose
// certificate names "localhost" only.
struct TPgTlsEnv {
  static QString Value(const char* key) { return TTestEnv::Value("pgtls.env", key); }
  static QString Host() { return Value("TLSHOST"); }
  static int Port() { return Value("TLSPORT").toInt(); }
  static QString User() { return Value("TLSUSER"); }
  static QString Password() { return Value("TLSPASSWORD"); }
  static QString CA() { return Value("TLSCA"); }
  static QString WrongCA() { return Value("TLSWRONGCA"); }
  // The role that logs on by its client certificate alone.
  static QString CertUser() { return Value("TLSCERTUSER"); }
  static QString ClientCert() { return Value("TLSCLIENTCERT"); }
  static QString ClientKey() { return Value("TLSCLIENTKEY"); }
};

#define SV_REQUIRE_PGTLS()                                                                         \
  do {                                                                                             \
    if (TPgTlsEnv::Port() == 0)                                                                    \
      FAIL() << "the pgtls fixture did not run (no pgtls.env in "                                  \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

#define SV_REQUIRE_SSHD()                                                                          \
  do {                                                                                             \
    SV_REQUIRE_PG();                                                                               \
    if (TSshEnv::Port() == 0)                                                                      \
      FAIL() << "the sshd fixture did not run (no sshd.env in "                                    \
             << qPrintable(TTestEnv::StateDir()) << ")";                                           \
  } while (0)

// Readable texts in assertion messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
  *os << '{' << l.join(QStringLiteral(", ")).toStdString() << '}';
}
