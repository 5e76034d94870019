/*
 * Tests the logon dialog on the DBLogonTest fixture. The helpers find named children and switch
 * tabs by clicking the tab bar. They type into edits, combo boxes and spin boxes with real key
 * events, so the form's handlers react as they would to a user. Each test runs the dialog through
 * RunDialog and checks widgets inside the callback. Once the dialog returns, it checks the live
 * connection, the ports the SSH servers saw and the values stored in the registry under the
 * logon's name. Each test first states the environment it needs through an SV_REQUIRE_ macro.
 */
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

#include "LogonDialogFixture.h"
#include "SshTestSupport.h"
#include "UPgConnection.h"
#include "UPostgresDBLogonOption.h"
#include "URegistry.h"
#include "USSHConnection.h"
#include "USshConfig.h"

// The dialog's SSL and SSH Tunnel pages, driven by keyboard and mouse.

namespace {

using LogonDialogPages = DBLogonTest;

// A missing child is recorded as a failure naming it, but the test goes on and the null pointer is
// returned.
template <class T> T* Find(TPostgresLogonForm* f, const char* name) {
  T* w = f->findChild<T*>(name);
  EXPECT_NE(w, nullptr) << name;
  return w;
}

void ShowPage(TPostgresLogonForm* f, const char* page) {
  auto* tabs = Find<QTabWidget>(f, "pgcLogon");
  // The page is located by its object name and its index taken from the tab widget, so the caption
  // does not matter.
  const int index = tabs->indexOf(Find<QWidget>(f, page));
  // Clicking the tab's centre on the bar, rather than setting the index, switches pages as a
  // user's click would.
  QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
  // An ASSERT in a helper returns only from this helper, not from the calling test.
  ASSERT_EQ(tabs->currentIndex(), index) << page;
}

void Type(TPostgresLogonForm* f, const char* name, const QString& text) {
  auto* edit = Find<QLineEdit>(f, name);
  edit->setFocus();
  // Ctrl+A and Delete clear what the field held, so the text replaces it rather than being
  // appended. An empty text leaves the field empty.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

// Steps through the list with the arrow keys until text is chosen.
void Choose(TPostgresLogonForm* f, const char* name, const QString& text) {
  auto* combo = Find<QComboBox>(f, name);
  combo->setFocus();
  // Home starts the walk at the first item. The loop presses Down at most count() times, so an
  // absent text ends it and the assert below fails.
  QTest::keyClick(combo, Qt::Key_Home);
  for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
    QTest::keyClick(combo, Qt::Key_Down);
  ASSERT_EQ(combo->currentText(), text) << name;
}

void SetPort(TPostgresLogonForm* f, const char* name, int port) {
  auto* spin = Find<QSpinBox>(f, name);
  spin->setFocus();
  // Ctrl+A selects the current number, so the typed digits replace it without a separate Delete.
  QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(spin, QString::number(port));
}

bool Enabled(TPostgresLogonForm* f, const char* name) {
  // isEnabled is false also when a parent widget is disabled, so this checks the state the user
  // sees.
  return Find<QWidget>(f, name)->isEnabled();
}

QString RegistryValue(const QString& logon, const char* value) {
  TRegistry reg;
  // A key that can't be opened is recorded as a failure naming the logon; the value is read either
  // way.
  EXPECT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList\\" + logon, false)) << qPrintable(logon);
  return reg.ReadString(value);
}

// The database settings of the fixture's cluster on the Server page, the
// password kept.
void FillServer(TPostgresLogonForm* f) {
  ShowPage(f, "tsServer");
  Type(f, "edServer", "db-behind-ssh");
  SetPort(f, "edtPort", TTestEnv::PgPort());
  Type(f, "edUsername", TTestEnv::PgUser());
  Type(f, "edPassword", TTestEnv::PgPassword());
  auto* save = Find<QCheckBox>(f, "chkSavePassword");
  // A click toggles the box, so it is clicked only when unchecked. The point four pixels in at
  // half height lands on the box itself.
  if (!save->isChecked())
    QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
}

// The key-only server of the sshkeys fixture on the SSH Tunnel page.
void FillTunnel(TPostgresLogonForm* f, const QString& auth) {
  ShowPage(f, "tsSSH");
  auto* use = Find<QCheckBox>(f, "chkUseSSH");
  if (!use->isChecked())
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
  // Stops the fill here if the click did not tick the box.
  ASSERT_TRUE(use->isChecked());
  Type(f, "edSSHHost", TSshKeyEnv::Host());
  SetPort(f, "edtSSHPort", TSshKeyEnv::Port());
  Type(f, "edSSHUserName", TSshKeyEnv::User());
  // auth is the text shown in the list, such as "SSH Agent" or "Key File".
  Choose(f, "cbbSSHAuth", auth);
}

} // namespace

TEST_F(LogonDialogPages, ControlsFollowTheChoicesAndLoadTheRememberedLogon) {
  SV_REQUIRE_PG();
  TPostgresDBLogonOption o;
  o.Server = "db1";
  o.Port = "5432";
  o.SSLMode = "verify-full";
  o.SSLRootCert = "/etc/ssl/ca.crt";
  o.UseSSH = true;
  o.SSHOption()->SSHHost = "gate";
  o.SSHOption()->SSHPort = 2222;
  // The stored value "key" must show in the list as "Key File".
  o.SSHOption()->SSHAuth = "key";
  o.SSHOption()->SSHKeyFile = "/home/u/.ssh/id_ed25519";
  o.SSHOption()->SSHJump = "admin@bastion:22";
  // The dialog is expected to show these saved values on its SSL and SSH pages.
  o.SaveToRegistry("remembered");
  RunDialog([&](TPostgresLogonForm* f) {
    // The password box says where an empty password comes from.
    EXPECT_EQ(Find<QLineEdit>(f, "edPassword")->placeholderText(), "empty: taken from ~/.pgpass");
    ShowPage(f, "tsSSL");
    EXPECT_EQ(Find<QComboBox>(f, "cbbSSLMode")->currentText(), "verify-full");
    EXPECT_EQ(Find<QLineEdit>(f, "edSSLRootCert")->text(), "/etc/ssl/ca.crt");
    ShowPage(f, "tsSSH");
    EXPECT_TRUE(Find<QCheckBox>(f, "chkUseSSH")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(f, "edSSHHost")->text(), "gate");
    EXPECT_EQ(Find<QSpinBox>(f, "edtSSHPort")->value(), 2222);
    EXPECT_EQ(Find<QComboBox>(f, "cbbSSHAuth")->currentText(), "Key File");
    EXPECT_EQ(Find<QLineEdit>(f, "edSSHKeyFile")->text(), "/home/u/.ssh/id_ed25519");
    EXPECT_EQ(Find<QLineEdit>(f, "edSSHJump")->text(), "admin@bastion:22");
    // No SSH user was saved, so the label names the local user: "Goes to <local user>@gate:2222
    // through admin@bastion:22."
    EXPECT_EQ(Find<QLabel>(f, "lblSSHConfig")->text(),
              "Goes to " + TSshConfig::LocalUserName() +
                  "@gate:2222 through admin@bastion:22.\nNo entry of ~/.ssh/config applies.");
    // Which boxes a kind of authentication uses.
    const struct {
      const char* kind;
      // password and key give whether the password box, and the key file and passphrase boxes,
      // should be enabled. The jump box stays enabled for every kind.
      bool password, key;
    } kinds[] = {{"Key File", false, true},
                 {"Password", true, false},
                 {"SSH Agent", false, false},
                 {"Automatic", true, true}};
    // Each kind is reached from Home by arrow keys, so the enabled state follows the selection
    // change alone.
    for (auto& k : kinds) {
      Choose(f, "cbbSSHAuth", k.kind);
      EXPECT_EQ(Enabled(f, "edSSHPassword"), k.password) << k.kind;
      EXPECT_EQ(Enabled(f, "edSSHKeyFile"), k.key) << k.kind;
      EXPECT_EQ(Enabled(f, "edSSHKeyPassphrase"), k.key) << k.kind;
      EXPECT_TRUE(Enabled(f, "edSSHJump")) << k.kind;
    }
    auto* use = Find<QCheckBox>(f, "chkUseSSH");
    // Use SSH was ticked from the saved options, so this click clears it and every tunnel control
    // is disabled.
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
    for (const char* name : {"edSSHHost", "cbbSSHAuth", "edSSHPassword", "edSSHJump", "btnSSHTest"})
      EXPECT_FALSE(Enabled(f, name)) << name;
    // A service entry names server, port and database.
    ShowPage(f, "tsServer");
    // Typing a service name disables server, port and database; the user name stays enabled.
    Type(f, "edService", "sales");
    for (const char* name : {"edServer", "edtPort", "cbbDatabase"})
      EXPECT_FALSE(Enabled(f, name)) << name;
    EXPECT_TRUE(Enabled(f, "edUsername"));
  });
}

TEST_F(LogonDialogPages, LogsOnThroughAJumpHostWithAKeyFromTheAgent) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  // The agent object lives for the whole test, so it serves both logons.
  TSshAgent agent({InstallKey("id_ed25519", "sv_plain")});
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    FillServer(f);
    FillTunnel(f, "SSH Agent");
    Type(f, "edSSHJump",
         QString("%1@127.0.0.1:%2").arg(TSshKeyEnv::User()).arg(TSshKeyEnv::JumpPort()));
    // The label already shows the route through the jump host before Connect is pressed.
    EXPECT_EQ(Find<QLabel>(f, "lblSSHConfig")->text(),
              QString("Goes to svtest@127.0.0.1:%1 through svtest@127.0.0.1:%2.\nNo entry of "
                      "~/.ssh/config applies.")
                  .arg(TSshKeyEnv::Port())
                  .arg(TSshKeyEnv::JumpPort()));
    Click(f, "btnConnect");
  })) << qPrintable(Boxes.Texts().join("\n"));
  // The jump port must be among ConnectedPorts and the target's port must not, which tells the
  // route went via the jump host.
  EXPECT_TRUE(ConnectedPorts().contains(TSshKeyEnv::JumpPort()));
  EXPECT_FALSE(ConnectedPorts().contains(TSshKeyEnv::Port())) << "not through the jump host";
  // The server reports its own port, which must be the fixture cluster's, so the tunnel reached
  // it.
  EXPECT_EQ(Logon->Connection()->SelectValue("select inet_server_port()").toInt(),
            TTestEnv::PgPort());
  // The registry key is the name the logon option derives from the live connection.
  const QString name = Logon->LogonOption()->GetLogonName(*Logon->Connection());
  // The list text "SSH Agent" is stored as "agent".
  EXPECT_EQ(RegistryValue(name, "SSHAuth"), "agent");
  EXPECT_EQ(RegistryValue(name, "SSHJump"),
            QString("%1@127.0.0.1:%2").arg(TSshKeyEnv::User()).arg(TSshKeyEnv::JumpPort()));
  Logon->Logoff();

  // The remembered logon, loaded and used again unchanged, goes the same way.
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) { Click(f, "btnConnect"); }))
      << qPrintable(Boxes.Texts().join("\n"));
  EXPECT_TRUE(ConnectedPorts().contains(TSshKeyEnv::JumpPort()));
  EXPECT_FALSE(ConnectedPorts().contains(TSshKeyEnv::Port())) << "not through the jump host";
}

