/*
 * Maps a data-access field kind to a PostgreSQL column type through a fixed table built on first
 * use. Kinds are matched lowercased, so "Integer" finds "integer"; for any other database or an
 * unlisted kind the result is an empty string.
 */
#include "UNativeFieldTypeMap.h"

#include <QHash>

#include "UDBTypeNames.h"

QString TNativeFieldTypeMap::TypeOf(const QString& fieldKind, const QString& dbType) const {
  static const QHash<QString, QString> postgres = {
      {QStringLiteral("integer"), QStringLiteral("integer")},
      {QStringLiteral("largeint"), QStringLiteral("bigint")},
      {QStringLiteral("bytes"), QStringLiteral("bit(127)")},
      {QStringLiteral("boolean"), QStringLiteral("boolean")},
      {QStringLiteral("string"), QStringLiteral("varchar(255)")},
      {QStringLiteral("datetime"), QStringLiteral("timestamp")},
      {QStringLiteral("date"), QStringLiteral("date")},
      {QStringLiteral("time"), QStringLiteral("time")},
      {QStringLiteral("timestamp"), QStringLiteral("timestamp")},
      {QStringLiteral("float"), QStringLiteral("numeric")},
      {QStringLiteral("blob"), QStringLiteral("bytea")},
      {QStringLiteral("widestring"), QStringLiteral("varchar(255)")},
      {QStringLiteral("memo"), QStringLiteral("text")},
      {QStringLiteral("unknown"), QStringLiteral("varchar(255)")}};
  // ShortDBName of the database type must give exactly "Postgres"; anything else ends here.
  if (ShortDBName(dbType) != u"Postgres")
    return QString();
  return postgres.value(fieldKind.toLower());
}
