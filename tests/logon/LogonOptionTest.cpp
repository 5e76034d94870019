/*
 * Tests how TPostgresDBLogonOption moves logon settings to and from registry keys, task-file INI
 * sections and command-line keys, and how it reads a password from a file, standard input or a
 * terminal. Most tests fill an option, save it, then check the stored values two ways: raw,
 * through TRegistry, TMyIniFile or the file text, and through a fresh option's load method. Stored
 * passwords are compared by decrypting them with DecryptPassword, because the cipher text itself
 * is not fixed. The tests share the registry list key and files under TTestEnv::Home().
 */
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "TestEnv.h"
#include "UCryptUtil.h"
#include "UException.h"
#include "UMyIniFile.h"
#include "UPasswordKey.h"
#include "UPasswordSource.h"
#include "UPostgresDBLogonOption.h"
#include "URegistry.h"
#include "UStringList.h"

namespace {

// Every remembered logon is a subkey of this key, named by its logon name, so tests build value
// paths by appending a backslash and the name.
const char* const ListKey = "Software\\Quarnel\\PostgresList";

// A complete logon with SavePassword on. The password holds a blank and the port is not the
// default 5432, so a round trip shows both survive; UseUnicode is the text "True", which the
// registry stores as the integer 1.
void Fill(TPostgresDBLogonOption& o) {
  o.Username = "app";
  o.Password = "s3cret pw";
  o.SavePassword = true;
  o.Server = "db1";
  o.Port = "5433";
  o.Database = "sales";
  o.UseUnicode = "True";
}

// Reads the whole file as UTF-8 so a test can compare the exact stored text.
QString ReadFile(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}

} // namespace

// Both the database password and the tunnel password are stored under format 2 (key file). The
// port text "5433" is stored as an integer and comes back as the text "5433".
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
  // The stored value is cipher text, so it is compared only after decrypting it with the key-file
  // format.
  EXPECT_EQ(DecryptPassword(reg.ReadString("Password"), pfKeyFile), "s3cret pw");
  EXPECT_EQ(reg.ReadInteger("PasswordEncrypted"), 2u);
  EXPECT_EQ(reg.ReadInteger("Port"), 5433u);
  EXPECT_EQ(reg.ReadInteger("UseUnicode"), 1u);
  EXPECT_EQ(DecryptPassword(reg.ReadString("SSHPassword"), pfKeyFile), "sshpw");
  EXPECT_EQ(reg.ReadInteger("SSHPasswordEncrypted"), 2u);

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

// Loads keys written by hand, which lack values a save would write, and checks which missing
// values get defaults and which make the load throw.
TEST(LogonOption, RegistryDefaultsAndFailures) {
  // A hand-made key: no UseUnicode, a plain password without the flag.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\old", true));
  reg.WriteString("Password", "plain");
  reg.WriteInteger("Port", 5432);
  TPostgresDBLogonOption o;
  o.LoadFromRegistry("old");
  // A missing UseUnicode loads as "0" here; the INI loader below defaults it to "False" instead.
  EXPECT_EQ(o.UseUnicode, "0");
  EXPECT_EQ(o.Password, "plain");
  // With no PasswordEncrypted value the password is taken as plain text (format 0), and a missing
  // SavePassword loads as false even though a password is present.
  EXPECT_FALSE(o.SavePassword);

  // Missing Port fails the load; with UseSSH so does a missing SSHPort.
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\noport", true));
  // The key has no values at all, so Port is the required value that makes the load fail, and the
  // message names it.
  try {
    o.LoadFromRegistry("noport");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'Port'");
  }
  // Port is present this time, but UseSSH set to 1 makes SSHPort required as well.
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
  // "54x" is no number. The checks below show that Password (empty, because SavePassword is off)
  // and Server were already written when the throw came, while Port was not.
  s.Port = "54x";
  EXPECT_THROW(s.SaveToRegistry("badport"), Exception);
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\badport", false));
  EXPECT_EQ(reg.ReadString("Password"), "");
  EXPECT_EQ(reg.ReadString("Server"), "db1");
  EXPECT_FALSE(reg.ValueExists("Port"));
}

