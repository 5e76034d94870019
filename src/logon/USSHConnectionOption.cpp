#include "USSHConnectionOption.h"

#include <QFileInfo>

#include "UCryptUtil.h"
#include "ULogonOption.h"
#include "UMyIniFile.h"
#include "URegistry.h"
#include "USSHConnection.h"

void TSSHConnectionOption::LoadFromTunnel(const TSSHConnection& tunnel) {
  SSHHost = tunnel.HostName();
  SSHPort = tunnel.Port();
  SSHUserName = tunnel.UserName();
  SSHPassword = tunnel.Password();
}

void TSSHConnectionOption::ApplyToTunnel(TSSHConnection& tunnel) const {
  tunnel.SetHostName(SSHHost);
  tunnel.SetPort(SSHPort);
  tunnel.SetUserName(SSHUserName);
  tunnel.SetPassword(SSHPassword);
}

void TSSHConnectionOption::LoadFromRegistry(TRegistry& reg) {
  SSHHost = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHHost"));
  SSHPort = static_cast<int>(reg.ReadInteger(QStringLiteral("SSHPort")));
  SSHUserName = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHUserName"));
  SSHSavePassword = reg.ReadBool(QStringLiteral("SSHSavePassword"));
  SSHPasswordEncrypted =
      TLogonOption::ReadIntValue(reg, QStringLiteral("SSHPasswordEncrypted"), pfPlain);
  SSHPassword = TLogonOption::ReadablePassword(
      TLogonOption::ReadStringValue(reg, QStringLiteral("SSHPassword")), SSHPasswordEncrypted,
      SSHPasswordError);
}

void TSSHConnectionOption::SaveToRegistry(TRegistry& reg) const {
  reg.WriteString(QStringLiteral("SSHHost"), SSHHost);
  reg.WriteInteger(QStringLiteral("SSHPort"), static_cast<quint32>(SSHPort));
  reg.WriteString(QStringLiteral("SSHUserName"), SSHUserName);
  reg.WriteBool(QStringLiteral("SSHSavePassword"), SSHSavePassword);
  TLogonOption::WritePassword(reg, QStringLiteral("SSHPasswordEncrypted"),
                              QStringLiteral("SSHPassword"),
                              SSHSavePassword ? SSHPassword : QString());
}

void TSSHConnectionOption::LoadFromIni(const QString& fileName, const QString& section) {
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
  SSHPort = ini.ReadInteger(section, QStringLiteral("SSHPort"), 22);
  SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
  SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
  SSHPasswordEncrypted = ini.ReadInteger(section, QStringLiteral("SSHPasswordEncrypted"), pfPlain);
  SSHPassword = TLogonOption::PlainPassword(
      ini.ReadString(section, QStringLiteral("SSHPassword"), QString()), SSHPasswordEncrypted);
}

void TSSHConnectionOption::SaveToIni(const QString& fileName, const QString& section) const {
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  ini.SetPrivate(true);
  ini.WriteString(section, QStringLiteral("SSHHost"), SSHHost);
  ini.WriteInteger(section, QStringLiteral("SSHPort"), SSHPort);
  ini.WriteString(section, QStringLiteral("SSHUserName"), SSHUserName);
  ini.WriteBool(section, QStringLiteral("SSHSavePassword"), SSHSavePassword);
  // Unattended runs need the password whether or not the dialog keeps it.
  TLogonOption::WritePassword(ini, section, QStringLiteral("SSHPasswordEncrypted"),
                              QStringLiteral("SSHPassword"), SSHPassword);
}
