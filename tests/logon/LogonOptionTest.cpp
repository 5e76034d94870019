#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UCryptUtil.h"
#include "UException.h"
#include "UMyIniFile.h"
#include "UPostgresDBLogonOption.h"
#include "URegistry.h"
#include "UStringList.h"

namespace {

const char* const ListKey = "Software\\Quarnel\\PostgresList";

void Fill(TPostgresDBLogonOption& o) {
  o.Username = "app";
  o.Password = "s3cret pw";
  o.SavePassword = true;
  o.Server = "db1";
  o.Port = "5433";
  o.Database = "sales";
  o.UseUnicode = "True";
}

QString ReadFile(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}

} // namespace

TEST(LogonOption, RegistryRoundTripWithTunnelSettings) {
  TPostgresDBLogonOption o;
  Fill(o);
  o.UseSSH = true;
  o.SSHOption()->SSHHost = "gate";
  o.SSHOption()->SSHPort = 2222;
  o.SSHOption()->SSHUserName = "tunnel";
  o.SSHOption()->SSHSavePassword = true;
  o.SSHOption()->SSHPassword = "sshpw";
  o.SaveToRegistry("app@db1:5433:sales");

  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\app@db1:5433:sales", false));
  EXPECT_EQ(reg.ReadString("Password"), EncryptPassword("s3cret pw"));
  EXPECT_EQ(reg.ReadInteger("PasswordEncrypted"), 1u);
  EXPECT_EQ(reg.ReadInteger("Port"), 5433u);
  EXPECT_EQ(reg.ReadInteger("UseUnicode"), 1u);
  EXPECT_EQ(reg.ReadString("SSHPassword"), EncryptPassword("sshpw"));

  TPostgresDBLogonOption l;
  l.LoadFromRegistry("app@db1:5433:sales");
  EXPECT_EQ(l.Username, "app");
  EXPECT_EQ(l.Password, "s3cret pw");
  EXPECT_TRUE(l.SavePassword);
  EXPECT_EQ(l.Server, "db1");
  EXPECT_EQ(l.Port, "5433");
  EXPECT_EQ(l.Database, "sales");
  EXPECT_EQ(l.UseUnicode, "True");
  EXPECT_TRUE(l.UseSSH);
  EXPECT_EQ(l.SSHOption()->SSHHost, "gate");
  EXPECT_EQ(l.SSHOption()->SSHPort, 2222);
  EXPECT_EQ(l.SSHOption()->SSHUserName, "tunnel");
  EXPECT_EQ(l.SSHOption()->SSHPassword, "sshpw");
}

TEST(LogonOption, RegistryDefaultsAndFailures) {
  // A hand-made key: no UseUnicode, a plain password without the flag.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\old", true));
  reg.WriteString("Password", "plain");
  reg.WriteInteger("Port", 5432);
  TPostgresDBLogonOption o;
  o.LoadFromRegistry("old");
  EXPECT_EQ(o.UseUnicode, "0");
  EXPECT_EQ(o.Password, "plain");
  EXPECT_FALSE(o.SavePassword);

  // Missing Port fails the load; with UseSSH so does a missing SSHPort.
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\noport", true));
  try {
    o.LoadFromRegistry("noport");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'Port'");
  }
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\nossh", true));
  reg.WriteInteger("Port", 5432);
  reg.WriteInteger("UseSSH", 1);
  try {
    o.LoadFromRegistry("nossh");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'SSHPort'");
  }

  // Saving without SavePassword keeps no password; a bad port fails after
  // the values before it were written.
  TPostgresDBLogonOption s;
  Fill(s);
  s.SavePassword = false;
  s.Port = "54x";
  EXPECT_THROW(s.SaveToRegistry("badport"), Exception);
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\badport", false));
  EXPECT_EQ(reg.ReadString("Password"), "");
  EXPECT_EQ(reg.ReadString("Server"), "db1");
  EXPECT_FALSE(reg.ValueExists("Port"));
}

TEST(LogonOption, RecentListNames) {
  TPostgresDBLogonOption o;
  Fill(o);
  o.SaveToRegistry("u@srv\\inst:5432:db");
  o.SaveToRegistry("second");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\LastTime", true));
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\a_$slash$_b", true));
  EXPECT_TRUE(reg.KeyExists(QString(ListKey) + "\\u@srv//inst:5432:db"));
  QStringList names;
  o.ListLogonNames(names);
  EXPECT_EQ(names, (QStringList{"u@srv\\inst:5432:db", "second", "a\\b"}));
  o.WriteLastLogonName("second", "");
  EXPECT_EQ(o.ReadLastLogonName(""), "second");
  ASSERT_TRUE(reg.OpenKey(ListKey, false));
  EXPECT_EQ(reg.ReadString("LastServer"), "second");
  EXPECT_EQ(o.GetRegistryKey("x\\y"), QString(ListKey) + "\\x//y");
}

