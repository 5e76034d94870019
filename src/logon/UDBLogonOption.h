#pragma once

#include <memory>

#include "ULogonOption.h"
#include "USSHConnectionOption.h"

// A database logon: the Unicode switch, the SSH switch and its settings.
class TPgConnection;
class TSSHConnection;

class TDBLogonOption : public TLogonOption {
public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  bool UseSSH = false;
  TSSHConnectionOption* SSHOption() const { return FSSHOption.get(); }

  QString GetRegistryListKey() const override;
  void LoadFromRegistry(const QString& name) override;
  void SaveToRegistry(const QString& name) override;
  void LoadFromIni(const QString& fileName, const QString& section) override;
  void SaveToIni(const QString& fileName, const QString& section) override;
  QString GetDisplayTypeName() const override { return GetDBTypeName(); }
  QString GetDescription() const override;

  virtual QString GetDBTypeName() const = 0;
  virtual void LoadFromConnection(const TPgConnection& connection) = 0;
  virtual void ApplyToConnection(TPgConnection& connection) const = 0;
  // The tunnel's state and settings and the connection's values.
  virtual void CaptureFrom(const TPgConnection& connection, const TSSHConnection& tunnel);
  virtual void ApplyTo(TPgConnection& connection, TSSHConnection& tunnel) const;
  virtual void AttachConnection(TPgConnection* connection) {}
  // A password given on the command line (password=, password=- or
  // passwordfile=) takes the place of the stored one; false when none was
  // given.
  virtual bool TakePasswordFrom(const TStringList& params) { return false; }
  // Runs after a logon; does nothing while the connection is closed.
  virtual void AfterConnect(TPgConnection& connection) {}
  // user@server:port:database, the name a remembered logon is kept under.
  virtual QString GetLogonName(const TPgConnection& connection) const;
  // The same text for any connection, leaving out what is empty.
  static QString DescribeConnection(const TPgConnection& connection);

private:
  std::unique_ptr<TSSHConnectionOption> FSSHOption;
};
