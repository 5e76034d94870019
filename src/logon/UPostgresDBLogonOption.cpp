/*
 * Holds a PostgreSQL logon and moves it between the registry, INI task files, command-line
 * parameters and a TPgConnection. Each load and save runs the base class's version first and then
 * handles its own values. The TLS and service values go through the TlsValues table of member
 * pointers, so every form lists them under the same names and turns an empty value into the
 * table's default. Command-line keys come in a long postgres_ form and a short one, and the long
 * one wins. ApplyToConnection fills a connection before it opens, and AfterConnect adjusts its
 * client encoding once it is open.
 */
#include "UPostgresDBLogonOption.h"

#include <QFileInfo>
#include <unistd.h>

#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "UMyIniFile.h"
#include "UPasswordSource.h"
#include "UPgConnection.h"
#include "URegistry.h"
#include "UStringList.h"
#include "UStringUtils.h"
#include "USystemInfo.h"

namespace {
// A port that is no number must not quietly become 5432: the run could
// reach another server. Empty means the default.
void CheckPort(const QString& key, const QString& port) {
  int number = 0;
  // Example: "5432" passes, while "0", "70000" and "54x" throw naming the key; an empty text
  // passes so the caller's default applies.
  if (!port.isEmpty() && (!TryStrToInt(port, number) || number < 1 || number > 65535))
    throw Exception(QStringLiteral("%1=%2 is not a port number (1 to 65535).").arg(key, port));
}
} // namespace

// Checks in table order and reports the first empty value; Database and the password may stay
// empty.
bool TPostgresDBLogonOption::Validate() {
  // No password is a choice: libpq then reads ~/.pgpass (or PGPASSFILE).
  const std::pair<const QString*, const char*> checks[] = {
      {&Username, "Please enter Username."},
      {&Server, "Please enter Server (hostname or ip)."},
      {&Port, "Please enter Port."}};
  for (const auto& [value, message] : checks)
    if (value->isEmpty()) {
      ErrorMessage = QLatin1String(message);
      return false;
    }
  return true;
}

namespace {

// Values in the order of the registry, task files and the command line.
struct TTlsValue {
  const char* Name;
  QString TPostgresDBLogonOption::*Field;
  const char* Default;
};

// Each loader turns an empty stored value into Default, so a registry entry or section written
// without TLS reads as SSLMode prefer with no files and no service.
const TTlsValue TlsValues[] = {
    {"SSLMode", &TPostgresDBLogonOption::SSLMode, "prefer"},
    {"SSLRootCert", &TPostgresDBLogonOption::SSLRootCert, ""},
    {"SSLCert", &TPostgresDBLogonOption::SSLCert, ""},
    {"SSLKey", &TPostgresDBLogonOption::SSLKey, ""},
    {"Service", &TPostgresDBLogonOption::Service, ""},
};

// A command-line value under its long key (postgres_...) or else its short
// one; usedKey, when given, names the key the value came from.
QString ParamOf(const TStringList& params, const char* longKey, const char* shortKey,
                QString* usedKey = nullptr) {
  // Trimmed before the test, so a long key given as blanks counts as absent. Example:
  // postgres_port empty and port=x give usedKey "port", and the error names port=x.
  const QString v = Trim(params.Value(QLatin1String(longKey)));
  if (usedKey)
    *usedKey = QLatin1String(v.isEmpty() ? shortKey : longKey);
  return v.isEmpty() ? Trim(params.Value(QLatin1String(shortKey))) : v;
}

} // namespace

const QStringList& TPostgresDBLogonOption::SSLModes() {
  static const QStringList modes = {"disable", "allow",     "prefer",
                                    "require", "verify-ca", "verify-full"};
  return modes;
}

void TPostgresDBLogonOption::LoadFromRegistry(const QString& name) {
  TDBLogonOption::LoadFromRegistry(name);
  TRegistry reg;
  OpenLogonKey(reg, name);
  auto text = [&](const QString& v) { return ReadStringValue(reg, v); };
  Server = text(QStringLiteral("Server"));
  // The registry keeps the port as a number; it is turned back into text here.
  Port = QString::number(reg.ReadInteger(QStringLiteral("Port")));
  Username = text(QStringLiteral("Username"));
  Database = text(QStringLiteral("Database"));
  for (const TTlsValue& v : TlsValues) {
    const QString value = text(QLatin1String(v.Name));
    this->*v.Field = value.isEmpty() ? QLatin1String(v.Default) : value;
  }
}

