#include "UPostgresDBHelper.h"

namespace {

// "name" with every inner double quote doubled: a name quoted before.
bool IsQuotedIdentifier(const QString& name) {
  if (name.size() < 2 || !name.startsWith(u'"') || !name.endsWith(u'"'))
    return false;
  for (int i = 1; i < name.size() - 1; ++i) {
    if (name[i] != u'"')
      continue;
    if (i + 1 >= name.size() - 1 || name[i + 1] != u'"')
      return false;
    ++i;
  }
  return true;
}

} // namespace

QString TPostgresDBHelper::QuoteName(const QString& name) const {
  // Quoting twice is harmless; any other double quote is part of the name
  // and is doubled, so a name can never end the identifier early.
  if (IsQuotedIdentifier(name))
    return name;
  QString inner = name;
  return u'"' + inner.replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString TPostgresDBHelper::BuildUpsertSql(const QString& schema, const QString& table,
                                          const QString& keyField, const QStringList& fieldNames,
                                          const QStringList& valueTexts) const {
  const QString t = QualifiedName(schema, table);
  QStringList columns, assignments;
  for (const QString& f : fieldNames)
    columns << QuoteName(f);
  for (int i = 0; i < fieldNames.size(); ++i)
    if (fieldNames[i] != keyField)
      assignments << QuoteName(fieldNames[i]) + u'=' + valueTexts.value(i);
  const QString condition =
      QuoteName(keyField) + u'=' + valueTexts.value(static_cast<int>(fieldNames.indexOf(keyField)));
  return QStringLiteral("WITH upsert AS (UPDATE ") + t + QStringLiteral(" SET ") +
         assignments.join(u',') + QStringLiteral(" WHERE ") + condition +
         QStringLiteral(" RETURNING *)\r\nINSERT INTO ") + t + QStringLiteral(" (") +
         columns.join(u',') + QStringLiteral(") SELECT ") + valueTexts.join(u',') +
         QStringLiteral(" WHERE NOT EXISTS (SELECT * FROM upsert)");
}

QString TPostgresDBHelper::AddRowLimit(const QString& sql, int count) const {
  return sql + QStringLiteral(" limit ") + QString::number(count);
}
