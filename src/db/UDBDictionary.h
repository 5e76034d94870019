#pragma once

#include <QString>
#include <QStringList>
#include <memory>

#include "UObject.h"
#include "UStringList.h"
#include "UTableInfo.h"

class TDBHelper;
class TPgConnection;
class TPgMetaData;

// Answers questions about the database's structure on the shared
// connection: databases, schemas, tables, views, columns, indexes, and the
// few fixed statements the user interface builds. Returned lists and table
// descriptions belong to the caller.
class TDBDictionary : public TObject {
public:
  TDBDictionary();
  ~TDBDictionary() override;

  // Stores the connection and makes the dialect for its provider.
  void SetConnection(TPgConnection* connection);
  TPgConnection* Connection() const { return FConnection; }
  TDBHelper* Dialect() const { return FDialect.get(); }
  // Set by the object tree.
  QString CurrentSchema() const { return FCurrentSchema; }
  void SetCurrentSchema(const QString& schema) { FCurrentSchema = schema; }
  QString CurrentTable() const { return FCurrentTable; }
  void SetCurrentTable(const QString& table) { FCurrentTable = table; }

  QString GetProviderName() const;
  // False for file databases (Access, SQLite, DBF).
  bool IsServerDatabase() const;
  QString GetDatabaseName() const;
  QString QuoteName(const QString& name) const;
  QString QualifiedName(const QString& schema, const QString& name) const;
  QString GetSelectAllSql(const QString& schema, const QString& table) const;
  // Rows the statement returns; 0 on any error.
  int GetRowCount(const QString& sql);

  virtual void GetColumns(const QString& schema, const QString& table, TTableInfo* info);
  virtual void GetIndexes(const QString& schema, const QString& table, TTableInfo* info);
  virtual void AfterGetTableInfo(const QString& schema, const QString& table, TTableInfo* info) {}
  virtual QString NormalizeName(const QString& name) const { return name; }
  virtual QString GetConnectionDescription() const = 0;
  virtual QStringList GetSchemas() = 0;
  virtual QString GetCurrentSchema() = 0;
  virtual QStringList GetTables(const QString& schema) = 0;
  virtual QStringList GetViews(const QString& schema) = 0;
  virtual TStringList GetFieldTypes(const QString& schema, const QString& table);
  virtual std::unique_ptr<TTableInfo> GetTableInfo(const QString& schema, const QString& table);
  virtual QStringList GetUniqueIndexColumns(const QString& schema, const QString& table);
  virtual QString GetDropTableSql(const QString& schema, const QString& table) const;
  virtual QStringList GetObjectNames(const QString& schema, const QString& objectType) = 0;

protected:
  // The metadata rows of a kind, restricted by name=value pairs.
  std::unique_ptr<TPgMetaData> OpenMetaData(const QString& kind, const TStringList& restrictions);
  // "-1"/"0" as the table description stores Booleans.
  static QString BoolText(bool value);

private:
  TPgConnection* FConnection = nullptr;
  QString FCurrentSchema;
  QString FCurrentTable;
  std::unique_ptr<TDBHelper> FDialect;
};
