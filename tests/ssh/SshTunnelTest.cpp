/*
 * Drives TSSHConnection against the live SSH and PostgreSQL fixtures and checks it end to end. The
 * tests cover forwarding only on loopback, relaying several large transfers at once, choosing
 * local ports, reporting logon and destination failures, and handling unknown or changed host
 * keys. Each test first requires the SSH fixture. It then usually trusts the server key, builds a
 * tunnel with MakeTunnel and starts it through StartError. Results are checked with libpq links,
 * /proc counts and a scripted message handler that records and answers dialogs.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QTcpServer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SshTestSupport.h"
#include "TScriptedMessageHandler.h"
#include "UException.h"
#include "USSHConnection.h"
#include "USshKeyInfo.h"
#include "USystemInfo.h"

namespace {

// The text is compared character for character with the dialog, including the \r\n line breaks, so
// any change to the wording must be made in both places.
QString ExpectedQuestion() {
  return QStringLiteral("The authenticity of server can not be verified.\r\n"
                        "Fingerprint for the key received from server: %1.\r\n"
                        "Key length: %2 bits.\r\n"
                        "Are you sure you want to continue connecting?")
      .arg(TSshEnv::KeySha256())
      .arg(TSshEnv::KeyBits());
}

// A socket bound to the port without listening: not seen by the port probe,
// yet the port cannot be had.
struct TBoundSocket {
  int Fd;
  // The socket is never closed before the destructor, so the port stays held for the object's
  // whole scope.
  explicit TBoundSocket(int port) : Fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::bind(Fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << port;
  }
  ~TBoundSocket() { ::close(Fd); }
};

} // namespace

TEST(SshTunnel, DatabaseConnectionGoesThroughTheTunnelOnLoopbackOnly) {
  SV_REQUIRE_SSHD();
  TrustServer();
  TScriptedMessageHandler boxes;
  auto tunnel = MakeTunnel();
  // A new tunnel offers port 4217 and password logon before anything starts.
  EXPECT_EQ(tunnel->LocalPort(), 4217);
  EXPECT_EQ(tunnel->AuthenticationKind(), "Password");
  EXPECT_FALSE(tunnel->IsForwarding());

  ASSERT_EQ(StartError(*tunnel), QString());
  ASSERT_TRUE(tunnel->IsForwarding());
  const int port = tunnel->LocalPort();
  // The chosen port must lie in the 20 candidates 4217..4236, since a taken default makes the
  // tunnel move up.
  EXPECT_GE(port, 4217);
  EXPECT_LE(port, 4236);
  EXPECT_EQ(ListeningAddresses(port), QStringList{"127.0.0.1"})
      << "the forwarded port must not be reachable from other hosts";
  {
    TPgLink pg(port);
    ASSERT_TRUE(pg.Ok()) << qPrintable(pg.Error());
    // The far end is the fixture's server, reached as the SSH server sees it.
    EXPECT_EQ(pg.Scalar("SELECT inet_server_port()").toInt(), TTestEnv::PgPort());
    EXPECT_EQ(pg.Scalar("SELECT current_user"), TTestEnv::PgUser());
  }
  // Starting a running tunnel starts it afresh on the same port.
  ASSERT_EQ(StartError(*tunnel), QString());
  EXPECT_EQ(tunnel->LocalPort(), port);
  {
    TPgLink pg(port);
    EXPECT_TRUE(pg.Ok()) << qPrintable(pg.Error());
  }
  EXPECT_TRUE(boxes.Shown.isEmpty()) << "a stored key must not be asked about";

  tunnel->Stop();
  EXPECT_FALSE(tunnel->IsForwarding());
  // The failure message states the fault being guarded against: if listen fails, Stop left the
  // port held.
  EXPECT_FALSE(IsPortListening(port));
  QTcpServer reuse;
  EXPECT_TRUE(reuse.listen(QHostAddress::LocalHost, quint16(port))) << "the port stays taken";
  reuse.close();
  TPgLink after(port);
  EXPECT_FALSE(after.Ok());
  // A second Stop on a stopped tunnel must neither throw nor change state.
  tunnel->Stop(); // harmless when nothing is open
}

TEST(SshTunnel, SeveralConnectionsAtOnceAndStopEndsThemCleanly) {
  SV_REQUIRE_SSHD();
  TrustServer();
  auto tunnel = MakeTunnel();
  // A private range keeps this test off ports that other tests may be using.
  tunnel->SetLocalPort(FreePortRange(20));
  // One start and stop first, so what the libraries keep for good is not
  // counted as a leak.
  ASSERT_EQ(StartError(*tunnel), QString());
  tunnel->Stop();
  const int files = OpenFileCount();
  // The baselines are taken after a full warm-up cycle, so later counts are compared with a
  // settled process.
  const int threads = ThreadCount();

  ASSERT_EQ(StartError(*tunnel), QString());
  const int port = tunnel->LocalPort();
  constexpr int Count = 4;
  std::vector<std::unique_ptr<TPgLink>> links;
  for (int i = 0; i < Count; ++i) {
    links.push_back(std::make_unique<TPgLink>(port));
    ASSERT_TRUE(links.back()->Ok()) << i << ": " << qPrintable(links.back()->Error());
  }
  // Every connection sends a few megabytes up and gets a few back, all in
  // flight at the same time, so the relay must interleave and respect the
  // channel windows in both directions.
  std::vector<QByteArray> uploads;
  for (int i = 0; i < Count; ++i) {
    // Sizes differ per link, for example 3,145,728 bytes for link 0 and 3,146,728 for link 1.
    // Every 97th byte becomes a digit that depends on position and link, so a reordered or shifted
    // chunk changes the digest.
    QByteArray data(3 * 1024 * 1024 + i * 1000, char('a' + i));
    for (qsizetype j = 0; j < data.size(); j += 97)
      data[j] = char('0' + (j / 97 + i) % 10);
    uploads.push_back(data);
    const char* values[] = {uploads.back().constData()};
    int lengths[] = {int(uploads.back().size())};
    int formats[] = {0};
    // All four queries are sent before any result is read, so the uploads share the tunnel at the
    // same time.
    ASSERT_EQ(PQsendQueryParams(links[i]->Conn,
                                "SELECT md5($1::text), repeat(md5($1::text), 100000)", 1, nullptr,
                                values, lengths, formats, 0),
              1)
        << qPrintable(links[i]->Error());
  }
  for (int i = 0; i < Count; ++i) {
    PGresult* r = PQgetResult(links[i]->Conn);
    ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << i << ": " << qPrintable(links[i]->Error());
    // The server returns the digest of what it received, compared here with the digest of what was
    // sent.
    const QByteArray md5 = QCryptographicHash::hash(uploads[i], QCryptographicHash::Md5).toHex();
    EXPECT_EQ(QByteArray(PQgetvalue(r, 0, 0)), md5) << "upload " << i << " arrived altered";
    const QByteArray back(PQgetvalue(r, 0, 1), PQgetlength(r, 0, 1));
    // The download is the 32-character hex digest repeated 100000 times, which is 3,200,000 bytes
    // per link.
    EXPECT_EQ(back, md5.repeated(100000)) << "download " << i << " arrived altered";
    PQclear(r);
    // A null result confirms that each query ended with exactly one result set.
    EXPECT_EQ(PQgetResult(links[i]->Conn), nullptr);
  }

  // Stop with every connection still open.
  tunnel->Stop();
  EXPECT_FALSE(tunnel->IsForwarding());
  for (auto& link : links) {
    PGresult* r = PQexec(link->Conn, "SELECT 1");
    EXPECT_NE(PQresultStatus(r), PGRES_TUPLES_OK) << "a connection outlived Stop";
    PQclear(r);
  }
  // The links hold their own sockets, so they are freed before the descriptor count is compared
  // with the baseline.
  links.clear();
  EXPECT_FALSE(IsPortListening(port));
  EXPECT_EQ(ThreadCount(), threads) << "the relay thread was left running";
  EXPECT_EQ(OpenFileCount(), files) << "sockets were left open";
}

TEST(SshTunnel, LocalPortSkipsTakenPortsAndKeepsItsLastValue) {
  SV_REQUIRE_SSHD();
  TrustServer();
  // Twenty-four ports are needed: four for the first block and twenty for the all-taken case.
  const int base = FreePortRange(24);
  ASSERT_NE(base, 0);
  {
    QTcpServer listening;
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost, quint16(base)));
    // base listens and base+1 is only bound, so the tunnel must skip both a visible listener and a
    // port that only fails at bind; it lands on base+2.
    TBoundSocket bound(base + 1);
    auto first = MakeTunnel();
    first->SetLocalPort(base);
    ASSERT_EQ(StartError(*first), QString());
    EXPECT_EQ(first->LocalPort(), base + 2);

    // A second tunnel in the same process passes the first one's port.
    auto second = MakeTunnel();
    // base+2 is now held by the first tunnel in this process, so the second one moves on to
    // base+3.
    second->SetLocalPort(base);
    ASSERT_EQ(StartError(*second), QString());
    EXPECT_EQ(second->LocalPort(), base + 3);
    TPgLink viaSecond(base + 3);
    EXPECT_TRUE(viaSecond.Ok()) << qPrintable(viaSecond.Error());
    TPgLink viaFirst(base + 2);
    EXPECT_TRUE(viaFirst.Ok()) << qPrintable(viaFirst.Error());

    // A later start probes from the port used last, not from the start.
    first->Stop();
    listening.close();
    ASSERT_EQ(StartError(*first), QString());
    // base is free again, yet the restart returns to base+2 because probing starts from the port
    // last used.
    EXPECT_EQ(first->LocalPort(), base + 2);
  }
  {
    // All twenty candidates taken.
    std::vector<std::unique_ptr<QTcpServer>> taken;
    // Listeners fill base+4..base+23, every one of the twenty ports the tunnel may try from
    // base+4.
    for (int p = base + 4; p < base + 24; ++p) {
      taken.push_back(std::make_unique<QTcpServer>());
      ASSERT_TRUE(taken.back()->listen(QHostAddress::LocalHost, quint16(p))) << p;
    }
    auto tunnel = MakeTunnel();
    tunnel->SetLocalPort(base + 4);
    EXPECT_EQ(StartError(*tunnel), "Can not use SSH tunneling: bind listen port error.");
    // After a failed search, LocalPort keeps the last port probed, 19 above the starting port.
    EXPECT_EQ(tunnel->LocalPort(), base + 23);
    EXPECT_FALSE(tunnel->IsForwarding());
  }
}

TEST(SshTunnel, LogonFailuresGiveClearErrors) {
  SV_REQUIRE_SSHD();
  TrustServer();
  QTcpServer closed;
  // Listening on port 0 and closing again yields a port that nothing is likely to serve.
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const int closedPort = closed.serverPort();
  closed.close();
  struct {
    const char* name;
    int port;
    QString password;
    QString expected;
  } cases[] = {
      {"wrong password", TSshEnv::Port(), TSshEnv::Password() + "x",
       QStringLiteral("SSH server 127.0.0.1:%1 refused the logon of user \"%2\": wrong user name "
                      "or password, or password logons are not allowed.")
           .arg(TSshEnv::Port())
           .arg(TSshEnv::User())},
      {"no server", closedPort, TSshEnv::Password(),
       QStringLiteral("Can not connect to SSH server 127.0.0.1:%1: ").arg(closedPort)},
  };
  // One free port is enough, since each failed logon must leave it unbound.
  const int base = FreePortRange(1);
  for (auto& c : cases) {
    auto tunnel = MakeTunnel();
    tunnel->SetPort(c.port);
    tunnel->SetPassword(c.password);
    tunnel->SetLocalPort(base);
    QString error = StartError(*tunnel);
    EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << qPrintable(error);
    EXPECT_FALSE(tunnel->IsForwarding()) << c.name;
    EXPECT_FALSE(IsPortListening(base)) << c.name;
    // Neither error may contain the correct password, including the no-server case, where that
    // password is the one in use.
    EXPECT_FALSE(error.contains(TSshEnv::Password())) << c.name << ": the password leaked";
  }
}

TEST(SshTunnel, UnreachableDestinationIsReportedAndTheTunnelKeepsRunning) {
  SV_REQUIRE_SSHD();
  TrustServer();
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const int closedPort = closed.serverPort();
  closed.close();
  auto tunnel = MakeTunnel();
  tunnel->SetLocalPort(FreePortRange(20));
  tunnel->SetDestPort(closedPort);
  // Start still succeeds because the destination is only contacted when a client connects through
  // the tunnel.
  ASSERT_EQ(StartError(*tunnel), QString());
  EXPECT_EQ(tunnel->LastRelayError(), QString());
  // Two rounds show that the first refusal neither stopped forwarding nor left the tunnel unable
  // to report a second one.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TPgLink pg(tunnel->LocalPort());
    EXPECT_FALSE(pg.Ok());
    EXPECT_TRUE(tunnel->IsForwarding()) << "one refused connection ended the tunnel";
    EXPECT_TRUE(tunnel->LastRelayError().startsWith(
        QStringLiteral("The SSH server could not open a connection to 127.0.0.1:%1: ")
            .arg(closedPort)))
        << qPrintable(tunnel->LastRelayError());
  }
}

TEST(SshTunnel, UnknownKeyAcceptedInWindowModeIsRemembered) {
  SV_REQUIRE_SSHD();
  // The test depends on an empty key store, so that the server key starts out unknown.
  ASSERT_FALSE(QFile::exists(TSSHConnection::KeyStorageFile()));
  TScriptedMessageHandler boxes;
  boxes.Answers = {TMsgResult::OK};
  ASSERT_EQ(StartInWindowMode(), QString());
  ASSERT_EQ(boxes.Shown.size(), 1);
  EXPECT_EQ(boxes.Shown[0].Text, ExpectedQuestion());
  EXPECT_EQ(boxes.Shown[0].Kind, TMsgKind::Confirmation);
  EXPECT_EQ(boxes.Shown[0].Buttons, TMsgButtons::OKCancel);
  EXPECT_EQ(boxes.Shown[0].Title,
            QStringLiteral("SSH Host Key of [127.0.0.1]:%1").arg(TSshEnv::Port()));
  // Stored the way OpenSSH stores it, so ssh tools read the same file.
  const QStringList stored = ReadKnownHosts().trimmed().split(' ');
  const QStringList expected = TSshEnv::KnownHostLine().split(' ');
  ASSERT_GE(stored.size(), 3) << qPrintable(ReadKnownHosts());
  // Only host, key type and key are compared; anything after the third field may differ.
  EXPECT_EQ(stored.mid(0, 3), expected.mid(0, 3));

  // A new tunnel object, as in a later run, finds the key: no question, and
  // a command-line run now gets through as well.
  EXPECT_EQ(StartInWindowMode(), QString());
  auto unattended = MakeTunnel();
  EXPECT_EQ(StartError(*unattended), QString());
  EXPECT_EQ(boxes.Shown.size(), 1) << "the key was asked about again";
}

TEST(SshTunnel, UnknownKeyIsRefusedWhenCancelledOrUnattended) {
  SV_REQUIRE_SSHD();
  const QString file = TSSHConnection::KeyStorageFile();
  {
    TScriptedMessageHandler boxes;
    boxes.Answers = {TMsgResult::Cancel};
    const QString error = StartInWindowMode();
    // Exactly one question is shown, and cancelling it must not store the key.
    EXPECT_EQ(boxes.Texts(), QStringList{ExpectedQuestion()});
    EXPECT_EQ(error, QStringLiteral("The host key of SSH server [127.0.0.1]:%1 (fingerprint %2) "
                                    "was not accepted, so the connection was refused.")
                         .arg(TSshEnv::Port())
                         .arg(TSshEnv::KeySha256()));
    EXPECT_EQ(ReadKnownHosts(), QString());
  }
  {
    TScriptedMessageHandler boxes;
    // An OK answer is scripted, yet MakeTunnel sets no callback, so no dialog may appear and the
    // key stays unknown.
    boxes.Answers = {TMsgResult::OK};
    auto tunnel = MakeTunnel();
    const QString error = StartError(*tunnel);
    EXPECT_TRUE(boxes.Shown.isEmpty()) << "a command-line run must not ask";
    EXPECT_FALSE(tunnel->IsForwarding());
    EXPECT_EQ(ReadKnownHosts(), QString());
    // The error must give the key, the file and ways to check the key, for example ssh-keyscan
    // with the fixture port.
    for (const QString& part :
         {QStringLiteral("The SSH server [127.0.0.1]:%1 is not known").arg(TSshEnv::Port()),
          TSshEnv::KeySha256(), QStringLiteral("log on once in window mode"), file,
          QStringLiteral("administrator reads on the server itself"),
          QStringLiteral("ssh-keyscan -p %1 127.0.0.1 prints").arg(TSshEnv::Port())})
      EXPECT_TRUE(error.contains(part)) << qPrintable(error) << "\nlacks: " << qPrintable(part);
    // Appending whatever answers would trust an attacker's key as well.
    EXPECT_FALSE(error.contains(">>")) << qPrintable(error);
  }
}

TEST(SshTunnel, ChangedKeyIsRefusedNamingBothFingerprints) {
  SV_REQUIRE_SSHD();
  // Another key stored for the server: of the same type (the key changed) or
  // of another type (the server no longer shows the stored one).
  struct {
    const char* name;
    ssh_keytypes_e type;
    int bits;
  } cases[] = {{"same type", SSH_KEYTYPE_RSA, 2048}, {"other type", SSH_KEYTYPE_ED25519, 0}};
  const QString entry = QStringLiteral("[127.0.0.1]:%1").arg(TSshEnv::Port());
  for (auto& c : cases) {
    ssh_key key = nullptr;
    ASSERT_EQ(ssh_pki_generate(c.type, c.bits, &key), SSH_OK) << c.name;
    char* b64 = nullptr;
    ASSERT_EQ(ssh_pki_export_pubkey_base64(key, &b64), SSH_OK);
    // The line follows the known-hosts form "[host]:port type base64", which is what the tunnel
    // reads from the file.
    const QString line = entry + u' ' + QString::fromLatin1(ssh_key_type_to_char(c.type)) + u' ' +
                         QString::fromLatin1(b64) + u'\n';
    ssh_string_free_char(b64);
    // The fingerprint is taken before the key is freed, because the error must name this stored
    // key as well as the server's.
    const QString stored = SshSha256Fingerprint(key);
    ssh_key_free(key);
    {
      QFile f(TSSHConnection::KeyStorageFile());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(line.toUtf8());
    }

    TScriptedMessageHandler boxes;
    boxes.Answers = {TMsgResult::OK};
    const QString error = StartInWindowMode();
    // A changed key is refused outright rather than offered for confirmation, even though OK is
    // scripted.
    EXPECT_TRUE(boxes.Shown.isEmpty()) << c.name << ": a changed key must not be offered";
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("The host key of SSH server %1 has changed").arg(entry)))
        << c.name << ": " << qPrintable(error);
    EXPECT_TRUE(error.contains(stored)) << c.name << ": " << qPrintable(error);
    EXPECT_TRUE(error.contains(TSshEnv::KeySha256())) << c.name << ": " << qPrintable(error);
    // The file must still hold the exact line written above, so a refusal never rewrites the
    // store.
    EXPECT_EQ(ReadKnownHosts(), line) << c.name << ": the stored key was touched";
  }
}
