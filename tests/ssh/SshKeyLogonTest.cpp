/*
 * Starts TSSHConnection tunnels against the key-only SSH server of the sshkeys fixture and its
 * jump host, and checks each logon by running a query through the forwarded local port. Helpers
 * from SshTestSupport install keys, build tunnels with MakeKeyTunnel and start them with
 * StartError, which gives empty text on success. They also report which fixture ports were
 * connected to, which tells a route through the jump host from a direct one. The tests cover key,
 * agent and automatic logons, and error texts that must hold no secret. They also cover passphrase
 * prompts, aliases in ~/.ssh/config, host-key rules on every hop, cleanup after restarts, and
 * window mode's host-key questions.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "SshTestSupport.h"
#include "TScriptedMessageHandler.h"
#include "USSHConnection.h"

// Logons by key, agent and in turn against the key-only server of the
// sshkeys fixture, directly and through its jump host.

namespace {

QString JumpSpec() {
  return QStringLiteral("%1@127.0.0.1:%2").arg(TSshKeyEnv::User()).arg(TSshKeyEnv::JumpPort());
}

// The tunnel carries a database connection to the fixture's cluster.
void ExpectDatabaseThrough(TSSHConnection& tunnel, const char* name) {
  // A failed ASSERT here returns only from this helper; the calling test goes on.
  ASSERT_TRUE(tunnel.IsForwarding()) << name;
  TPgLink pg(tunnel.LocalPort());
  ASSERT_TRUE(pg.Ok()) << name << ": " << qPrintable(pg.Error());
  // The port the server reports must be the fixture cluster's, which proves the tunnel reached it
  // and not some other server.
  EXPECT_EQ(pg.Scalar("SELECT inet_server_port()").toInt(), TTestEnv::PgPort()) << name;
}

// mkpath first, because ~/.ssh may not exist yet; Truncate replaces any earlier config.
void WriteSshConfig(const QString& text) {
  QDir().mkpath(TTestEnv::Home() + "/.ssh");
  QFile f(TTestEnv::Home() + "/.ssh/config");
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(text.toUtf8());
}

} // namespace

TEST(SshKeyLogon, KeysAgentAndJumpHostsOpenTheTunnel) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  const QString plain = InstallKey("id_ed25519", "sv_plain");
  const QString pass = InstallKey("id_ed25519_pass");
  const QString pem = InstallKey("id_rsa_pem");
  struct {
    const char* name;
    QString auth, keyFile, passphrase, jump;
    bool agent;      // an ssh-agent holding the plain key runs
    bool defaultKey; // ~/.ssh/id_ed25519 is the plain key
  } cases[] = {
      {"Ed25519 key without passphrase", "key", plain, "", "", false, false},
      {"Ed25519 key with passphrase", "key", pass, TSshKeyEnv::Passphrase(), "", false, false},
      {"RSA key in PEM form with passphrase", "key", pem, TSshKeyEnv::Passphrase(), "", false,
       false},
      {"ssh-agent", "agent", "", "", "", true, false},
      {"automatic takes the agent", "auto", "", "", "", true, false},
      {"automatic takes ~/.ssh/id_ed25519", "auto", "", "", "", false, true},
      {"jump host given with the key", "key", plain, "", JumpSpec(), false, false},
      {"jump host with the agent", "agent", "", "", JumpSpec(), true, false},
  };
  for (auto& c : cases) {
    // The default key is removed on every pass, so only the case that sets defaultKey finds one.
    QFile::remove(TTestEnv::Home() + "/.ssh/id_ed25519");
    if (c.defaultKey)
      InstallKey("id_ed25519", "id_ed25519");
    // Created only for agent cases and released at the end of each pass.
    std::unique_ptr<TSshAgent> agent;
    if (c.agent)
      agent = std::make_unique<TSshAgent>(QStringList{plain});
    auto tunnel = MakeKeyTunnel(c.auth);
    tunnel->SetKeyFile(c.keyFile);
    tunnel->SetKeyPassphrase(c.passphrase);
    tunnel->SetJump(c.jump);
    ASSERT_EQ(StartError(*tunnel), QString()) << c.name;
    ExpectDatabaseThrough(*tunnel, c.name);
    // Every server's key was checked: the jump host's first.
    QStringList keys{QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 %2")
                         .arg(TSshKeyEnv::Port())
                         .arg(TSshKeyEnv::KeySha256())};
    // Through a jump host its key is checked first, so it heads the list.
    if (!c.jump.isEmpty())
      keys.prepend(QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 %2")
                       .arg(TSshKeyEnv::JumpPort())
                       .arg(TSshKeyEnv::JumpKeySha256()));
    EXPECT_EQ(tunnel->HostKeys(), keys) << c.name;
    // Through the jump host, only the jump port is reached from here; without it, only the
    // server's port is.
    EXPECT_EQ(ConnectedPorts().contains(TSshKeyEnv::JumpPort()), !c.jump.isEmpty()) << c.name;
    EXPECT_EQ(ConnectedPorts().contains(TSshKeyEnv::Port()), c.jump.isEmpty())
        << c.name << ": the way to the server did not lead through the jump host as asked";
    tunnel->Stop();
  }
  // Leaves no default key behind for later tests.
  QFile::remove(TTestEnv::Home() + "/.ssh/id_ed25519");
}

TEST(SshKeyLogon, FailedKeyLogonsSayWhy) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  const QString plain = InstallKey("id_ed25519", "sv_plain");
  const QString pass = InstallKey("id_ed25519_pass");
  // Installed with mode 0644, so it is readable by others and must be refused.
  const QString open = InstallKey("id_ed25519", "id_open", 0644);
  const QString address = QStringLiteral("127.0.0.1:%1").arg(TSshKeyEnv::Port());
  struct {
    const char* name;
    QString auth, keyFile, passphrase, password;
    QString expected;
  } cases[] = {
      {"wrong passphrase", "key", pass, "not-the-passphrase", "",
       "The passphrase for the key file ~/.ssh/id_ed25519_pass is wrong."},
      {"passphrase needed on the command line", "key", pass, "", "",
       "The key file ~/.ssh/id_ed25519_pass is protected by a passphrase, and none was given"},
      {"key others may read", "key", open, "", "",
       "The key file ~/.ssh/id_open can be read by other users (mode 644), so it is not used."},
      {"no key file chosen", "key", "", "", "",
       QStringLiteral("Choose the private key file for the SSH logon of user \"svtest\" on %1.")
           .arg(address)},
      {"no agent", "agent", "", "", "", "No ssh-agent is running for this program"},
      {"password on a key-only server", "password", "", "", "secret",
       QStringLiteral("SSH server %1 refused the logon of user \"svtest\"").arg(address)},
      {"automatic with nothing to try", "auto", "", "", "secret",
       QStringLiteral("SSH server %1 refused the logon of user \"svtest\": it accepts publickey, "
                      "and no ssh-agent, key file or password was there to try.")
           .arg(address)},
      {"unknown kind", "kerberos", plain, "", "",
       "\"kerberos\" is no SSH authentication: use password, key, agent or auto."},
  };
  for (auto& c : cases) {
    auto tunnel = MakeKeyTunnel(c.auth);
    tunnel->SetKeyFile(c.keyFile);
    tunnel->SetKeyPassphrase(c.passphrase);
    tunnel->SetPassword(c.password);
    const QString error = StartError(*tunnel);
    // startsWith, because a message may go on after the part checked.
    EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << qPrintable(error);
    EXPECT_FALSE(tunnel->IsForwarding()) << c.name;
    // None of the passphrases or passwords used in any case may appear in the error.
    for (const QString& secret :
         {TSshKeyEnv::Passphrase(), QStringLiteral("not-the-passphrase"), QStringLiteral("secret")})
      EXPECT_FALSE(error.contains(secret)) << c.name << ": a secret is in the message";
  }
}

TEST(SshKeyLogon, APassphraseIsAskedForWhenNeededAndKept) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  const QString pass = InstallKey("id_ed25519_pass");
  struct {
    const char* name;
    QString given;
    QStringList answers; // typed at each prompt; an empty one cancels
    int prompts;
    QString expected; // start of the error, empty for success
  } cases[] = {
      {"asked once", "", {TSshKeyEnv::Passphrase()}, 1, ""},
      {"the saved one is wrong, asked again", "old", {TSshKeyEnv::Passphrase()}, 1, ""},
      {"wrong three times",
       "",
       {"a", "b", "c"},
       3,
       "The passphrase for the key file ~/.ssh/id_ed25519_pass is wrong."},
      {"cancelled", "", {""}, 1, "No passphrase was given for the key file ~/.ssh/id_ed25519_pass"},
  };
  for (auto& c : cases) {
    auto tunnel = MakeKeyTunnel("key");
    tunnel->SetKeyFile(pass);
    tunnel->SetKeyPassphrase(c.given);
    QStringList prompts;
    // Answers the nth prompt with the nth entry of answers and with empty text after that; empty
    // text returns false, which cancels. For "wrong three times", a, b and c are each refused, and
    // the error comes after the third prompt.
    tunnel->OnAskPassphrase = [&](const QString& prompt, QString& value) {
      prompts << prompt;
      value = prompts.size() <= c.answers.size() ? c.answers[prompts.size() - 1] : QString();
      return !value.isEmpty();
    };
    const QString error = StartError(*tunnel);
    EXPECT_TRUE(c.expected.isEmpty() ? error.isEmpty() : error.startsWith(c.expected))
        << c.name << ": " << qPrintable(error);
    ASSERT_EQ(prompts.size(), c.prompts) << c.name;
    // Safe to index, since the ASSERT above holds every case to at least one prompt.
    EXPECT_TRUE(prompts[0].endsWith("Passphrase for the key ~/.ssh/id_ed25519_pass:"))
        << c.name << ": " << qPrintable(prompts[0]);
    if (c.expected.isEmpty()) {
      ExpectDatabaseThrough(*tunnel, c.name);
      // The passphrase that was accepted is kept in the tunnel, replacing "old" in the second
      // case.
      EXPECT_EQ(tunnel->KeyPassphrase(), TSshKeyEnv::Passphrase()) << c.name;
    }
  }
}

TEST(SshKeyLogon, HostAliasesOfSshConfigApplyWithTheirJumpHost) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  InstallKey("id_ed25519", "sv_key");
  // The alias names the server's port, the user, the key and a jump host whose port is set in its
  // own entry.
  WriteSshConfig(QStringLiteral("# the user's own file\n"
                                "Host dbhost\n"
                                "  HostName 127.0.0.1\n"
                                "  Port %1\n"
                                "  User %2\n"
                                "  IdentityFile ~/.ssh/sv_key\n"
                                "  ProxyJump bastion\n"
                                "\n"
                                "Host bastion\n"
                                "  HostName 127.0.0.1\n"
                                "  Port %3\n")
                     .arg(TSshKeyEnv::Port())
                     .arg(TSshKeyEnv::User())
                     .arg(TSshKeyEnv::JumpPort()));
  for (const char* auth : {"key", "auto"}) {
    auto tunnel = MakeKeyTunnel(auth);
    // Port 22 and an empty user are overridden by the config entry, as the route text shows.
    tunnel->SetHostName("dbhost");
    tunnel->SetPort(22);
    tunnel->SetUserName("");
    const TSshRoute route = tunnel->PlanRoute();
    EXPECT_EQ(route.Text(), QStringLiteral("svtest@127.0.0.1:%1 through svtest@127.0.0.1:%2")
                                .arg(TSshKeyEnv::Port())
                                .arg(TSshKeyEnv::JumpPort()));
    // Counting lines: 1 is the comment, 2 is Host dbhost, 8 is blank and 9 is Host bastion.
    EXPECT_EQ(route.ConfigEntries, QStringList({"~/.ssh/config line 2: Host dbhost",
                                                "~/.ssh/config line 9: Host bastion"}));
    ASSERT_EQ(StartError(*tunnel), QString()) << auth;
    ExpectDatabaseThrough(*tunnel, auth);
    EXPECT_TRUE(ConnectedPorts().contains(TSshKeyEnv::JumpPort())) << auth;
    // The server's port is reached only from the jump host, never from here.
    EXPECT_FALSE(ConnectedPorts().contains(TSshKeyEnv::Port())) << auth << ": not through the jump";
  }
  // "none" in the logon turns the entry's jump host off.
  auto direct = MakeKeyTunnel("key");
  direct->SetHostName("dbhost");
  direct->SetJump("none");
  // One hop: the server alone, without bastion.
  EXPECT_EQ(direct->PlanRoute().Hops.size(), 1u);
  // A file others may change is not used, as ssh does not.
  QFile::setPermissions(TTestEnv::Home() + "/.ssh/config",
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::WriteGroup |
                            QFileDevice::ReadGroup);
  EXPECT_EQ(StartError(*direct), "Bad owner or permissions on ~/.ssh/config: only you may change "
                                 "it (chmod 600 ~/.ssh/config), so it is not used.");
}

// No TrustKeyServers here: each case writes its own known_hosts.
TEST(SshKeyLogon, JumpHostKeysFollowTheHostKeyRules) {
  SV_REQUIRE_SSHKEYS();
  const QString plain = InstallKey("id_ed25519");
  // A key stored for the jump host that is not its key.
  const QString wrong =
      QStringLiteral("[127.0.0.1]:%1 ssh-ed25519 "
                     "AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n")
          .arg(TSshKeyEnv::JumpPort());
  struct {
    const char* name;
    QString knownHosts;
    QString expected;
  } cases[] = {
      {"changed key of the jump host", wrong + TSshKeyEnv::KnownHostLine() + "\n",
       QStringLiteral("The host key of SSH server [127.0.0.1]:%1 has changed")
           .arg(TSshKeyEnv::JumpPort())},
      {"unknown jump host on the command line", TSshKeyEnv::KnownHostLine() + "\n",
       QStringLiteral("The SSH server [127.0.0.1]:%1 is not known yet")
           .arg(TSshKeyEnv::JumpPort())},
      {"unknown server behind a known jump host", TSshKeyEnv::JumpKnownHostLine() + "\n",
       QStringLiteral("The SSH server [127.0.0.1]:%1 is not known yet").arg(TSshKeyEnv::Port())},
  };
  for (auto& c : cases) {
    {
      // The block closes the file before the tunnel reads it.
      QDir().mkpath(QFileInfo(TSSHConnection::KeyStorageFile()).path());
      QFile f(TSSHConnection::KeyStorageFile());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(c.knownHosts.toUtf8());
    }
    TScriptedMessageHandler boxes;
    // An OK answer is ready, but outside window mode no question may be shown.
    boxes.Answers = {TMsgResult::OK};
    auto tunnel = MakeKeyTunnel("key");
    tunnel->SetKeyFile(plain);
    tunnel->SetJump(JumpSpec());
    const QString error = StartError(*tunnel);
    EXPECT_TRUE(error.startsWith(c.expected)) << c.name << ": " << qPrintable(error);
    EXPECT_TRUE(boxes.Shown.isEmpty()) << c.name;
    EXPECT_FALSE(tunnel->IsForwarding()) << c.name;
    // A refused or unknown key must never be written to the file.
    EXPECT_EQ(ReadKnownHosts(), c.knownHosts) << c.name << ": known_hosts was touched";
    // A refused jump host is the end of the way.
    EXPECT_EQ(tunnel->HostKeys().size(),
              error.contains(QString::number(TSshKeyEnv::JumpPort())) ? 1 : 2)
        << c.name;
  }
}

TEST(SshKeyLogon, JumpTunnelsLeaveNothingBehind) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  auto tunnel = MakeKeyTunnel("key");
  tunnel->SetKeyFile(InstallKey("id_ed25519"));
  tunnel->SetJump(JumpSpec());
  ASSERT_EQ(StartError(*tunnel), QString());
  tunnel->Stop();
  // The baseline is taken after one start and stop, so allocations made only once are not counted.
  const int files = OpenFileCount();
  const int threads = ThreadCount();
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(StartError(*tunnel), QString());
    ExpectDatabaseThrough(*tunnel, "restart");
    tunnel->Stop();
  }
  EXPECT_EQ(OpenFileCount(), files) << "sockets of the jump were left open";
  EXPECT_EQ(ThreadCount(), threads) << "a relay thread was left running";
}

TEST(SshKeyLogon, InTheWindowEveryUnknownServerOnTheWayIsAskedAbout) {
  SV_REQUIRE_SSHKEYS();
  // Servers are not trusted here, so both hops are unknown to begin with.
  const QString key = InstallKey("id_ed25519", "sv_plain");
  auto make = [&] {
    auto tunnel = MakeKeyTunnel("key");
    tunnel->SetKeyFile(key);
    tunnel->SetJump(JumpSpec());
    return tunnel;
  };
  TScriptedMessageHandler boxes;
  // One OK for each question: the jump host first, then the server.
  boxes.Answers = {TMsgResult::OK, TMsgResult::OK};
  // StartInWindowMode takes the factory, not a tunnel.
  ASSERT_EQ(StartInWindowMode(make), QString());
  ASSERT_EQ(boxes.Shown.size(), 2);
  const QString jump = QStringLiteral("[127.0.0.1]:%1").arg(TSshKeyEnv::JumpPort());
  const QString server = QStringLiteral("[127.0.0.1]:%1").arg(TSshKeyEnv::Port());
  EXPECT_EQ(boxes.Shown[0].Title, "SSH Host Key of " + jump);
  EXPECT_TRUE(boxes.Shown[0].Text.contains(TSshKeyEnv::JumpKeySha256()));
  EXPECT_EQ(boxes.Shown[1].Title, "SSH Host Key of " + server);
  EXPECT_TRUE(boxes.Shown[1].Text.contains(TSshKeyEnv::KeySha256()));
  const QString stored = ReadKnownHosts();
  EXPECT_TRUE(stored.contains(jump + " ssh-ed25519 ")) << qPrintable(stored);
  EXPECT_TRUE(stored.contains(server + " ssh-ed25519 ")) << qPrintable(stored);
  // Both known now: a command-line run gets through without a question.
  EXPECT_EQ(StartError(*make()), QString());
  EXPECT_EQ(boxes.Shown.size(), 2);
}
