#pragma once

#include <QString>
#include <memory>

class TDBHelper;

// Creates the database-specific objects of each role for one database type
// and holds the objects of the one connection.
class TDBObjectFactory {
public:
  explicit TDBObjectFactory(const QString& dbType);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual QString GetDBType() const { return FDBType; }

  // Role objects, found by the class name built from the type and the role.
  static std::unique_ptr<TDBHelper> CreateDBHelper(const QString& dbType);

private:
  QString FDBType;
};
