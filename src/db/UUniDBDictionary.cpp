/*
 * Answers dictionary questions for a PostgreSQL connection. Object lists go through the metadata
 * service, filtered by catalog, schema and type. Other lists run a catalog statement and read one
 * column of each row. Both paths read rows until Eof, so each call returns a fresh list and keeps
 * no state between calls. Connection descriptions come from the logon option's formatter, so the
 * text matches the name a logon is stored under.
 */
#include "UUniDBDictionary.h"

#include "UDBLogonOption.h"
#include "UPgConnection.h"
#include "UPgMetaData.h"
#include "UPgQuery.h"

QString TUniDBDictionary::GetConnectionDescription() const {
  return DescribeConnection(Connection());
}

QString TUniDBDictionary::DescribeConnection(const TPgConnection* connection) {
  return TDBLogonOption::DescribeConnection(*connection);
}

QStringList TUniDBDictionary::GetTables(const QString& schema) {
  return GetObjectNames(schema, QStringLiteral("TABLE"));
}

QStringList TUniDBDictionary::GetViews(const QString& schema) {
  return GetObjectNames(schema, QStringLiteral("VIEW"));
}

// The catalog filter is the current database name, and the schema passes through NormalizeName
// before it becomes a filter. The type is the literal "TABLE" or "VIEW" passed in by GetTables and
// GetViews.
QStringList TUniDBDictionary::GetObjectNames(const QString& schema, const QString& objectType) {
  TStringList r;
  r.SetValue(QStringLiteral("TABLE_CATALOG"), GetDatabaseName());
  r.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
  r.SetValue(QStringLiteral("TABLE_TYPE"), objectType);
  auto md = OpenMetaData(QStringLiteral("Tables"), r);
  QStringList names;
  for (; !md->Eof(); md->Next())
    names << md->FieldByName(QStringLiteral("TABLE_NAME"))->AsString();
  return names;
}

std::unique_ptr<TPgQuery> TUniDBDictionary::CreateQuery() const {
  return std::make_unique<TPgQuery>(Connection());
}

QStringList TUniDBDictionary::ColumnValues(const QString& sql, const QString& column,
                                           const QStringList& params) {
  auto q = CreateQuery();
  q->SetSQL(sql);
  // Parameters bind by position: params[0] fills the first placeholder, and an empty list binds
  // nothing.
  for (int i = 0; i < params.size(); ++i)
    q->Params()[i].SetAsString(params[i]);
  q->Open();
  QStringList values;
  for (; !q->Eof(); q->Next())
    values << q->FieldByName(column)->AsString();
  return values;
}

QStringList TUniDBDictionary::GetDatabases() {
  return ColumnValues(QStringLiteral("SELECT datname FROM pg_database WHERE datistemplate = false"),
                      QStringLiteral("datname"));
}
