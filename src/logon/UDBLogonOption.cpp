/*
 * Adds the Unicode and SSH switches and the SSH settings to a stored logon. They are read and
 * written in the registry or an ini section after the base class has handled the password fields.
 * SSH settings are loaded and saved only while UseSSH is set. CaptureFrom and ApplyTo move values
 * between this option and a live connection and tunnel, and DescribeConnection builds the name
 * logons are kept under.
 */
#include "UDBLogonOption.h"

#include <QFileInfo>

#include "UMyIniFile.h"
#include "UPgConnection.h"
#include "URegistry.h"
#include "USSHConnection.h"
#include "UStringUtils.h"

TDBLogonOption::TDBLogonOption() : FSSHOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

// Example: "PostgreSQL" gives "Software\Quarnel\PostgresList"; names other than the two mapped
// ones are used as they stand.
QString TDBLogonOption::GetRegistryListKey() const {
  QString kind = GetDBTypeName();
  if (kind == QLatin1String("PostgreSQL"))
    kind = QStringLiteral("Postgres");
  else if (kind == QLatin1String("SQL Server"))
    kind = QStringLiteral("SqlServer");
  return QStringLiteral("Software\\Quarnel\\") + kind + QStringLiteral("List");
}

void TDBLogonOption::LoadFromRegistry(const QString& name) {
  TLogonOption::LoadFromRegistry(name);
  TRegistry reg;
  OpenLogonKey(reg, name);
  // UseUnicode is kept as text; a missing registry value gives "0" rather than BoolToStr's form.
  UseUnicode = reg.ValueExists(QStringLiteral("UseUnicode"))
                   ? BoolToStr(reg.ReadInteger(QStringLiteral("UseUnicode")) != 0, true)
                   : QStringLiteral("0");
  UseSSH = ReadBoolValue(reg, QStringLiteral("UseSSH"), false);
  // Clears an earlier SSH password error even when UseSSH is off, so no stale message outlives a
  // reload.
  FSSHOption->SSHPasswordError.clear();
  if (UseSSH)
    FSSHOption->LoadFromRegistry(reg);
}

void TDBLogonOption::SaveToRegistry(const QString& name) {
  TLogonOption::SaveToRegistry(name);
  TRegistry reg;
  OpenLogonKey(reg, name);
  reg.WriteBool(QStringLiteral("UseUnicode"), UseUnicodeAsBool(UseUnicode));
  reg.WriteBool(QStringLiteral("UseSSH"), UseSSH);
  if (UseSSH)
    FSSHOption->SaveToRegistry(reg);
}

void TDBLogonOption::LoadFromIni(const QString& fileName, const QString& section) {
  TLogonOption::LoadFromIni(fileName, section);
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  UseUnicode = BoolToStr(ini.ReadBool(section, QStringLiteral("UseUnicode"), false), true);
  UseSSH = ini.ReadBool(section, QStringLiteral("UseSSH"), false);
  if (UseSSH)
    FSSHOption->LoadFromIni(fileName, section);
}

void TDBLogonOption::SaveToIni(const QString& fileName, const QString& section) {
  TLogonOption::SaveToIni(fileName, section);
  TMyIniFile ini = PrivateIni(fileName);
  ini.WriteBool(section, QStringLiteral("UseUnicode"), UseUnicodeAsBool(UseUnicode));
  ini.WriteBool(section, QStringLiteral("UseSSH"), UseSSH);
  // DBType is written only to ini files, so a task file names its database type.
  ini.WriteString(section, QStringLiteral("DBType"), GetDBTypeName());
  if (UseSSH)
    FSSHOption->SaveToIni(fileName, section);
}

QString TDBLogonOption::GetDescription() const {
  return QStringLiteral("DBType: %1, UseSSH: %2, UseUnicode: %3")
      .arg(GetDBTypeName(), BoolToStr(UseSSH), UseUnicode);
}

void TDBLogonOption::CaptureFrom(const TPgConnection& connection, const TSSHConnection& tunnel) {
  // UseSSH follows whether the tunnel is forwarding now, not the stored switch.
  UseSSH = tunnel.IsForwarding();
  FSSHOption->LoadFromTunnel(tunnel);
  LoadFromConnection(connection);
}

void TDBLogonOption::ApplyTo(TPgConnection& connection, TSSHConnection& tunnel) const {
  FSSHOption->ApplyToTunnel(tunnel);
  ApplyToConnection(connection);
}

QString TDBLogonOption::GetLogonName(const TPgConnection& connection) const {
  return DescribeConnection(connection);
}

QString TDBLogonOption::DescribeConnection(const TPgConnection& c) {
  QString s;
  if (!c.Username().isEmpty())
    s += c.Username() + u'@';
  if (!c.Server().isEmpty())
    s += c.Server() + u':';
  if (c.Port() > 0)
    s += QString::number(c.Port()) + u':';
  s += c.Database();
  // Example: user "u", server "h", port 0 and an empty database give "u@h:", trimmed to "u@h".
  // With port 5432 and database "db" the result is "u@h:5432:db".
  if (s.endsWith(u':'))
    s.chop(1);
  return s;
}
