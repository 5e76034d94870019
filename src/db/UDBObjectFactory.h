#pragma once

#include <QString>
#include <memory>

class TDBDictionary;
class TDBHelper;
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
  virtual TUniSqlExecutor* GetSqlExecutor() const { return FSqlExecutor.get(); }
  // The one connection, the same object for the factory's whole life.
  TPgConnection* GetConnection() const { return FConnection.get(); }

  // A closed connection for the type: no login prompt, provider name from
  // the type ("PostgreSQL").
  static std::unique_ptr<TPgConnection> CreateConnection(const QString& dbType);
  // The catalog reader of the connection's provider, given the connection.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TPgConnection* connection);
  static std::unique_ptr<TUniSqlExecutor> CreateSqlExecutor(TPgConnection* connection);
  // Role objects, found by the class name built from the type and the role.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const QString& dbType);

private:
  QString FDBType;
  std::unique_ptr<TDBDictionary> FDictionary;
  // Held here until the logon object exists; the logon object takes the
  // connection over (it owns it together with the SSH tunnel).
  std::unique_ptr<TPgConnection> FConnection;
  std::unique_ptr<TUniSqlExecutor> FSqlExecutor;
};
