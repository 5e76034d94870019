#include "UPostgresDBHelper.h"

QString TPostgresDBHelper::QuoteName(const QString& name) const {
  if (name.contains(u'"'))
    return name;
  return u'"' + name + u'"';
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
