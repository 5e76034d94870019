#pragma once

#include "UFormUseMode.h"
#include "UObject.h"

class TDBLogonOption;
class TPgConnection;
class TSSHConnection;

// What the logon procedure needs of its dialog. The dialog itself is a
// window and lives with the forms, so the procedure builds without widgets;
// a program without windows never makes one.
class TLogonDialog : public TObject {
public:
  TSSHConnection* SSHConnection = nullptr;
  TDBLogonOption* DBLogonOption = nullptr;

  virtual void SetFormUseMode(TFormUseMode mode) = 0;
  // Stores the connection, then loads the recent logons.
  virtual void SetConnection(TPgConnection* connection) = 0;
  // Shows the dialog and returns when the user closed it.
  virtual void ShowModal() = 0;
};