TEST_F(LogonDialogPages, APassphraseTypedAtThePromptIsKeptEnciphered) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  const QString key = InstallKey("id_ed25519_pass");
  // One scripted answer for the input prompt, carrying the passphrase.
  Boxes.InputAnswers = {{true, TSshKeyEnv::Passphrase()}};
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    FillServer(f);
    FillTunnel(f, "Key File");
    Type(f, "edSSHKeyFile", key);
    // The save box is clicked once, so it must start unchecked.
    QTest::mouseClick(Find<QCheckBox>(f, "chkSSHSavePassword"), Qt::LeftButton, {}, QPoint(4, 8));
    Click(f, "btnConnect");
    // The passphrase entered at the prompt is copied back into the passphrase box.
    EXPECT_EQ(Find<QLineEdit>(f, "edSSHKeyPassphrase")->text(), TSshKeyEnv::Passphrase());
  })) << qPrintable(Boxes.Texts().join("\n"));
  // Exactly one prompt, naming the key path with ~ for the home directory.
  ASSERT_EQ(Boxes.InputPrompts, QStringList{"Passphrase for the key ~/.ssh/id_ed25519_pass:"});
  const QString name = Logon->LogonOption()->GetLogonName(*Logon->Connection());
  const QString stored = RegistryValue(name, "SSHKeyPassphrase");
  EXPECT_FALSE(stored.isEmpty());
  // The stored value is non-empty and lacks the plain passphrase. The whole registry file is
  // searched too, so the passphrase is under no other value either.
  EXPECT_FALSE(stored.contains(TSshKeyEnv::Passphrase()));
  QFile registry(TTestEnv::Home() + "/config/Quarnel/registry.ini");
  ASSERT_TRUE(registry.open(QIODevice::ReadOnly));
  EXPECT_FALSE(registry.readAll().contains(TSshKeyEnv::Passphrase().toUtf8()));
  Logon->Logoff();
  // Next time nobody asks.
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) { Click(f, "btnConnect"); }));
  // The count is still one, so the second logon used the saved passphrase.
  EXPECT_EQ(Boxes.InputPrompts.size(), 1);
}

