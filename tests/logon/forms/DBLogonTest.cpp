/*
 * Tests the PostgreSQL logon dialog and the unattended logons of TDBLogon through the DBLogonTest
 * fixture. In these tests, RunDialog shows the form and runs a callback against it, and its result
 * is treated as whether a logon was made; Click presses a named button, Fill enters the logon
 * fields, and Boxes records message boxes by kind and text. They cover the defaults, remembered
 * logons and preselection, unreadable saved passwords and a lost key file, a wrong password,
 * loading the database list, logons from parameters and task files, the client encoding, and
 * logons through an SSH tunnel. Remembered logons are checked directly under the registry list
 * key.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>

#include "LogonDialogFixture.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UHelpService.h"
#include "UMyIniFile.h"
#include "UPasswordKey.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresDBLogonOption.h"
#include "UPostgresFormClassInit.h"
#include "UPostgresLogonForm.h"
#include "URegistry.h"
#include "USSHConnection.h"
#include "UStringList.h"

TEST_F(DBLogonTest, FirstStartShowsTheDefaults) {
  SV_REQUIRE_PG();
  // Before any logon the factory's connection is closed and is the same object the logon uses.
  EXPECT_FALSE(Factory->GetConnection()->IsOpen());
  EXPECT_EQ(Factory->GetConnection(), Logon->Connection());
  bool seen = false;
  RunDialog([&](TPostgresLogonForm* f) {
    seen = true;
    EXPECT_EQ(f->windowTitle(), "Logon - Sorvanto");
    EXPECT_EQ(f->findChild<QComboBox*>("cbbRecentDatabases")->count(), 0);
    EXPECT_EQ(f->findChild<QLineEdit*>("edServer")->text(), "localhost");
    EXPECT_EQ(f->findChild<QSpinBox*>("edtPort")->value(), 5432);
    EXPECT_EQ(f->findChild<QComboBox*>("cbbDatabase")->currentText(), "postgres");
    EXPECT_TRUE(f->findChild<QCheckBox*>("chkUseUnicode")->isChecked());
    EXPECT_EQ(f->findChild<QLabel*>("lblConnect")->text(), "Not Connected.");
    EXPECT_EQ(f->findChild<QPushButton*>("btnConnect")->text(), "Connect");
    QUrl opened;
    // The hook catches the help URL instead of opening it; it is reset right after so that later
    // code opens URLs normally.
    THelpService::OnOpenUrl = [&](const QUrl& u) { opened = u; };
    Click(f, "btnHelp");
    THelpService::OnOpenUrl = nullptr;
    EXPECT_TRUE(opened.toLocalFile().endsWith("/logon/postgresql_logon.html"));
    // The help page must exist on disk, not only be named.
    EXPECT_TRUE(QFile::exists(opened.toLocalFile()));
  });
  EXPECT_TRUE(seen);
}

// A dialog logon with Save password on is remembered under LogonName() and written as LastServer;
// no message box appears.
TEST_F(DBLogonTest, DialogLogonIsRememberedAndPreselected) {
  SV_REQUIRE_PG();
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    Fill(f, TTestEnv::PgPassword());
    f->findChild<QCheckBox*>("chkSavePassword")->setChecked(true);
    Click(f, "btnConnect");
    EXPECT_FALSE(f->isVisible()) << "a successful logon closes the dialog";
    EXPECT_EQ(f->findChild<QLabel*>("lblConnect")->text(), "Connected.");
  }));
  EXPECT_TRUE(Logon->IsConnected());
  EXPECT_TRUE(Boxes.Shown.isEmpty());
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList", false));
  EXPECT_EQ(reg.ReadString("LastServer"), LogonName());
  EXPECT_TRUE(reg.KeyExists("Software\\Quarnel\\PostgresList\\" + LogonName()));

  // A second logon elsewhere is remembered too; the last one is preselected.
  Logon->Logoff();
  EXPECT_FALSE(Logon->IsConnected());
  // A second remembered logon holding only a server and a port, so the recent list has two
  // entries.
  TPostgresDBLogonOption other;
  other.Server = "elsewhere";
  other.Port = "5432";
  other.SaveToRegistry("a@elsewhere:5432:x");
  RunDialog([&](TPostgresLogonForm* f) {
    auto* recent = f->findChild<QComboBox*>("cbbRecentDatabases");
    EXPECT_EQ(recent->count(), 2);
    EXPECT_EQ(recent->currentText(), LogonName());
    EXPECT_EQ(f->findChild<QLineEdit*>("edPassword")->text(), TTestEnv::PgPassword());
    EXPECT_EQ(f->findChild<QSpinBox*>("edtPort")->value(), TTestEnv::PgPort());
    // Picking an entry loads its values into the form's fields.
    recent->setCurrentIndex(recent->findText("a@elsewhere:5432:x"));
    EXPECT_EQ(f->findChild<QLineEdit*>("edServer")->text(), "elsewhere");
  });
}

// A remembered logon that cannot be read (a stored password that is no
// cipher text) fails when the user picks it: the error is reported as any
// failed command, never thrown through the combo box's signal, and the
// dialog goes on.
TEST_F(DBLogonTest, AnUnreadableRecentLogonIsReportedWhenPicked) {
  SV_REQUIRE_PG();
  TPostgresDBLogonOption good, bad;
  good.Server = "goodhost";
  good.Port = "5432";
  good.SaveToRegistry("a@goodhost:5432:x");
  bad.Server = "badhost";
  bad.Port = "5432";
  bad.SavePassword = true;
  bad.Password = "secret";
  bad.SaveToRegistry("b@badhost:5432:x");
  {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList\\b@badhost:5432:x", false));
    // A value that is not hex makes decrypting the saved password fail when this entry is loaded.
    reg.WriteString("Password", "not cipher text");
  }
  bool seen = false;
  RunDialog([&](TPostgresLogonForm* f) {
    seen = true;
    auto* recent = f->findChild<QComboBox*>("cbbRecentDatabases");
    const int badIndex = recent->findText("b@badhost:5432:x");
    ASSERT_GE(badIndex, 0);
    ASSERT_EQ(recent->count(), 2);
    // Step onto the unreadable entry with the keyboard, as a user does.
    recent->setCurrentIndex(1 - badIndex);
    EXPECT_EQ(f->findChild<QLineEdit*>("edServer")->text(), "goodhost");
    // Only the message caused by the keyboard pick should be counted.
    Boxes.Shown.clear();
    recent->setFocus();
    QTest::keyClick(recent, badIndex > 0 ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(recent->currentIndex(), badIndex);
    ASSERT_EQ(Boxes.Shown.size(), 1) << qPrintable(Boxes.Texts().join("|"));
    EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
    // The decrypt failure's text, prefixed "Error: ", is shown as an ordinary error box.
    EXPECT_EQ(Boxes.Shown[0].Text, "Error: not a Hex String");
    EXPECT_TRUE(f->isVisible()) << "the dialog stays open";
  });
  EXPECT_TRUE(seen);
}

// Without the key file its saved passwords were enciphered with, a
// remembered logon keeps everything else: the dialog says why the password
// is empty, and the next logon saves it under the new key.
TEST_F(DBLogonTest, ALostKeyFileCostsOnlyTheSavedPasswords) {
  SV_REQUIRE_PG();
  ASSERT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    Fill(f, TTestEnv::PgPassword());
    f->findChild<QCheckBox*>("chkSavePassword")->setChecked(true);
    Click(f, "btnConnect");
  }));
  Logon->Logoff();
  // The key file is removed after a password was saved with it.
  ASSERT_TRUE(QFile::remove(TPasswordKey::FileName()));
  Boxes.Shown.clear();
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) {
    // Opening the dialog preselects the remembered logon, which reports the missing key file once
    // and leaves the password field empty.
    ASSERT_EQ(Boxes.Shown.size(), 1) << qPrintable(Boxes.Texts().join("|"));
    EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
    EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("The key file \"" + TPasswordKey::FileName() +
                                               "\" that saved passwords are enciphered with is "
                                               "missing."))
        << qPrintable(Boxes.Shown[0].Text);
    EXPECT_EQ(f->findChild<QComboBox*>("cbbRecentDatabases")->currentText(), LogonName());
    EXPECT_EQ(f->findChild<QSpinBox*>("edtPort")->value(), TTestEnv::PgPort());
    EXPECT_EQ(f->findChild<QLineEdit*>("edUsername")->text(), TTestEnv::PgUser());
    EXPECT_EQ(f->findChild<QLineEdit*>("edPassword")->text(), "");
    f->findChild<QLineEdit*>("edPassword")->setText(TTestEnv::PgPassword());
    // Logging on again saves the password under a new key file, so the next dialog fills it in and
    // shows no message.
    Click(f, "btnConnect");
  }));
  Logon->Logoff();
  Boxes.Shown.clear();
  RunDialog([&](TPostgresLogonForm* f) {
    EXPECT_EQ(f->findChild<QLineEdit*>("edPassword")->text(), TTestEnv::PgPassword());
  });
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
}

// A rejected password keeps the dialog open with a red "Cannot Connect." label and the busy cursor
// gone. One error box shows the server's text without the "ERROR:" prefix, and nothing is
// remembered.
TEST_F(DBLogonTest, WrongPasswordKeepsTheDialogOpenWithTheServersMessage) {
  SV_REQUIRE_PG();
  bool stayed = false;
  EXPECT_FALSE(RunDialog([&](TPostgresLogonForm* f) {
    Fill(f, "wrong-password");
    Click(f, "btnConnect");
    stayed = f->isVisible();
    auto* label = f->findChild<QLabel*>("lblConnect");
    EXPECT_EQ(label->text(), "Cannot Connect.");
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy cursor is gone";
  }));
  EXPECT_TRUE(stayed);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_TRUE(Boxes.Shown[0].Text.contains("password authentication failed for user \"postgres\""))
      << qPrintable(Boxes.Shown[0].Text);
  EXPECT_FALSE(Boxes.Shown[0].Text.startsWith("ERROR:"));
  EXPECT_FALSE(Logon->IsConnected());
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("Software\\Quarnel\\PostgresList\\" + LogonName()));
}

// The form refuses an empty server with its own message and makes no connection attempt, so the
// label stays "Not Connected.".
TEST_F(DBLogonTest, EmptyServerIsRefusedBeforeConnecting) {
  SV_REQUIRE_PG();
  RunDialog([&](TPostgresLogonForm* f) {
    f->findChild<QLineEdit*>("edServer")->clear();
    Click(f, "btnConnect");
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->findChild<QLabel*>("lblConnect")->text(), "Not Connected.") << "no attempt";
  });
  EXPECT_EQ(Boxes.Texts(), QStringList{"Please input Server."});
}

TEST_F(DBLogonTest, DatabaseListIsLoadedOncePerText) {
  SV_REQUIRE_PG();
  // logon_list_b must be missing at the first load so that its later appearance shows a reload.
  TTestEnv::Psql("drop database if exists logon_list_b");
  TTestEnv::Psql("create database logon_list_a");
  RunDialog([&](TPostgresLogonForm* f) {
    // The database text is typed in upper case; the loaded list holds the lower-case name, and
    // that match is selected.
    Fill(f, TTestEnv::PgPassword(), "LOGON_LIST_A");
    auto* db = f->findChild<QComboBox*>("cbbDatabase");
    // Opening the popup loads the list through a probe connection that is closed again; template
    // databases are left out.
    db->showPopup();
    db->hidePopup();
    EXPECT_GE(db->findText("logon_list_a"), 0);
    EXPECT_EQ(db->currentText(), "logon_list_a") << "the matching name is selected";
    EXPECT_EQ(db->findText("template0"), -1);
    EXPECT_FALSE(Logon->IsConnected()) << "the probe connection is closed again";
    TTestEnv::Psql("create database logon_list_b");
    db->showPopup();
    db->hidePopup();
    // The database text has not changed, so the list is not loaded again and the new database
    // stays missing.
    EXPECT_EQ(db->findText("logon_list_b"), -1) << "same text: not loaded again";
    db->setCurrentText("postgres");
    db->showPopup();
    db->hidePopup();
    EXPECT_GE(db->findText("logon_list_b"), 0) << "changed text: loaded again";
  });
  TTestEnv::Psql("drop database logon_list_a");
  TTestEnv::Psql("drop database logon_list_b");
}

TEST_F(DBLogonTest, UnattendedLogonsAndTheirMessages) {
  SV_REQUIRE_PG();
  TStringList params({"server=" + TTestEnv::PgHost(), "port=" + QString::number(TTestEnv::PgPort()),
                      "username=" + TTestEnv::PgUser(), "password=" + TTestEnv::PgPassword(),
                      "database=postgres", "unicode=true"});
  // Command-line keys log on without the dialog, and unicode=true leaves the client encoding at
  // UTF8.
  EXPECT_TRUE(Logon->LogonFromParams(params));
  EXPECT_EQ(Logon->Connection()->ClientEncoding(), "UTF8");
  Logon->Logoff();

  // A bad password throws, and the message starts with the "via cmd" prefix and contains the
  // server's reason.
  params.SetValue("password", "bad");
  try {
    Logon->LogonFromParams(params);
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Can not via cmd login database postgres. "));
    EXPECT_TRUE(e.Message().contains("password authentication failed")) << qPrintable(e.Message());
  }

  QString task = TTestEnv::Home() + "/t.elt";
  TPostgresDBLogonOption o;
  o.Server = TTestEnv::PgHost();
  o.Port = QString::number(TTestEnv::PgPort());
  o.Username = TTestEnv::PgUser();
  o.Password = TTestEnv::PgPassword();
  o.Database = "postgres";
  o.UseUnicode = "True";
  o.SaveToIni(task, "SourceDB");
  // The same logon from a task-file section; its failures use the "via ini" prefix instead.
  EXPECT_TRUE(Logon->LogonFromIni(task, "SourceDB"));
  Logon->Logoff();
  o.Database = "no_such_db";
  o.SaveToIni(task, "SourceDB");
  try {
    Logon->LogonFromIni(task, "SourceDB");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Can not via ini login database no_such_db. "));
    EXPECT_TRUE(e.Message().contains("\"no_such_db\" does not exist")) << qPrintable(e.Message());
  }
  // Neither unattended logon writes a remembered key.
  TRegistry reg;
  EXPECT_FALSE(reg.KeyExists("Software\\Quarnel\\PostgresList\\" + LogonName()))
      << "unattended logons are not remembered";
}

TEST_F(DBLogonTest, ClientEncodingIsSwitchedOnlyWhenItDiffers) {
  SV_REQUIRE_PG();
  TStringList params({"server=" + TTestEnv::PgHost(), "port=" + QString::number(TTestEnv::PgPort()),
                      "username=" + TTestEnv::PgUser(), "password=" + TTestEnv::PgPassword(),
                      "database=postgres", "unicode=true"});
  TDebugHelper::ClearDebugLog();
  ASSERT_TRUE(Logon->LogonFromParams(params));
  // The debug log shows the encodings that were found and whether client_encoding was set.
  QString log = TDebugHelper::GetDebugLogText();
  EXPECT_TRUE(log.contains("[debug]\tserver encoding UTF8."));
  EXPECT_TRUE(log.contains("[debug]\tuse unicode true."));
  EXPECT_FALSE(log.contains("set client_encoding")) << "already UTF8: nothing to switch";
  Logon->Logoff();

  // PGCLIENTENCODING makes libpq start the session in LATIN1. Even with unicode=false, the logon
  // switches the session to UTF8, as the log line shows. The variable is unset at once so later
  // logons are not affected.
  qputenv("PGCLIENTENCODING", "LATIN1");
  params.SetValue("unicode", "false");
  TDebugHelper::ClearDebugLog();
  ASSERT_TRUE(Logon->LogonFromParams(params));
  qunsetenv("PGCLIENTENCODING");
  log = TDebugHelper::GetDebugLogText();
  EXPECT_TRUE(log.contains("[debug]\tclient encoding LATIN1."));
  EXPECT_TRUE(log.contains("[debug]\tset client_encoding from LATIN1 to UTF8, ok."));
  EXPECT_EQ(Logon->Connection()->ClientEncoding(), "UTF8");
}

TEST_F(DBLogonTest, LogonsThroughTheTunnel) {
  SV_REQUIRE_SSHD();
  // The fixture's known-host line is appended so that the SSH server's key is accepted.
  QFile known(TSSHConnection::KeyStorageFile());
  ASSERT_TRUE(known.open(QIODevice::Append));
  known.write(TSshEnv::KnownHostLine().toUtf8() + '\n');
  known.close();

  // A remembered logon that uses the tunnel: the dialog logs on through it
  // and remembers the local end.
  TPostgresDBLogonOption o;
  // With UseSSH on, this server name is not used; the connection goes to the tunnel's local end.
  o.Server = "ignored-with-ssh";
  o.Port = QString::number(TTestEnv::PgPort());
  o.Username = TTestEnv::PgUser();
  o.Password = TTestEnv::PgPassword();
  o.SavePassword = true;
  o.Database = "postgres";
  o.UseUnicode = "True";
  o.UseSSH = true;
  o.SSHOption()->SSHHost = TSshEnv::Host();
  o.SSHOption()->SSHPort = TSshEnv::Port();
  o.SSHOption()->SSHUserName = TSshEnv::User();
  o.SSHOption()->SSHPassword = TSshEnv::Password();
  o.SSHOption()->SSHSavePassword = true;
  o.SaveToRegistry("via-ssh");
  // The dialog logs on with the remembered via-ssh logon without any field being filled in.
  EXPECT_TRUE(RunDialog([&](TPostgresLogonForm* f) { Click(f, "btnConnect"); }))
      << qPrintable(Boxes.Texts().join("\n"));
  // The tunnel picks its local port, so the expected logon name is built from that port.
  int local = Logon->Tunnel()->LocalPort();
  // Through the tunnel without TLS, the status text credits the SSH tunnel for the encryption and
  // says there is no TLS to the server.
  EXPECT_EQ(Logon->SecurityText(),
            QString("Encrypted by the SSH tunnel to %1@127.0.0.1:%2; no TLS to the server")
                .arg(TSshEnv::User())
                .arg(TSshEnv::Port()));
  EXPECT_EQ(Logon->Connection()->Server(), "127.0.0.1");
  EXPECT_EQ(Logon->Connection()->Port(), local);
  QString name = QString("postgres@127.0.0.1:%1:postgres").arg(local);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList", false));
  EXPECT_EQ(reg.ReadString("LastServer"), name);
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList\\" + name, false));
  EXPECT_EQ(reg.ReadInteger("UseSSH"), 1u);
  Logon->Logoff();
  // Logging off must also stop the tunnel from forwarding.
  EXPECT_FALSE(Logon->Tunnel()->IsForwarding()) << "logoff stops the tunnel";

  // From a task file's section, and its failure text.
  QString task = TTestEnv::Home() + "/ssh.elt";
  o.SaveToIni(task, "SourceDB");
  EXPECT_TRUE(Logon->LogonFromIni(task, "SourceDB"));
  EXPECT_TRUE(Logon->Tunnel()->IsForwarding());
  Logon->Logoff();
  // A wrong SSH password must fail at the SSH step, and the message must not contain that
  // password.
  o.SSHOption()->SSHPassword = "not-the-password";
  o.SaveToIni(task, "SourceDB");
  try {
    Logon->LogonFromIni(task, "SourceDB");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().startsWith("Can not via ini login database postgres. At SSH connect: "))
        << qPrintable(e.Message());
    EXPECT_FALSE(e.Message().contains("not-the-password"));
  }
}
