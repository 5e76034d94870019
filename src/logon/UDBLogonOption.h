#pragma once

#include <memory>

#include "ULogonOption.h"
#include "USSHConnectionOption.h"

// A database logon: the Unicode switch, the SSH switch and its settings.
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

private:
  std::unique_ptr<TSSHConnectionOption> FSSHOption;
};