void TPostgresDBLogonOption::SaveToRegistry(const QString& name) {
  TDBLogonOption::SaveToRegistry(name);
  TRegistry reg;
  OpenLogonKey(reg, name);
  reg.WriteString(QStringLiteral("Server"), Server);
  qint64 port = 0;
  // Only texts that fit an unsigned 32-bit DWORD are written; any other text throws instead of
  // being stored.
  if (!TryStrToInt64(Port, port) || port < 0 || port > 0xFFFFFFFFll)
    throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(Port));
  reg.WriteInteger(QStringLiteral("Port"), static_cast<quint32>(port));
  reg.WriteString(QStringLiteral("Username"), Username);
  reg.WriteString(QStringLiteral("Database"), Database);
  for (const TTlsValue& v : TlsValues)
    reg.WriteString(QLatin1String(v.Name), this->*v.Field);
}

void TPostgresDBLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  Server = ini.ReadString(section, QStringLiteral("Server"), QString());
  // A missing Port key gives 5432; a present but bad one throws with its section, e.g. "[Logon]
  // Port=x is not a port number".
  Port = ini.ReadString(section, QStringLiteral("Port"), QStringLiteral("5432"));
  CheckPort(QStringLiteral("[%1] Port").arg(section), Port);
  Username = ini.ReadString(section, QStringLiteral("Username"), QString());
  Database = ini.ReadString(section, QStringLiteral("Database"), QString());
  for (const TTlsValue& v : TlsValues) {
    const QString value = ini.ReadString(section, QLatin1String(v.Name), QString());
    this->*v.Field = value.isEmpty() ? QLatin1String(v.Default) : value;
  }
}

void TPostgresDBLogonOption::SaveToIni(const QString& fileName, const QString& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini = PrivateIni(fileName);
  ini.WriteString(section, QStringLiteral("Server"), Server);
  ini.WriteString(section, QStringLiteral("Port"), Port);
  ini.WriteString(section, QStringLiteral("Username"), Username);
  ini.WriteString(section, QStringLiteral("Database"), Database);
  // Only what differs from the defaults: a task file without TLS reads as
  // it always did.
  for (const TTlsValue& v : TlsValues)
    if (this->*v.Field == QLatin1String(v.Default))
      ini.DeleteKey(section, QLatin1String(v.Name));
    else
      ini.WriteString(section, QLatin1String(v.Name), this->*v.Field);
}

void TPostgresDBLogonOption::LoadFromParams(const TStringList& params) {
  const auto param = [&](const char* longKey, const char* shortKey, QString* usedKey = nullptr) {
    return ParamOf(params, longKey, shortKey, usedKey);
  };
  Username = param("postgres_username", "username");
  // The password is taken before the other values, so with password=- standard input is read
  // during parsing. With no password source at all, the password is emptied rather than kept from
  // an earlier load.
  if (!TakePasswordFrom(params))
    Password.clear();
  Server = param("postgres_server", "server");
  Database = param("postgres_database", "database");
  QString portKey;
  Port = param("postgres_port", "port", &portKey);
  CheckPort(portKey, Port);
  UseUnicode = param("postgres_unicode", "unicode").toLower();
  for (const TTlsValue& v : TlsValues) {
    // The short key is the table name lower-cased and the long one adds postgres_: SSLRootCert
    // gives sslrootcert and postgres_sslrootcert, the form GetCommandLineText writes.
    const QByteArray shortKey = QByteArray(v.Name).toLower();
    const QString value = param(("postgres_" + shortKey).constData(), shortKey.constData());
    this->*v.Field = value.isEmpty() ? QLatin1String(v.Default) : value;
  }
}

bool TPostgresDBLogonOption::TakePasswordFrom(const TStringList& params) {
  const QString password = ParamOf(params, "postgres_password", "password");
  const QString passwordFile = ParamOf(params, "postgres_passwordfile", "passwordfile");
  // Both given is refused rather than letting one of them win unseen.
  if (!passwordFile.isEmpty() && !password.isEmpty())
    throw Exception(QStringLiteral("Give the password with password= or with passwordfile=, "
                                   "not with both."));
  if (!passwordFile.isEmpty())
    Password = TPasswordSource::ReadFile(passwordFile);
  else if (password == QLatin1String("-"))
    Password = TPasswordSource::ReadLine(STDIN_FILENO);
  else if (!password.isEmpty())
    Password = password;
  else
    return false;
  return true;
}

