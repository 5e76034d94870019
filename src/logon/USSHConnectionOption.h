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
  // Why the registry's SSH password could not be read; empty when it could.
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
