#pragma once

#include <QString>
#include <memory>

class TDBDictionary;
class TDBHelper;
class TDBLogon;
class TDBLogonOption;
class TLogonDialog;
class TPgConnection;
class TUniSqlExecutor;

// Creates the database-specific objects of each role for one database type
// and holds the objects of the one connection: the catalog reader and the
// statement executor. Every other part reaches the connection through
// GetConnection.
class TDBObjectFactory {
public:
  explicit TDBObjectFactory(const QString& dbType);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual QString GetDBType() const { return FDBType; }
  virtual TDBDictionary* GetDictionary() const { return FDictionary.get(); }
  virtual TDBLogon* GetDBLogon() const { return FDBLogon.get(); }
  virtual TUniSqlExecutor* GetSqlExecutor() const { return FSqlExecutor.get(); }
  // The one connection, held by the logon object; the same object for the
  // factory's whole life.
  TPgConnection* GetConnection() const;

  // A closed connection for the type: no login prompt, provider name from
  // the type ("PostgreSQL").
  static std::unique_ptr<TPgConnection> CreateConnection(const QString& dbType);
  // The catalog reader of the connection's provider, given the connection.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TPgConnection* connection);
  static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TPgConnection* connection);
  // The logon of the type with its provider, connection, option and the
  // maker of its dialog.
  static std::unique_ptr<TDBLogon> CreateDBLogon(const QString& dbType);
  // Role objects, found by the class name built from the type and the role.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const QString& dbType);
  // The dialog is a window; only a program with windows registers one.
  static std::unique_ptr<TLogonDialog> CreateLogonForm(const QString& dbType);
  static std::unique_ptr<TDBLogonOption> CreateDBLogonOption(const QString& dbType);

private:
  QString FDBType;
  std::unique_ptr<TDBDictionary> FDictionary;
  std::unique_ptr<TDBLogon> FDBLogon;
  std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};

// The factories of the source and the destination side of a tool with two
// databases; both are the application's one factory here.
extern TDBObjectFactory* SourceDBObjectFactory;
extern TDBObjectFactory* DestDBObjectFactory;
