#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "UObject.h"

class TDBLogonOption;
class TLogonDialog;
class TPgConnection;
class TSSHConnection;
class TStringList;
class TUniProvider;

// What a logon is made of. The database object factory builds the parts of
// its type by role name and hands them over.
struct TDBLogonParts {
  std::unique_ptr<TUniProvider> Provider;
  std::unique_ptr<TPgConnection> Connection;
  std::unique_ptr<TDBLogonOption> LogonOption;
  // Makes the logon dialog when it is first needed: a command-line run has
  // no widgets.
  std::function<std::unique_ptr<TLogonDialog>()> CreateLogonForm;
};

// Owns the one database connection and everything needed to open it: the
// provider, the SSH tunnel, the logon dialog and the logon option.
class TDBLogon : public TObject {
public:
  TDBLogon(const QString& dbType, TDBLogonParts parts);
  ~TDBLogon() override;

  // The modal logon dialog; true when the connection is open afterwards.
  bool LogonWithDialog();
  // From a task file's logon section (unattended runs); a password on
  // the command line's key=value list takes the place of the section's.
  bool LogonFromIni(const QString& fileName, const QString& section);
  bool LogonFromIni(const QString& fileName, const QString& section, const TStringList& params);
  // From the command line's key=value list (unattended runs).
  bool LogonFromParams(const TStringList& params);
  // Closes the connection, then stops the tunnel.
  void Logoff();
  bool IsConnected() const;
  // How the open connection is protected, for the status bar and the
  // support information: TLS (protocol, cipher, whether the server was
  // verified) and the SSH tunnel it runs through; empty while closed.
  QString SecurityText() const;
  // Only MySQL switches databases on an open connection.
  void SelectDatabase(const QString& name);

  const QString& DBType() const { return FDBType; }
  TPgConnection* Connection() const { return FConnection.get(); }
  TDBLogonOption* LogonOption() const { return FLogonOption.get(); }
  TSSHConnection* Tunnel() const { return FTunnel.get(); }
  TUniProvider* Provider() const { return FProvider.get(); }
  // Made on first use: a command-line run has no widgets.
  TLogonDialog* LogonForm();

private:
  // Starts the tunnel when the logon uses one and points the connection
  // at its local end.
  void StartTunnel();

  QString FDBType;
  std::unique_ptr<TUniProvider> FProvider;
  std::unique_ptr<TSSHConnection> FTunnel;
  std::function<std::unique_ptr<TLogonDialog>()> FCreateLogonForm;
  std::unique_ptr<TLogonDialog> FLogonForm;
  std::unique_ptr<TDBLogonOption> FLogonOption;
  std::unique_ptr<TPgConnection> FConnection;
};
