/*
 * Maps free-form database type texts to short names, provider names, provider kinds and registry
 * class names. Texts that match no known database pass through unchanged.
 */
#include "UDBTypeNames.h"

QString ShortDBName(const QString& name) {
  // The first match wins. "Microsoft SQL Server" lowers to a text containing "sql server" and
  // gives "MsSql". "PostgreSQL" contains "postgres" and gives "Postgres".
  const QString l = name.toLower();
  if (l.contains(QLatin1String("postgres")))
    return QStringLiteral("Postgres");
  if (l.contains(QLatin1String("sql server")))
    return QStringLiteral("MsSql");
  if (l.contains(QLatin1String("mysql")))
    return QStringLiteral("Mysql");
  if (l.contains(QLatin1String("sqlite")))
    return QStringLiteral("Sqlite");
  if (l.contains(QLatin1String("dbf")))
    return QStringLiteral("DBF");
  // Keeps the original case, so unknown types build class names from the text exactly as given.
  return name;
}

QString ProviderNameOf(const QString& shortName) {
  if (shortName == QLatin1String("MsSql"))
    return QStringLiteral("SQL Server");
  if (shortName == QLatin1String("Mysql"))
    return QStringLiteral("MySQL");
  if (shortName == QLatin1String("Postgres"))
    return QStringLiteral("PostgreSQL");
  if (shortName == QLatin1String("Sqlite"))
    return QStringLiteral("SQLite");
  // "DBF" has no provider name here and comes back as "DBF".
  return shortName;
}

QString BuildClassName(const QString& dbTypeName, const QString& roleName) {
  const QString s = ShortDBName(dbTypeName);
  // Example: ("PostgreSQL", "DBHelper") gives "UPostgresDBHelper.TPostgresDBHelper".
  return u'U' + s + roleName + u'.' + u'T' + s + roleName;
}

QString ProviderKindOf(const QString& dbType) {
  const QString shortName = ShortDBName(dbType);
  if (shortName == QLatin1String("Postgres"))
    return QStringLiteral("PostgreSQL");
  // No space, unlike the provider name, because this text becomes part of a class name.
  if (shortName == QLatin1String("MsSql"))
    return QStringLiteral("SQLServer");
  if (shortName == QLatin1String("Mysql"))
    return QStringLiteral("MySQL");
  if (shortName == QLatin1String("Sqlite"))
    return QStringLiteral("SQLite");
  return shortName;
}