TEST_F(LogonDialogPages, TestButtonOpensTheTunnelAloneAndShowsTheHostKeys) {
  SV_REQUIRE_SSHKEYS();
  TrustKeyServers();
  const QString key = InstallKey("id_ed25519", "sv_plain");
  RunDialog([&](TPostgresLogonForm* f) {
    FillServer(f);
    FillTunnel(f, "Key File");
    Type(f, "edSSHKeyFile", key);
    // The jump host is given with no user name.
    Type(f, "edSSHJump", QString("127.0.0.1:%1").arg(TSshKeyEnv::JumpPort()));
    Click(f, "btnSSHTest");
    // Test shows exactly one box: an Information box naming the tunnel and both servers' SHA256
    // key fingerprints.
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Information);
    const QString text = Boxes.Shown[0].Text;
    EXPECT_TRUE(text.startsWith("The SSH tunnel works: 127.0.0.1:")) << qPrintable(text);
    EXPECT_TRUE(text.contains(TSshKeyEnv::KeySha256())) << qPrintable(text);
    EXPECT_TRUE(text.contains(TSshKeyEnv::JumpKeySha256())) << qPrintable(text);
    // After the test the tunnel is closed, nothing is connected and the dialog stays open.
    EXPECT_FALSE(Logon->Tunnel()->IsForwarding()) << "the test leaves the tunnel closed";
    EXPECT_FALSE(Logon->IsConnected());
    EXPECT_TRUE(f->isVisible());

    // A wrong password makes the second box an Error whose text does not contain the password
    // typed.
    Choose(f, "cbbSSHAuth", "Password");
    Type(f, "edSSHPassword", "not-the-password");
    Click(f, "btnSSHTest");
    ASSERT_EQ(Boxes.Shown.size(), 2);
    EXPECT_EQ(Boxes.Shown[1].Kind, TMsgKind::Error);
    EXPECT_TRUE(Boxes.Shown[1].Text.contains("refused the logon"))
        << qPrintable(Boxes.Shown[1].Text);
    EXPECT_FALSE(Boxes.Shown[1].Text.contains("not-the-password"));
  });
}