TEST(LogonOption, IniSectionKeepsThePasswordAndIsPrivate) {
  QString f = TTestEnv::Home() + "/task.elt";
  TMyIniFile(f).WriteString("Export", "Table", "docs");
  TPostgresDBLogonOption o;
  Fill(o);
  o.SavePassword = false;
  o.SaveToIni(f, "SourceDB");
  EXPECT_EQ(ReadFile(f), "[Export]\r\nTable=docs\r\n\r\n[SourceDB]\r\nSavePassword=0\r\n"
                         "PasswordEncrypted=1\r\nPassword=" +
                             EncryptPassword("s3cret pw") +
                             "\r\nUseUnicode=1\r\nUseSSH=0\r\nDBType=PostgreSQL\r\nServer=db1\r\n"
                             "Port=5433\r\nUsername=app\r\nDatabase=sales\r\n");
  auto perms = QFile::permissions(f);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
      << "task file with a password must be 0600";

  TPostgresDBLogonOption l;
  l.LoadFromIni(f, "SourceDB");
  EXPECT_EQ(l.Password, "s3cret pw");
  EXPECT_EQ(l.Port, "5433");
  EXPECT_EQ(l.UseUnicode, "True");

  TMyIniFile(f).WriteString("Bare", "Server", "h");
  TPostgresDBLogonOption d;
  d.LoadFromIni(f, "Bare");
  EXPECT_EQ(d.UseUnicode, "False");
  EXPECT_EQ(d.Port, "5432");
  EXPECT_EQ(d.Server, "h");
}

TEST(LogonOption, CommandLineKeysAndTexts) {
  TStringList params({"POSTGRES_USERNAME=  ", "username= bob ", "postgres_unicode=TRUE",
                      "server=s1", "postgres_server=s2", "Port=6000", "password=pw"});
  TPostgresDBLogonOption o;
  o.UseSSH = true;
  o.SavePassword = true;
  o.LoadFromParams(params);
  EXPECT_EQ(o.Username, "bob");
  EXPECT_EQ(o.Server, "s2") << "the long key wins";
  EXPECT_EQ(o.Port, "6000");
  EXPECT_EQ(o.Password, "pw");
  EXPECT_EQ(o.Database, "");
  EXPECT_EQ(o.UseUnicode, "true");
  EXPECT_TRUE(TLogonOption::UseUnicodeAsBool(o.UseUnicode));
  EXPECT_TRUE(o.UseSSH) << "not taken from the command line";
  EXPECT_TRUE(o.SavePassword);

  TPostgresDBLogonOption sample;
  Fill(sample);
  EXPECT_EQ(sample.GetCommandLineText(),
            " postgres_username=\"app\" postgres_password=\"s3cret pw\" postgres_server=\"db1\" "
            "postgres_database=\"sales\" postgres_port=\"5433\" postgres_unicode=\"True\"");
  EXPECT_EQ(o.GetDescription(), "DBType: PostgreSQL, UseSSH: -1, UseUnicode: true");

  bool ok = true;
  TLogonOption::UseUnicodeAsBool("maybe", &ok);
  EXPECT_FALSE(ok);
}

TEST(LogonOption, ValidateNamesTheFirstMissingValue) {
  struct {
    const char *user, *password, *server, *port, *message;
  } cases[] = {{"", "", "", "", "Please enter Username."},
               {"u", "", "", "1", "Please enter Server (hostname or ip)."},
               {"u", "p", "", "1", "Please enter Server (hostname or ip)."},
               {"u", "", "s", "", "Please enter Port."}};
  for (auto& c : cases) {
    TPostgresDBLogonOption o;
    o.Username = c.user;
    o.Password = c.password;
    o.Server = c.server;
    o.Port = c.port;
    EXPECT_FALSE(o.Validate());
    EXPECT_EQ(o.ErrorMessage, c.message);
  }
  TPostgresDBLogonOption ok;
  Fill(ok);
  EXPECT_TRUE(ok.Validate());
  ok.Password.clear();
  EXPECT_TRUE(ok.Validate()) << "without a password libpq reads ~/.pgpass";
}