QString TPostgresDBLogonOption::GetCommandLineText() const {
  const std::pair<const char*, const QString*> pairs[] = {
      {"postgres_username", &Username}, {"postgres_password", &Password},
      {"postgres_server", &Server},     {"postgres_database", &Database},
      {"postgres_port", &Port},         {"postgres_unicode", &UseUnicode}};
  QString text;
  for (const auto& [key, value] : pairs)
    text += u' ' + QLatin1String(key) + QLatin1String("=\"") + *value + u'"';
  // TLS and service values only when set: a logon without them reads as
  // before, and one with them does not lose its protection on the way.
  for (const TTlsValue& v : TlsValues)
    if (this->*v.Field != QLatin1String(v.Default))
      text += QStringLiteral(" postgres_") + QString::fromLatin1(v.Name).toLower() +
              QLatin1String("=\"") + this->*v.Field + u'"';
  return text;
}

void TPostgresDBLogonOption::LoadFromConnection(const TPgConnection& connection) {
  Username = connection.Username();
  Password = connection.Password();
  Server = connection.Server();
  Database = connection.Database();
  Port = QString::number(connection.Port());
  UseUnicode = connection.SpecificOption(QStringLiteral("UseUnicode"));
  // An empty mode from the connection becomes the prefer default, so SaveToIni and
  // GetCommandLineText leave it out.
  SSLMode = connection.SSLMode().isEmpty() ? QStringLiteral("prefer") : connection.SSLMode();
  SSLRootCert = connection.SSLRootCert();
  SSLCert = connection.SSLCert();
  SSLKey = connection.SSLKey();
  Service = connection.Service();
}

void TPostgresDBLogonOption::ApplyToConnection(TPgConnection& connection) const {
  connection.SetUsername(Username);
  connection.SetPassword(Password);
  connection.SetServer(Server);
  connection.SetDatabase(Database);
  // With a service entry, a port left empty is the entry's.
  connection.SetPort(StrToIntDef(Port, Service.isEmpty() ? 5432 : 0));
  connection.SetSpecificOption(QStringLiteral("UseUnicode"), UseUnicode);
  connection.SetSSLMode(SSLMode);
  connection.SetSSLRootCert(SSLRootCert);
  connection.SetSSLCert(SSLCert);
  connection.SetSSLKey(SSLKey);
  connection.SetService(Service);
  // Cleared here; TSSHConnection::StartFor sets it afterwards when the connection goes through a
  // tunnel in verify-full mode.
  connection.SetTlsHostName(QString());
}

void TPostgresDBLogonOption::AfterConnect(TPgConnection& connection) {
  // Nothing to adjust on a closed connection.
  if (!connection.IsOpen())
    return;
  try {
    TLogger* log = TLog::GetGlobalLogger();
    QString serverEncoding;
    try {
      // The database name goes in as a parameter, never into the text.
      serverEncoding = connection
                           .SelectValue(QStringLiteral("SELECT pg_encoding_to_char(encoding) FROM "
                                                       "pg_database WHERE datname = $1"),
                                        {connection.Database()})
                           .toString();
    } catch (const std::exception&) {
      // A failed query leaves the encoding empty, which never equals UTF8, so no switch is tried.
      serverEncoding.clear();
    }
    const QString clientEncoding = connection.ClientEncoding();
    log->Debug(QStringLiteral("server encoding ") + serverEncoding + u'.');
    log->Debug(QStringLiteral("client encoding ") + clientEncoding + u'.');
    log->Debug(QStringLiteral("system language ") + GetSystemLanguageName() + u'.');
    log->Debug(QStringLiteral("use unicode ") + UseUnicode + u'.');
    // Only a UTF8 database leads to a change: server UTF8 with client LATIN1 sets client_encoding
    // to UTF8, while a LATIN1 database keeps the client's encoding.
    if (serverEncoding == QLatin1String("UTF8") && clientEncoding != serverEncoding) {
      const QString change = QStringLiteral("set client_encoding from ") + clientEncoding +
                             QStringLiteral(" to ") + serverEncoding;
      try {
        // serverEncoding can only be UTF8 here, so the statement text is fixed.
        connection.ExecSQL(QStringLiteral("set client_encoding to ") + serverEncoding);
        log->Debug(change + QStringLiteral(", ok."));
      } catch (const std::exception&) {
        log->Debug(change + QStringLiteral(", failed."));
      }
    }
  } catch (const std::exception&) {
    // The encoding set-up must never fail a logon.
  }
}
