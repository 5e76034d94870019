#pragma once

#include <memory>

#include "UDBLogonForm.h"

namespace Ui {
class PostgresLogonForm;
}

class TPostgresLogonForm : public TDBLogonForm {
  Q_OBJECT
public:
  explicit TPostgresLogonForm(QObject* owner = nullptr);
  ~TPostgresLogonForm() override;

  QString LastDatabaseText;
  bool DatabaseListLoaded = false;

  // Lists the server's databases the first time and whenever the text
  // changed since the last list.
  void cbbDatabaseDropDown();

protected:
  void ConnectionChanged(TPgConnection* connection) override;
  bool ValidateInput() override;
  void LoadFromOption(TDBLogonOption* option) override;
  void SaveToOption(TDBLogonOption* option) override;
  void SSHPassphraseKept(const QString& passphrase) override;

private:
  void UpdateServiceControls();
  void LoadDatabaseList();
  std::unique_ptr<Ui::PostgresLogonForm> ui;
};