// A backslash in a logon name is stored as "//" in the subkey name, because a backslash separates
// registry keys. ListLogonNames turns both "//" and the "_$slash$_" spelling back into a backslash
// and leaves out the LastTime subkey.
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
  // The last logon name goes into the LastServer value of the list key itself, not into a subkey.
  o.WriteLastLogonName("second", "");
  EXPECT_EQ(o.ReadLastLogonName(""), "second");
  ASSERT_TRUE(reg.OpenKey(ListKey, false));
  EXPECT_EQ(reg.ReadString("LastServer"), "second");
  // GetRegistryKey applies the same backslash-to-"//" mapping to a name.
  EXPECT_EQ(o.GetRegistryKey("x\\y"), QString(ListKey) + "\\x//y");
}

// A task-file section keeps the password even with SavePassword off, since an unattended run needs
// it. The section is appended after an existing one, and the file is left readable by its owner
// only.
TEST(LogonOption, IniSectionKeepsThePasswordAndIsPrivate) {
  QString f = TTestEnv::Home() + "/task.elt";
  TMyIniFile(f).WriteString("Export", "Table", "docs");
  TPostgresDBLogonOption o;
  Fill(o);
  o.SavePassword = false;
  o.SaveToIni(f, "SourceDB");
  const QString stored = TMyIniFile(f).ReadString("SourceDB", "Password", "");
  EXPECT_EQ(DecryptPassword(stored, pfKeyFile), "s3cret pw");
  // The exact text pins the key order, the CRLF line ends and the blank line between sections; the
  // password part is whatever cipher text was stored.
  EXPECT_EQ(ReadFile(f), "[Export]\r\nTable=docs\r\n\r\n[SourceDB]\r\nSavePassword=0\r\n"
                         "PasswordEncrypted=2\r\nPassword=" +
                             stored +
                             "\r\nUseUnicode=1\r\nUseSSH=0\r\nDBType=PostgreSQL\r\nServer=db1\r\n"
                             "Port=5433\r\nUsername=app\r\nDatabase=sales\r\n");
  // Neither the group read bit nor the others read bit may be set.
  auto perms = QFile::permissions(f);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
      << "task file with a password must be 0600";

  TPostgresDBLogonOption l;
  l.LoadFromIni(f, "SourceDB");
  EXPECT_EQ(l.Password, "s3cret pw");
  EXPECT_EQ(l.Port, "5433");
  EXPECT_EQ(l.UseUnicode, "True");

  // A section that holds only Server loads the INI defaults: UseUnicode "False" and port "5432".
  TMyIniFile(f).WriteString("Bare", "Server", "h");
  TPostgresDBLogonOption d;
  d.LoadFromIni(f, "Bare");
  EXPECT_EQ(d.UseUnicode, "False");
  EXPECT_EQ(d.Port, "5432");
  EXPECT_EQ(d.Server, "h");
}

// Command-line keys are matched without regard to case and their values are trimmed. A long key
// whose value trims to nothing does not override the short one, and a long key with a value wins
// over the short one whatever their order. UseSSH and SavePassword are left as they were.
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
  // The unicode value keeps the given word but comes back lower case, so "TRUE" becomes "true".
  EXPECT_EQ(o.UseUnicode, "true");
  EXPECT_TRUE(TLogonOption::UseUnicodeAsBool(o.UseUnicode));
  EXPECT_TRUE(o.UseSSH) << "not taken from the command line";
  EXPECT_TRUE(o.SavePassword);

  TPostgresDBLogonOption sample;
  Fill(sample);
  // Each value is quoted under its long key name, with a leading blank, in a fixed order that puts
  // database before port.
  EXPECT_EQ(sample.GetCommandLineText(),
            " postgres_username=\"app\" postgres_password=\"s3cret pw\" postgres_server=\"db1\" "
            "postgres_database=\"sales\" postgres_port=\"5433\" postgres_unicode=\"True\"");
  // The true UseSSH is printed as -1.
  EXPECT_EQ(o.GetDescription(), "DBType: PostgreSQL, UseSSH: -1, UseUnicode: true");

  bool ok = true;
  // Text that is neither true nor false makes UseUnicodeAsBool clear the ok flag.
  TLogonOption::UseUnicodeAsBool("maybe", &ok);
  EXPECT_FALSE(ok);
}

