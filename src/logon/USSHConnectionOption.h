#pragma once

#include <QString>

class TRegistry;
class TSSHConnection;

// The persisted settings of the SSH tunnel of one logon.
class TSSHConnectionOption {
public:
  QString SSHHost;
  int SSHPort = 0;
  QString SSHUserName;
  bool SSHSavePassword = false;
  QString SSHPassword;          // plain
  int SSHPasswordEncrypted = 0; // TPasswordFormat of the stored text
  // How the tunnel logs on: "password", "key" (SSHKeyFile), "agent"
  // (ssh-agent) or "auto" (agent, then keys, then password, as ssh does).
  QString SSHAuth = QStringLiteral("password");
  QString SSHKeyFile;
  QString SSHKeyPassphrase;          // plain; saved like SSHPassword
  int SSHKeyPassphraseEncrypted = 0; // TPasswordFormat of the stored text
  // Jump hosts, "[user@]host[:port]", several separated by commas; empty
  // leaves it to ~/.ssh/config, "none" turns its ProxyJump off.
  QString SSHJump;
  // Why the registry's SSH password or key passphrase could not be read;
  // empty when they could.
  QString SSHPasswordError;

  void LoadFromTunnel(const TSSHConnection& tunnel);
  void ApplyToTunnel(TSSHConnection& tunnel) const;
  // Reads from / writes to the open key of the registry. A missing
  // "SSHPort" or "SSHSavePassword" makes the load fail; a password that
  // cannot be deciphered is left empty, with SSHPasswordError saying why.
  void LoadFromRegistry(TRegistry& key);
  void SaveToRegistry(TRegistry& key) const;
  void LoadFromIni(const QString& fileName, const QString& section);
  void SaveToIni(const QString& fileName, const QString& section) const;
};
