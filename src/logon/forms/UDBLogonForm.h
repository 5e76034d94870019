#pragma once

#include <QDialog>

#include "ULogonDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

// The logon dialog of a database kind. A concrete form contains the
// controls "lblConnect", "btnConnect", "btnHelp" and "cbbRecentDatabases".
class TDBLogonForm : public QDialog, public TLogonDialog {
  Q_OBJECT
public:
  explicit TDBLogonForm(QWidget* parent = nullptr);

  TFormUseMode FormUseMode() const { return FFormUseMode; }
  void SetFormUseMode(TFormUseMode mode) override;
  TPgConnection* Connection() const { return FConnection; }
  void SetConnection(TPgConnection* connection) override;
  void ShowModal() override { exec(); }

  // Connects without a database to see whether the server answers; a
  // database error is shown and gives false.
  bool TestServerConnection();
  // "Source" or "Dest" in a tool with two database sides; empty here.
  QString GetSideName() const;

protected:
  virtual void ConnectionChanged(TPgConnection* connection) = 0;
  virtual void DoConnect();
  virtual bool ValidateInput() = 0;
  virtual void BeforeConnect() {}
  virtual QString GetExtraErrorText() { return QString(); }
  virtual void LoadFromOption(TDBLogonOption* option) = 0;
  virtual void SaveToOption(TDBLogonOption* option) = 0;

  void LoadRecentLogons();
  void RecentChange();
  // Fills the dialog with a remembered logon; a saved password that cannot
  // be read is told, and the dialog waits for it to be typed.
  void LoadRecentLogon(const QString& name);
  void ConnectClick();
  void HelpClick();
  // Opens the tunnel alone with the dialog's settings and tells where it
  // went and the fingerprints of the servers' keys; closes it again.
  void TestSSHTunnel();
  // The passphrase of the tunnel's key, typed at the prompt, for the box
  // that shows it.
  virtual void SSHPassphraseKept(const QString& passphrase) {}
  template <class T> T* FindControl(const char* name);

  QLabel* lblConnect = nullptr;
  QPushButton* btnConnect = nullptr;
  QPushButton* btnHelp = nullptr;

private:
  // The tunnel asks this dialog for a key's passphrase.
  void PromptForPassphrases();
  void KeepPassphrase();
  void BindCommonControls();
  void TryConnect();
  void PerformLogon();
  void ShowConnectState(const QString& text, const QColor& color);

  TFormUseMode FFormUseMode = fumSingleLogon;
  TPgConnection* FConnection = nullptr;
  bool FBound = false;
  int FConnectWidth = -1;
};