// Validate checks Username, then Server, then Port, and reports only the first one missing. For
// example, the second case has a user and a port but no server, so it names Server. A password is
// never required.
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

// The same password is stored in each of the three formats, for both the database and the tunnel,
// in the registry and in an INI section. Loading gives back the clear text and keeps the stored
// format in PasswordEncrypted.
TEST(LogonOption, StoredPasswordsOfEveryFormatAreRead) {
  // By hand (0), by earlier versions (1), by this one (2).
  const struct {
    int Format;
    QString Text;
  } cases[] = {{0, "s3cret pw"},
               {1, EncryptPasswordDes("s3cret pw")},
               {2, EncryptPassword("s3cret pw", pfKeyFile)}};
  const QString f = TTestEnv::Home() + "/formats.elt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const QString name = QString("format%1").arg(c.Format);
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\" + name, true));
    reg.WriteInteger("Port", 5432);
    reg.WriteInteger("PasswordEncrypted", quint32(c.Format));
    reg.WriteString("Password", c.Text);
    reg.WriteInteger("UseSSH", 1);
    reg.WriteInteger("SSHPort", 22);
    reg.WriteInteger("SSHSavePassword", 1);
    reg.WriteInteger("SSHPasswordEncrypted", quint32(c.Format));
    reg.WriteString("SSHPassword", c.Text);
    // The INI section needs no Port, because LoadFromIni falls back to 5432.
    TMyIniFile ini(f);
    // Writes UseSSH as 1 and both format numbers as the case's format.
    for (const char* key : {"UseSSH", "PasswordEncrypted", "SSHPasswordEncrypted"})
      ini.WriteInteger(name, key, QString(key) == "UseSSH" ? 1 : c.Format);
    ini.WriteString(name, "Password", c.Text);
    ini.WriteString(name, "SSHPassword", c.Text);

    TPostgresDBLogonOption fromRegistry, fromIni;
    fromRegistry.LoadFromRegistry(name);
    fromIni.LoadFromIni(f, name);
    for (TPostgresDBLogonOption* o : {&fromRegistry, &fromIni}) {
      EXPECT_EQ(o->Password, "s3cret pw");
      EXPECT_EQ(o->PasswordEncrypted, c.Format);
      EXPECT_EQ(o->SSHOption()->SSHPassword, "s3cret pw");
    }
  }
}

// A PasswordFormat of 1 in the Security section of config.ini makes both the task file and the
// registry store both passwords in the DES format 1.
TEST(LogonOption, OldFormatIsWrittenOnlyWhenAskedFor) {
  TMyIniFile(TTestEnv::Home() + "/data/Sorvanto/config.ini")
      .WriteString("Security", "PasswordFormat", "1");
  TPostgresDBLogonOption o;
  Fill(o);
  o.UseSSH = true;
  o.SSHOption()->SSHSavePassword = true;
  o.SSHOption()->SSHPassword = "sshpw";
  const QString f = TTestEnv::Home() + "/shared.elt";
  o.SaveToIni(f, "SourceDB");
  o.SaveToRegistry("shared");
  TMyIniFile ini(f);
  EXPECT_EQ(ini.ReadString("SourceDB", "PasswordEncrypted", ""), "1");
  EXPECT_EQ(ini.ReadString("SourceDB", "Password", ""), EncryptPasswordDes("s3cret pw"));
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPasswordEncrypted", ""), "1");
  EXPECT_EQ(ini.ReadString("SourceDB", "SSHPassword", ""), EncryptPasswordDes("sshpw"));
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\shared", false));
  EXPECT_EQ(reg.ReadInteger("PasswordEncrypted"), 1u);
  EXPECT_EQ(reg.ReadString("Password"), EncryptPasswordDes("s3cret pw"));
  // Format 1 does not use the key file, so saving with it must not create one.
  EXPECT_FALSE(QFile::exists(TPasswordKey::FileName())) << "the old format needs no key";
}

