#pragma once

#include <QString>

// The remembered settings of a logon's SSH tunnel. Persistence (registry,
// task-file sections) belongs to the logon options that own this object.
class TSSHConnectionOption {
public:
  const QString& SSHHost() const { return FSSHHost; }
  void SetSSHHost(const QString& value) { FSSHHost = value; }
  int SSHPort() const { return FSSHPort; }
  void SetSSHPort(int value) { FSSHPort = value; }
  const QString& SSHUserName() const { return FSSHUserName; }
  void SetSSHUserName(const QString& value) { FSSHUserName = value; }
  bool SSHSavePassword() const { return FSSHSavePassword; }
  void SetSSHSavePassword(bool value) { FSSHSavePassword = value; }
  // The plain password.
  const QString& SSHPassword() const { return FSSHPassword; }
  void SetSSHPassword(const QString& value) { FSSHPassword = value; }
  // Whether the stored password text is enciphered.
  bool SSHPasswordEncrypted() const { return FSSHPasswordEncrypted; }
  void SetSSHPasswordEncrypted(bool value) { FSSHPasswordEncrypted = value; }

private:
  QString FSSHHost;
  int FSSHPort = 0;
  QString FSSHUserName;
  bool FSSHSavePassword = false;
  QString FSSHPassword;
  bool FSSHPasswordEncrypted = false;
};
