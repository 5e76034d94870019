#pragma once

#include <QString>

// Database type names and the class names built from them.

// "Postgres", "MsSql", "Mysql", "Sqlite" or "DBF" when the lower-cased name
// contains "postgres", "sql server", "mysql", "sqlite" or "dbf" (tested in
// that order); the name unchanged otherwise.
QString ShortDBName(const QString& name);
// The provider name of a short name; other texts unchanged.
QString ProviderNameOf(const QString& shortName);
// "U" + short + role + "." + "T" + short + role.
QString BuildClassName(const QString& dbTypeName, const QString& roleName);
// The data-access provider's kind for a type: "PostgreSQL", "SQLServer",
// "MySQL", "SQLite", "DBF", or the short name itself.
QString ProviderKindOf(const QString& dbType);