namespace {

// Standard input of this process comes from a pipe holding the text.
struct TStandardInput {
  // This initializer runs before the constructor body, so the real standard input is duplicated
  // before it is replaced; the destructor puts it back.
  int Saved = ::dup(STDIN_FILENO);
  // The whole text is written into the pipe before anyone reads it, so it must fit the pipe's
  // buffer. The write end is closed before dup2 so that a reader gets end of file after the text
  // instead of blocking.
  explicit TStandardInput(const QByteArray& text) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    EXPECT_EQ(::write(fds[1], text.constData(), size_t(text.size())), text.size());
    ::close(fds[1]);
    ::dup2(fds[0], STDIN_FILENO);
    ::close(fds[0]);
  }
  // Returns at most 256 bytes of whatever is left on standard input; an error or end of file gives
  // an empty array.
  QByteArray Rest() const {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    return QByteArray(buffer, n > 0 ? int(n) : 0);
  }
  ~TStandardInput() {
    ::dup2(Saved, STDIN_FILENO);
    ::close(Saved);
  }
};

// Returns the load's exception message, or an empty string on success. The password is handed out
// only when the load succeeds.
QString LoadError(const QStringList& args, QString* password = nullptr) {
  TPostgresDBLogonOption o;
  try {
    o.LoadFromParams(TStringList(args));
  } catch (const Exception& e) {
    return e.Message();
  }
  if (password)
    *password = o.Password;
  return QString();
}

} // namespace

