/*
 * Tests logons against the TLS PostgreSQL cluster and the SSH server of the test fixtures. They
 * cover sslmode choices and certificate checks, the status text a connection reports, TLS keys in
 * task files, libpq's password and service files, the exit code of a command-line run, and
 * verify-full through an SSH tunnel. Before each test the fixture registers the PostgreSQL classes
 * and takes a TDBLogon from a new factory. The tests log on from command-line keys or a task-file
 * section and then ask the server itself to confirm what the connection reports. The last test
 * checks that --help and the manual page name every logon key.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestEnv.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UException.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresDBLogonOption.h"
#include "USSHConnection.h"
#include "UStringList.h"

// Logons to the TLS cluster of the pgtls fixture, whose certificate names
// "localhost" only.

namespace {

class TlsLogonTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The classes must be registered before the factory is created by the name "PostgreSQL".
    RegisterPostgresClasses();
    Factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
    Logon = Factory->GetDBLogon();
  }

  // The command-line keys of a logon to the TLS cluster as postgres.
  static TStringList Params(const QStringList& extra) {
    // Starts from a password logon as the fixture's user. Each extra "key=value" replaces or adds
    // a key: the key is the text before the first "=" and the value is the rest. So "password="
    // sets an empty password, and later "=" signs stay in the value.
    TStringList params({"server=" + TPgTlsEnv::Host(), "port=" + QString::number(TPgTlsEnv::Port()),
                        "username=" + TPgTlsEnv::User(), "password=" + TPgTlsEnv::Password(),
                        "database=postgres"});
    for (const QString& e : extra)
      params.SetValue(e.section('=', 0, 0), e.section('=', 1));
    return params;
  }

  // Logs on; the error message, empty when the connection is open.
  QString LogonError(const TStringList& params) {
    try {
      // A false return without an exception becomes "not connected", so it cannot be taken for
      // success, which is the empty string.
      if (!Logon->LogonFromParams(params))
        return "not connected";
    } catch (const Exception& e) {
      return e.Message();
    }
    return QString();
  }

  // The earlier copy is removed first because QFile::copy does not overwrite an existing file.
  static QString CopyWithMode(const QString& file, const QString& name, mode_t mode) {
    const QString copy = TTestEnv::Home() + u'/' + name;
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(file, copy));
    EXPECT_EQ(::chmod(QFile::encodeName(copy).constData(), mode), 0);
    return copy;
  }

  // The file is made 0600 because libpq ignores a password file that others may read.
  static void WriteFile(const QString& name, const QString& text) {
    QFile f(TTestEnv::Home() + u'/' + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
    f.close();
    ::chmod(QFile::encodeName(f.fileName()).constData(), 0600);
  }

  std::unique_ptr<TDBObjectFactory> Factory;
  TDBLogon* Logon = nullptr;
};

} // namespace

TEST_F(TlsLogonTest, SslModesCertificatesAndWhatTheStatusSays) {
  SV_REQUIRE_PGTLS();
  const QString ca = "sslrootcert=" + TPgTlsEnv::CA();
  // A copy of the client key readable by everyone (0644), which libpq refuses to use.
  const QString openKey = CopyWithMode(TPgTlsEnv::ClientKey(), "open.key", 0644);
  const QString certUser = "username=" + TPgTlsEnv::CertUser();
  const QString cert = "sslcert=" + TPgTlsEnv::ClientCert();
  struct {
    const char* name;
    QStringList keys;
    QString error;    // a part of the message; empty: the logon works
    QString user;     // the role the server sees
    QString security; // the start of the status text
  } cases[] = {
      {"verify-full with the CA", {"sslmode=verify-full", ca}, "", "postgres", "TLS TLSv1.3, "},
      {"verify-full with another CA",
       {"sslmode=verify-full", "sslrootcert=" + TPgTlsEnv::WrongCA()},
       "certificate verify failed",
       "",
       ""},
      {"verify-full with a name the certificate lacks",
       {"server=127.0.0.1", "sslmode=verify-full", ca},
       "does not match host name \"127.0.0.1\"",
       "",
       ""},
      {"verify-ca does not check the name",
       {"server=127.0.0.1", "sslmode=verify-ca", ca},
       "",
       "postgres",
       "TLS TLSv1.3, "},
      {"client certificate",
       {certUser, "password=", "sslmode=verify-full", ca, cert, "sslkey=" + TPgTlsEnv::ClientKey()},
       "",
       TPgTlsEnv::CertUser(),
       "TLS TLSv1.3, "},
      {"client key others may read",
       {certUser, "password=", "sslmode=verify-full", ca, cert, "sslkey=" + openKey},
       "has group or world access",
       "",
       ""},
      {"no TLS", {"sslmode=disable"}, "", "postgres", "Not encrypted (sslmode disable)"},
      {"prefer, the default", {}, "", "postgres", "TLS TLSv1.3, "},
  };
  for (auto& c : cases) {
    const QString error = LogonError(Params(c.keys));
    // A failed logon must carry the command-line prefix and the libpq reason, leave no connection
    // open and not contain the password.
    if (!c.error.isEmpty()) {
      EXPECT_TRUE(error.startsWith("Can not via cmd login database postgres. ") &&
                  error.contains(c.error))
          << c.name << ": " << qPrintable(error);
      EXPECT_FALSE(Logon->IsConnected()) << c.name;
      EXPECT_FALSE(error.contains(TPgTlsEnv::Password())) << c.name << ": the password leaked";
      continue;
    }
    ASSERT_EQ(error, QString()) << c.name;
    TPgConnection* connection = Logon->Connection();
    EXPECT_EQ(connection->SelectValue("select current_user").toString(), c.user) << c.name;
    const QString security = connection->SecurityText();
    EXPECT_TRUE(security.startsWith(c.security)) << c.name << ": " << qPrintable(security);
    // What the server says about the connection agrees.
    const bool encrypted =
        connection->SelectValue("select ssl from pg_stat_ssl where pid = pg_backend_pid()")
            .toString() == "t";
    EXPECT_EQ(connection->IsEncrypted(), encrypted) << c.name;
    if (encrypted) {
      EXPECT_EQ(connection->SslAttribute("cipher"),
                connection
                    ->SelectValue("select cipher from pg_stat_ssl where pid = "
                                  "pg_backend_pid()")
                    .toString())
          << c.name;
    }
    // Cases without an sslmode key, such as the default prefer case, give an empty mode here, so
    // whether the connection is encrypted picks the ending. For example, "sslmode=disable" is not
    // encrypted and ends in "(sslmode disable)".
    const QString mode = Params(c.keys).Value("sslmode");
    const QString check = mode == "verify-full" ? "server certificate verified (verify-full)"
                          : mode == "verify-ca"
                              ? "checked against the CA, host name not (verify-ca)"
                          : encrypted ? "server certificate not checked (sslmode prefer)"
                                      : "(sslmode disable)";
    EXPECT_TRUE(security.endsWith(check)) << c.name << ": " << qPrintable(security);
    // Each case ends logged off so that the next one starts without a connection.
    Logon->Logoff();
  }
}

// A logon by client certificate, with no password, saved to a task-file section and logged on from
// there.
TEST_F(TlsLogonTest, TaskFileSectionsCarryTheTlsSettings) {
  SV_REQUIRE_PGTLS();
  const QString task = TTestEnv::Home() + "/tls.elt";
  TPostgresDBLogonOption o;
  o.Server = TPgTlsEnv::Host();
  o.Port = QString::number(TPgTlsEnv::Port());
  o.Username = TPgTlsEnv::CertUser();
  o.Database = "postgres";
  o.UseUnicode = "True";
  o.SSLMode = "verify-full";
  o.SSLRootCert = TPgTlsEnv::CA();
  o.SSLCert = TPgTlsEnv::ClientCert();
  o.SSLKey = TPgTlsEnv::ClientKey();
  o.SaveToIni(task, "SourceDB");
  ASSERT_TRUE(Logon->LogonFromIni(task, "SourceDB"));
  EXPECT_EQ(Logon->Connection()->SelectValue("select current_user").toString(),
            TPgTlsEnv::CertUser());
  EXPECT_TRUE(Logon->Connection()->SecurityText().endsWith("(verify-full)"));
  Logon->Logoff();

  // The same section saved with the defaults again holds no TLS keys.
  o.SSLMode = "prefer";
  o.SSLRootCert = o.SSLCert = o.SSLKey = "";
  o.SaveToIni(task, "SourceDB");
  QFile f(task);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_FALSE(f.readAll().contains("SSL")) << "stale TLS keys stayed in the task file";
}

TEST_F(TlsLogonTest, PgpassAndServiceFilesAreUsed) {
  SV_REQUIRE_PGTLS();
  // A libpq password file line: host:port:database:user:password, with "*" matching any database.
  WriteFile("pgpass", QString("localhost:%1:*:%2:%3\n")
                          .arg(TPgTlsEnv::Port())
                          .arg(TPgTlsEnv::User(), TPgTlsEnv::Password()));
  WriteFile("services", QString("[tlsdb]\nhost=localhost\nport=%1\ndbname=postgres\n"
                                "sslmode=verify-full\nsslrootcert=%2\n")
                            .arg(TPgTlsEnv::Port())
                            .arg(TPgTlsEnv::CA()));
  // libpq reads these variables; they are unset at the end so that later tests use the defaults
  // again.
  qputenv("PGPASSFILE", (TTestEnv::Home() + "/pgpass").toUtf8());
  qputenv("PGSERVICEFILE", (TTestEnv::Home() + "/services").toUtf8());
  // An empty password: the one of the password file.
  EXPECT_EQ(LogonError(Params({"password="})), QString());
  Logon->Logoff();

  // A service entry: its server, port, database and TLS settings apply (the
  // default "prefer" does not weaken its verify-full), and the connection
  // reports what it used.
  EXPECT_EQ(LogonError(TStringList({"service=tlsdb", "username=" + TPgTlsEnv::User()})), QString());
  TPgConnection* c = Logon->Connection();
  EXPECT_EQ(c->Server(), "localhost");
  EXPECT_EQ(c->Port(), TPgTlsEnv::Port());
  EXPECT_EQ(c->Database(), "postgres");
  EXPECT_TRUE(c->SecurityText().endsWith("(verify-full)")) << qPrintable(c->SecurityText());
  // The logon name is built from the values the connection actually used, so it shows the
  // service's host and port.
  EXPECT_EQ(Logon->LogonOption()->GetLogonName(*c),
            QString("postgres@localhost:%1:postgres").arg(TPgTlsEnv::Port()));
  // Browsing connections reach the same server.
  std::unique_ptr<TPgConnection> sibling = c->OpenSibling();
  EXPECT_TRUE(sibling->IsEncrypted());
  Logon->Logoff();

  const QString error = LogonError(TStringList({"service=nosuch", "username=x"}));
  EXPECT_TRUE(error.contains("definition of service \"nosuch\" not found")) << qPrintable(error);
  qunsetenv("PGPASSFILE");
  qunsetenv("PGSERVICEFILE");
}

TEST_F(TlsLogonTest, CommandLineRunFailsWithExitCode1OnAnUnverifiedServer) {
  SV_REQUIRE_PGTLS();
  WriteFile("pw", TPgTlsEnv::Password() + "\n");
  WriteFile("q.sql", "select 1;\n");
  const QString log = TTestEnv::Home() + "/run.log";
  struct {
    const char* name;
    QString server;
    int exitCode;
    QString logPart;
  } cases[] = {
      {"certificate for another name", "127.0.0.1", 1, "does not match host name \"127.0.0.1\""},
      {"certificate verified", "localhost", 0, "end execute sql."},
  };
  for (auto& c : cases) {
    QFile::remove(log);
    QProcess p;
    p.start(TTestEnv::Program(),
            {"server=" + c.server, "port=" + QString::number(TPgTlsEnv::Port()),
             "username=" + TPgTlsEnv::User(), "passwordfile=" + TTestEnv::Home() + "/pw",
             "database=postgres", "sslmode=verify-full", "sslrootcert=" + TPgTlsEnv::CA(),
             "sql=" + TTestEnv::Home() + "/q.sql", "logfile=" + log});
    // Allows the run 60 seconds.
    ASSERT_TRUE(p.waitForFinished(60000)) << c.name;
    EXPECT_EQ(p.exitCode(), c.exitCode) << c.name << ": " << p.readAllStandardError().constData();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.name;
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(c.logPart)) << c.name << ": " << qPrintable(text);
  }
}

TEST_F(TlsLogonTest, VerifyFullThroughTheTunnelChecksTheDatabaseServersName) {
  SV_REQUIRE_PGTLS();
  SV_REQUIRE_SSHD();
  // The SSH server is "localhost", the name the database's certificate
  // carries; the connection itself goes to the tunnel's 127.0.0.1 end.
  {
    // The folder of the known-hosts file may not exist yet.
    QDir().mkpath(QFileInfo(TSSHConnection::KeyStorageFile()).path());
    QFile known(TSSHConnection::KeyStorageFile());
    ASSERT_TRUE(known.open(QIODevice::WriteOnly));
    known.write(TSshEnv::KnownHostLine().replace("[127.0.0.1]", "[localhost]").toUtf8() + '\n');
  }
  const QString task = TTestEnv::Home() + "/tunnel-tls.elt";
  TPostgresDBLogonOption o;
  o.Server = "unused";
  o.Port = QString::number(TPgTlsEnv::Port());
  o.Username = TPgTlsEnv::User();
  o.Password = TPgTlsEnv::Password();
  o.Database = "postgres";
  o.SSLMode = "verify-full";
  o.SSLRootCert = TPgTlsEnv::CA();
  o.UseSSH = true;
  o.SSHOption()->SSHHost = "localhost";
  o.SSHOption()->SSHPort = TSshEnv::Port();
  o.SSHOption()->SSHUserName = TSshEnv::User();
  o.SSHOption()->SSHPassword = TSshEnv::Password();
  o.SaveToIni(task, "SourceDB");
  ASSERT_TRUE(Logon->LogonFromIni(task, "SourceDB"));
  EXPECT_EQ(Logon->Connection()->Server(), "127.0.0.1");
  // The logon's status text is the connection's TLS text followed by the tunnel's user, host and
  // port.
  EXPECT_EQ(Logon->SecurityText(), Logon->Connection()->SecurityText() +
                                       "; through the SSH tunnel to " + TSshEnv::User() +
                                       "@localhost:" + QString::number(TSshEnv::Port()));
  EXPECT_TRUE(Logon->Connection()->SecurityText().endsWith("(verify-full)"));
}

// Every TLS, service and SSH key setting must appear both in the program's --help output and on
// the manual's logon page.
TEST(LogonKeys, HelpAndManualNameEveryLogonKey) {
  QProcess p;
  p.start(TTestEnv::Program(), {"--help"});
  ASSERT_TRUE(p.waitForFinished(30000));
  const QString help = QString::fromUtf8(p.readAllStandardOutput());
  QFile page(TTestEnv::SourceDir() + "/docs/manual/logon/postgresql_logon.html");
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString manual = QString::fromUtf8(page.readAll());
  for (const char* key : {"service=", "sslmode=", "sslrootcert=", "sslcert=", "sslkey=", "Service",
                          "SSLMode", "SSLRootCert", "SSLCert", "SSLKey", "SSHAuth", "SSHKeyFile",
                          "SSHKeyPassphrase", "SSHJump", "verify-full", "agent"}) {
    EXPECT_TRUE(help.contains(key)) << "--help lacks " << key;
    EXPECT_TRUE(manual.contains(key)) << "the manual's logon page lacks " << key;
  }
}
