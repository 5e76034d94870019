/*
 * Moves the SSH tunnel settings of one logon between four places: a live TSSHConnection, an open
 * registry key and a section of an ini file, with this object in the middle. A dialog typically
 * loads from the registry, applies to the tunnel before a start, then loads back what the start
 * changed, such as a typed passphrase. The registry and the ini file treat secrets differently.
 * The registry stores them only when SSHSavePassword is set and reports deciphering failures in
 * SSHPasswordError. The ini file always stores them and reports nothing.
 */
#include "USSHConnectionOption.h"

#include <QFileInfo>

#include "UCryptUtil.h"
#include "ULogonOption.h"
#include "UMyIniFile.h"
#include "URegistry.h"
#include "USSHConnection.h"

// Copies the eight settings the tunnel holds; SSHSavePassword and SSHPasswordError have no
// counterpart there and are left as they are.
void TSSHConnectionOption::LoadFromTunnel(const TSSHConnection& tunnel) {
  SSHHost = tunnel.HostName();
  SSHPort = tunnel.Port();
  SSHUserName = tunnel.UserName();
  SSHPassword = tunnel.Password();
  SSHAuth = tunnel.AuthenticationKind();
  SSHKeyFile = tunnel.KeyFile();
  SSHKeyPassphrase = tunnel.KeyPassphrase();
  SSHJump = tunnel.Jump();
}

void TSSHConnectionOption::ApplyToTunnel(TSSHConnection& tunnel) const {
  tunnel.SetHostName(SSHHost);
  tunnel.SetPort(SSHPort);
  tunnel.SetUserName(SSHUserName);
  tunnel.SetPassword(SSHPassword);
  tunnel.SetAuthenticationKind(SSHAuth);
  tunnel.SetKeyFile(SSHKeyFile);
  tunnel.SetKeyPassphrase(SSHKeyPassphrase);
  tunnel.SetJump(SSHJump);
}

// Unlike LoadFromIni, SSHPort has no fallback here, so a key without it does not load.
void TSSHConnectionOption::LoadFromRegistry(TRegistry& reg) {
  SSHHost = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHHost"));
  SSHPort = static_cast<int>(reg.ReadInteger(QStringLiteral("SSHPort")));
  SSHUserName = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHUserName"));
  SSHSavePassword = reg.ReadBool(QStringLiteral("SSHSavePassword"));
  SSHPasswordEncrypted =
      TLogonOption::ReadIntValue(reg, QStringLiteral("SSHPasswordEncrypted"), pfPlain);
  // The format read just above decides how the stored text is turned back into plain text; on
  // failure SSHPasswordError receives the reason.
  SSHPassword = TLogonOption::ReadablePassword(
      TLogonOption::ReadStringValue(reg, QStringLiteral("SSHPassword")), SSHPasswordEncrypted,
      SSHPasswordError);
  const QString auth = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHAuth"));
  // An empty or absent value becomes "password"; the tunnel compares the kind without regard to
  // letter case, so this matches its own default "Password".
  SSHAuth = auth.isEmpty() ? QStringLiteral("password") : auth;
  SSHKeyFile = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHKeyFile"));
  SSHKeyPassphraseEncrypted =
      TLogonOption::ReadIntValue(reg, QStringLiteral("SSHKeyPassphraseEncrypted"), pfPlain);
  // A local holder keeps the passphrase's reason from overwriting the password's reason.
  QString passphraseError;
  SSHKeyPassphrase = TLogonOption::ReadablePassword(
      TLogonOption::ReadStringValue(reg, QStringLiteral("SSHKeyPassphrase")),
      SSHKeyPassphraseEncrypted, passphraseError);
  // Only one reason is kept: the password's if it has one, otherwise the passphrase's.
  if (SSHPasswordError.isEmpty())
    SSHPasswordError = passphraseError;
  SSHJump = TLogonOption::ReadStringValue(reg, QStringLiteral("SSHJump"));
}

void TSSHConnectionOption::SaveToRegistry(TRegistry& reg) const {
  reg.WriteString(QStringLiteral("SSHHost"), SSHHost);
  reg.WriteInteger(QStringLiteral("SSHPort"), static_cast<quint32>(SSHPort));
  reg.WriteString(QStringLiteral("SSHUserName"), SSHUserName);
  reg.WriteBool(QStringLiteral("SSHSavePassword"), SSHSavePassword);
  // With saving off, an empty text is written, which replaces any password stored by an earlier
  // save.
  TLogonOption::WritePassword(reg, QStringLiteral("SSHPasswordEncrypted"),
                              QStringLiteral("SSHPassword"),
                              SSHSavePassword ? SSHPassword : QString());
  reg.WriteString(QStringLiteral("SSHAuth"), SSHAuth);
  reg.WriteString(QStringLiteral("SSHKeyFile"), SSHKeyFile);
  // The passphrase is kept under the same rule as the password.
  TLogonOption::WritePassword(reg, QStringLiteral("SSHKeyPassphraseEncrypted"),
                              QStringLiteral("SSHKeyPassphrase"),
                              SSHSavePassword ? SSHKeyPassphrase : QString());
  reg.WriteString(QStringLiteral("SSHJump"), SSHJump);
}

void TSSHConnectionOption::LoadFromIni(const QString& fileName, const QString& section) {
  // The path is made absolute, so a relative name resolves against the current directory at the
  // moment of the call.
  TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
  SSHHost = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
  // A section without SSHPort gets 22, the usual SSH port.
  SSHPort = ini.ReadInteger(section, QStringLiteral("SSHPort"), 22);
  SSHUserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
  SSHSavePassword = ini.ReadBool(section, QStringLiteral("SSHSavePassword"), false);
  SSHPasswordEncrypted = ini.ReadInteger(section, QStringLiteral("SSHPasswordEncrypted"), pfPlain);
  // Unlike the registry load, an unreadable stored password gives no reason here.
  SSHPassword = TLogonOption::PlainPassword(
      ini.ReadString(section, QStringLiteral("SSHPassword"), QString()), SSHPasswordEncrypted);
  SSHAuth = ini.ReadString(section, QStringLiteral("SSHAuth"), QString());
  if (SSHAuth.isEmpty())
    SSHAuth = QStringLiteral("password");
  SSHKeyFile = ini.ReadString(section, QStringLiteral("SSHKeyFile"), QString());
  SSHKeyPassphraseEncrypted =
      ini.ReadInteger(section, QStringLiteral("SSHKeyPassphraseEncrypted"), pfPlain);
  SSHKeyPassphrase = TLogonOption::PlainPassword(
      ini.ReadString(section, QStringLiteral("SSHKeyPassphrase"), QString()),
      SSHKeyPassphraseEncrypted);
  SSHJump = ini.ReadString(section, QStringLiteral("SSHJump"), QString());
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
  ini.WriteString(section, QStringLiteral("SSHAuth"), SSHAuth);
  ini.WriteString(section, QStringLiteral("SSHKeyFile"), SSHKeyFile);
  // The key passphrase follows the same rule as the password above and is written even when
  // SSHSavePassword is off.
  TLogonOption::WritePassword(ini, section, QStringLiteral("SSHKeyPassphraseEncrypted"),
                              QStringLiteral("SSHKeyPassphrase"), SSHKeyPassphrase);
  ini.WriteString(section, QStringLiteral("SSHJump"), SSHJump);
}
