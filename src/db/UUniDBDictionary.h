#pragma once

#include "UDBDictionary.h"

class TPgQuery;

// Object lists through the metadata service, queries on the connection.
class TUniDBDictionary : public TDBDictionary {
public:
  // user@server:port:database, leaving out what is empty.
  QString GetConnectionDescription() const override;
  // The same text for any connection; also the name a logon is kept under.
  static QString DescribeConnection(const TPgConnection* connection);
  QStringList GetTables(const QString& schema) override;
  QStringList GetViews(const QString& schema) override;
  QStringList GetObjectNames(const QString& schema, const QString& objectType) override;

  // A new query on the connection, owned by the caller.
  std::unique_ptr<TPgQuery> CreateQuery() const;
  // The names of the server's databases that are not templates.
  QStringList GetDatabases();

protected:
  // The text of one column of every row of a catalog statement; names go as
  // the statement's bind parameters.
  QStringList ColumnValues(const QString& sql, const QString& column,
                           const QStringList& params = {});
};