TEST_F(LogonDialogPages, SshConfigAliasesSayWhichEntryApplied) {
  SV_REQUIRE_PG();
  QDir().mkpath(TTestEnv::Home() + "/.ssh");
  QFile config(TTestEnv::Home() + "/.ssh/config");
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write("Host *.internal\n  User deploy\n\nHost db-prod\n  HostName db.internal\n"
               "  Port 2200\n  ProxyJump ops@bastion.example\n");
  config.close();
  RunDialog([&](TPostgresLogonForm* f) {
    ShowPage(f, "tsSSH");
    auto* use = Find<QCheckBox>(f, "chkUseSSH");
    QTest::mouseClick(use, Qt::LeftButton, {}, QPoint(4, use->height() / 2));
    // The user box is emptied so that only ~/.ssh/config or the local user name supplies the user.
    Type(f, "edSSHUserName", "");
    Type(f, "edSSHHost", "db-prod");
    EXPECT_EQ(Find<QLabel>(f, "lblSSHConfig")->text(),
              "Goes to " + TSshConfig::LocalUserName() +
                  "@db.internal:2200 through ops@bastion.example:22.\n"
                  "From ~/.ssh/config line 4: Host db-prod");
    Type(f, "edSSHHost", "db.internal");
    EXPECT_EQ(Find<QLabel>(f, "lblSSHConfig")->text(),
              "Goes to deploy@db.internal:22.\nFrom ~/.ssh/config line 1: Host *.internal");
    // A jump port that is not a number replaces the route with an error text.
    Type(f, "edSSHJump", "bastion:port");
    EXPECT_EQ(Find<QLabel>(f, "lblSSHConfig")->text(),
              "\"bastion:port\" is no SSH server: \"port\" is no port number.");
  });
}

TEST_F(LogonDialogPages, VerifyFullAgainstTheTlsCluster) {
  SV_REQUIRE_PGTLS();
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    ShowPage(f, "tsServer");
    Type(f, "edServer", TPgTlsEnv::Host());
    SetPort(f, "edtPort", TPgTlsEnv::Port());
    Type(f, "edUsername", TPgTlsEnv::User());
    Type(f, "edPassword", TPgTlsEnv::Password());
    ShowPage(f, "tsSSL");
    Choose(f, "cbbSSLMode", "verify-full");
    // With the wrong CA the connect fails: the dialog stays open and shows one box containing
    // "certificate verify failed". With the right CA the second click connects.
    Type(f, "edSSLRootCert", TPgTlsEnv::WrongCA());
    Click(f, "btnConnect");
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(Boxes.Shown.size(), 1);
    EXPECT_TRUE(Boxes.Shown[0].Text.contains("certificate verify failed"))
        << qPrintable(Boxes.Shown[0].Text);
    Type(f, "edSSLRootCert", TPgTlsEnv::CA());
    Click(f, "btnConnect");
  })) << qPrintable(Boxes.Texts().join("\n"));
  // The connection reports the certificate as verified under verify-full.
  EXPECT_TRUE(
      Logon->Connection()->SecurityText().endsWith("server certificate verified (verify-full)"))
      << qPrintable(Logon->Connection()->SecurityText());
  const QString name = Logon->LogonOption()->GetLogonName(*Logon->Connection());
  // The registry holds the mode and CA of the attempt that succeeded.
  EXPECT_EQ(RegistryValue(name, "SSLMode"), "verify-full");
  EXPECT_EQ(RegistryValue(name, "SSLRootCert"), TPgTlsEnv::CA());
}
