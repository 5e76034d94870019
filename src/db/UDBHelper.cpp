/*
 * Gives the default SQL dialect: names pass through unquoted, string texts double their single
 * quotes, parameters are ":" plus the field name, and large object types are BLOB and CLOB.
 * Subclasses override what their database writes differently, and QualifiedName builds on
 * whichever QuoteName is in effect.
 */
#include "UDBHelper.h"

#include "UException.h"
#include "UStringUtils.h"

QString TDBHelper::QuoteName(const QString& name) const {
  return name;
}

QString TDBHelper::QuoteString(const QString& text) const {
  QString r = text;
  return r.replace(u'\'', QLatin1String("''"));
}

QString TDBHelper::GetParamMarker(const QString& fieldName, const QString&) const {
  return u':' + fieldName;
}

QString TDBHelper::GetStringToDateFunction() const {
  // A dialect that says it needs a conversion function but does not override this one throws, with
  // its class name in the message.
  if (NeedsStringToDateFunction())
    throw Exception(QStringLiteral("Class: ") + ClassName() +
                    QStringLiteral(" Should implement GetStringToDateFunction"));
  return QString();
}

QString TDBHelper::GetCurrentTimeSql() const {
  return QString();
}

QString TDBHelper::AddRowLimit(const QString& sql, int) const {
  return sql;
}

QString TDBHelper::QuoteTableName(const QString& name, const QString&) const {
  return QuoteName(name);
}

QString TDBHelper::QuoteFieldName(const QString& name, const QString&) const {
  return QuoteName(name);
}

QString TDBHelper::GetBlobTypeName() const {
  return QStringLiteral("BLOB");
}

QString TDBHelper::GetClobTypeName() const {
  return QStringLiteral("CLOB");
}

QString TDBHelper::GetNClobTypeName() const {
  return GetClobTypeName();
}

QString TDBHelper::QualifiedName(const QString& schema, const QString& name) const {
  // Both parts are trimmed first, so " s " and " t " give "s.t" with the default quoting, and an
  // all-blank schema gives just the quoted name.
  QString quoted = QuoteName(Trim(name));
  QString s = Trim(schema);
  if (s.isEmpty())
    return quoted;
  return QuoteName(s) + u'.' + quoted;
}