// A password file gives its first line without the LF or CRLF, with blanks kept and decoded as
// UTF-8. A file that others may read is refused, naming its mode in octal, and so is an empty
// file.
TEST(LogonOption, CommandLinePasswordFromAFileOrStandardInput) {
  const QString dir = TTestEnv::Home() + "/pw";
  QDir().mkpath(dir + "/folder");
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const struct {
    const char* what;
    QByteArray content;
    QFileDevice::Permissions mode;
    QString password, error;
  } cases[] = {
      {"first line, blanks kept", "  p w  \nnext line\n", owner, "  p w  ", ""},
      {"CR LF", "pw\r\n", owner, "pw", ""},
      {"no line break", QString::fromUtf8("pä\xE2\x82\xAC").toUtf8(), owner,
       QString::fromUtf8("pä\xE2\x82\xAC"), ""},
      {"readable by the group", "pw\n", owner | QFileDevice::ReadGroup, "",
       "The password file \"%1\" can be read by other users (mode 640). Make it readable by its "
       "owner only: chmod 600 \"%1\""},
      {"empty", "", owner, "", "The password file \"%1\" is empty."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString file = dir + "/" + c.what;
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(c.content);
    f.close();
    QFile::setPermissions(file, c.mode);
    QString password;
    // The blanks around the path in the key value are trimmed before the file is opened.
    EXPECT_EQ(LoadError({"server=s", "passwordfile= " + file + " "}, &password),
              c.error.isEmpty() ? QString() : c.error.arg(file));
    EXPECT_EQ(password, c.password);
  }
  QString password;
  // The long key wins. The short key's "x" is never opened; if it were, it would fail as a missing
  // file.
  EXPECT_EQ(LoadError({"postgres_passwordfile=" + dir + "/CR LF", "passwordfile=x"}, &password),
            "");
  EXPECT_EQ(password, "pw") << "the long key wins";
  EXPECT_EQ(LoadError({"passwordfile=" + dir + "/folder"}),
            "The password file \"" + dir + "/folder\" is a folder.");
  // Only the start of the message is checked, because the rest is the system's reason for the
  // failure.
  EXPECT_TRUE(LoadError({"passwordfile=" + dir + "/none"})
                  .startsWith("Cannot read the password file \"" + dir + "/none\": "));
  EXPECT_EQ(LoadError({"passwordfile=" + dir + "/CR LF", "password=pw"}),
            "Give the password with password= or with passwordfile=, not with both.");

  {
    // "PASSWORD=-" (matched without regard to case) reads one line from standard input and keeps
    // its trailing blank. Rest shows that only that one line was consumed.
    TStandardInput in("from stdin \nnot read\n");
    EXPECT_EQ(LoadError({"server=s", "PASSWORD=-"}, &password), "");
    EXPECT_EQ(password, "from stdin ");
    EXPECT_EQ(in.Rest(), "not read\n") << "only the password's line is taken";
  }
  {
    TStandardInput in("");
    EXPECT_EQ(LoadError({"password=-"}), "No password came on standard input (password=-).");
  }
}

// ReadLine blocks, so it runs in a thread on the slave side of a pseudo-terminal while this thread
// plays the user at the master side. Echo must be off while the password is typed and back on
// afterwards, and nothing read back from the master may contain it.
TEST(LogonOption, PasswordTypedAtATerminalIsNotEchoed) {
  int master = -1, terminal = -1;
  ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  QString typed;
  std::thread reader([&] { typed = TPasswordSource::ReadLine(terminal); });
  // Type only once echo is off, as a user types after the prompt.
  termios t{};
  // Polls at most 500 times, 10000 µs apart, which gives ReadLine about 5 seconds to turn echo
  // off.
  for (int i = 0; i < 500; ++i) {
    ::tcgetattr(terminal, &t);
    if (!(t.c_lflag & ECHO))
      break;
    ::usleep(10000);
  }
  ASSERT_FALSE(t.c_lflag & ECHO) << "echo was not turned off";
  // "hidden pw" is 9 characters, plus the line break makes 10 bytes.
  ASSERT_EQ(::write(master, "hidden pw\n", 10), 10);
  reader.join();
  EXPECT_EQ(typed, "hidden pw");
  ::tcgetattr(terminal, &t);
  EXPECT_TRUE(t.c_lflag & ECHO) << "echo is back on afterwards";
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char shown[256];
  const ssize_t n = ::read(master, shown, sizeof shown);
  EXPECT_FALSE(QByteArray(shown, n > 0 ? int(n) : 0).contains("hidden"))
      << "the password was echoed";
  ::close(master);
  ::close(terminal);
}

// TLS settings and SSH key settings survive both the registry and a task file. The key passphrase
// is always stored enciphered with the key-file format. The registry drops it when SSHSavePassword
// is off, while the task file keeps it.
TEST(LogonOption, TlsAndSshKeySettingsTravelWithTheLogon) {
  TPostgresDBLogonOption o;
  Fill(o);
  o.SSLMode = "verify-full";
  o.SSLRootCert = "/etc/ca.crt";
  o.SSLCert = "/home/a/client.crt";
  o.SSLKey = "/home/a/client.key";
  o.Service = "sales";
  o.UseSSH = true;
  TSSHConnectionOption& ssh = *o.SSHOption();
  ssh.SSHHost = "db-prod";
  ssh.SSHPort = 22;
  ssh.SSHAuth = "key";
  ssh.SSHKeyFile = "/home/a/.ssh/id_ed25519";
  ssh.SSHKeyPassphrase = "key phrase";
  ssh.SSHJump = "admin@bastion:2222";
  const QString task = TTestEnv::Home() + "/keys.elt";
  // The file the two registry cases read back to check the stored text.
  const QString registryFile = TTestEnv::Home() + "/config/Quarnel/registry.ini";
  struct {
    const char* name;
    bool savePassword;
    QString expectedPassphrase;
    std::function<void(TPostgresDBLogonOption&)> save, load;
    QString file;
  } cases[] = {
      {"registry, passphrase saved", true, "key phrase",
       [](TPostgresDBLogonOption& x) { x.SaveToRegistry("keys"); },
       [](TPostgresDBLogonOption& x) { x.LoadFromRegistry("keys"); }, registryFile},
      {"registry, passphrase not saved", false, "",
       [](TPostgresDBLogonOption& x) { x.SaveToRegistry("keys2"); },
       [](TPostgresDBLogonOption& x) { x.LoadFromRegistry("keys2"); }, registryFile},
      // Unattended runs need the passphrase whatever the check box says.
      {"task file", false, "key phrase",
       [&](TPostgresDBLogonOption& x) { x.SaveToIni(task, "SourceDB"); },
       [&](TPostgresDBLogonOption& x) { x.LoadFromIni(task, "SourceDB"); }, task},
  };
  for (auto& c : cases) {
    // The same option is saved in all three cases; only the check box changes, and each case uses
    // its own name or file.
    ssh.SSHSavePassword = c.savePassword;
    c.save(o);
    const QString stored = ReadFile(c.file);
    EXPECT_TRUE(stored.contains("SSHKeyPassphrase")) << c.name << ": " << qPrintable(c.file);
    // The value name must be there, but never the passphrase in clear.
    EXPECT_FALSE(stored.contains("key phrase")) << c.name << ": the passphrase is clear";
    TPostgresDBLogonOption l;
    c.load(l);
    EXPECT_EQ(l.SSLMode, "verify-full") << c.name;
    EXPECT_EQ(l.SSLRootCert, "/etc/ca.crt") << c.name;
    EXPECT_EQ(l.SSLCert, "/home/a/client.crt") << c.name;
    EXPECT_EQ(l.SSLKey, "/home/a/client.key") << c.name;
    EXPECT_EQ(l.Service, "sales") << c.name;
    EXPECT_EQ(l.SSHOption()->SSHAuth, "key") << c.name;
    EXPECT_EQ(l.SSHOption()->SSHKeyFile, "/home/a/.ssh/id_ed25519") << c.name;
    EXPECT_EQ(l.SSHOption()->SSHKeyPassphrase, c.expectedPassphrase) << c.name;
    EXPECT_EQ(l.SSHOption()->SSHKeyPassphraseEncrypted, pfKeyFile) << c.name;
    EXPECT_EQ(l.SSHOption()->SSHJump, "admin@bastion:2222") << c.name;
  }
  EXPECT_EQ(TMyIniFile(task).ReadString("SourceDB", "SSLMode", ""), "verify-full");

  // Logons and task files from before these settings load with the old
  // behaviour: password logon of the tunnel, libpq's default TLS.
  TRegistry reg;
  // Keys written before these settings existed: a tunnel with no SSHAuth or key values, and a
  // section with only UseSSH.
  ASSERT_TRUE(reg.OpenKey(QString(ListKey) + "\\old-ssh", true));
  reg.WriteInteger("Port", 5432);
  reg.WriteInteger("UseSSH", 1);
  reg.WriteInteger("SSHPort", 22);
  reg.WriteInteger("SSHSavePassword", 0);
  TMyIniFile(task).WriteString("Old", "UseSSH", "1");
  TPostgresDBLogonOption fromRegistry, fromIni;
  fromRegistry.LoadFromRegistry("old-ssh");
  fromIni.LoadFromIni(task, "Old");
  for (TPostgresDBLogonOption* x : {&fromRegistry, &fromIni}) {
    EXPECT_EQ(x->SSLMode, "prefer");
    EXPECT_EQ(x->Service, "");
    EXPECT_EQ(x->SSHOption()->SSHAuth, "password");
    EXPECT_EQ(x->SSHOption()->SSHKeyFile, "");
    EXPECT_EQ(x->SSHOption()->SSHJump, "");
  }

  // The command line takes the TLS keys and the service; the text of a logon
  // names those that differ from the defaults.
  TPostgresDBLogonOption p;
  // The short and the long spellings of the TLS keys are both taken. GetCommandLineText then
  // appends only the values that differ from the defaults, under their long names, in the order
  // shown.
  p.LoadFromParams(TStringList({"server=s", "sslmode=verify-ca", "postgres_sslrootcert=/ca",
                                "sslcert=/c", "sslkey=/k", "service=svc"}));
  EXPECT_EQ(p.SSLMode, "verify-ca");
  EXPECT_EQ(p.SSLRootCert, "/ca");
  EXPECT_EQ(p.SSLCert, "/c");
  EXPECT_EQ(p.SSLKey, "/k");
  EXPECT_EQ(p.Service, "svc");
  EXPECT_TRUE(p.GetCommandLineText().endsWith(
      " postgres_sslmode=\"verify-ca\" postgres_sslrootcert=\"/ca\" postgres_sslcert=\"/c\" "
      "postgres_sslkey=\"/k\" postgres_service=\"svc\""))
      << qPrintable(p.GetCommandLineText());
}
