/*
 * Reads PostgreSQL schemas, column types and table descriptions through catalog queries on the
 * dictionary's own query objects. GetFieldTypes and GetTableInfo share TypeText for type texts.
 * GetTableInfo runs two queries in turn: the first fills the per-column lists and the second fills
 * keys and indexes. Both queries go through OpenForTable.
 */
#include "UPostgresDBDictionary.h"

#include "ULog.h"
#include "ULogger.h"
#include "UPgQuery.h"
#include "UStringUtils.h"

namespace {

// A column's type text: numbers with precision and scale, character types
// with their length. A value the catalog leaves NULL (numeric or varchar
// declared without one) adds nothing, so the text stays a valid type.
QString TypeText(TPgQuery& q, bool decimalByContains) {
  const QString t = q.FieldByName(QStringLiteral("DATA_TYPE"))->AsString().toLower();
  // GetTableInfo passes true, so any type text containing the word matches. GetFieldTypes passes
  // false and needs an exact "decimal" or "numeric".
  const bool decimal = decimalByContains ? t.contains(u"decimal") || t.contains(u"numeric")
                                         : t == u"decimal" || t == u"numeric";
  if (decimal) {
    TPgField* precision = q.FieldByName(QStringLiteral("NUMERIC_PRECISION"));
    if (precision->IsNull())
      return t;
    // Example: precision 10 and scale 2 give "numeric(10,2)".
    return t + u'(' + precision->AsString() + u',' +
           q.FieldByName(QStringLiteral("NUMERIC_SCALE"))->AsString() + u')';
  }
  // information_schema reports varchar as "character varying". A length of 40 gives "character
  // varying(40)".
  if (t == u"char" || t == u"varchar" || t == u"character varying") {
    TPgField* length = q.FieldByName(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"));
    return length->IsNull() ? t : t + u'(' + length->AsString() + u')';
  }
  return t;
}

// Runs a catalog statement whose :schema and :table are bound to the names.
std::unique_ptr<TPgQuery> OpenForTable(const TUniDBDictionary& d, const QString& sql,
                                       const QString& schema, const QString& table) {
  // The caller owns the returned query, which is already open and positioned on its first row.
  auto q = d.CreateQuery();
  q->SetSQL(sql);
  q->ParamByName(QStringLiteral("schema")).SetAsString(schema);
  q->ParamByName(QStringLiteral("table")).SetAsString(table);
  q->Open();
  return q;
}

} // namespace

QString TPostgresDBDictionary::NormalizeName(const QString& name) const {
  // Any name that differs from its lower-case form goes through QuoteName. "Orders" is quoted and
  // "orders" stays as it is.
  return name != name.toLower() ? QuoteName(name) : name;
}

QStringList TPostgresDBDictionary::GetSchemas() {
  return ColumnValues(QStringLiteral("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA"),
                      QStringLiteral("SCHEMA_NAME"));
}

QString TPostgresDBDictionary::GetCurrentSchema() {
  // Kept when the statement throws a std::exception or returns no row.
  QString schema = QStringLiteral("public");
  try {
    auto q = CreateQuery();
    q->SetSQL(QStringLiteral("select current_schema()"));
    q->Open();
    if (!q->Eof())
      schema = Trim(q->Fields(0)->AsString());
  } catch (const std::exception&) {
    // Keeps "public".
  }
  return schema;
}

TStringList TPostgresDBDictionary::GetFieldTypes(const QString& schema, const QString& table) {
  auto q = CreateQuery();
  // Ordered by ORDINAL_POSITION so the "name=type" entries follow the table's column order.
  q->SetSQL(
      QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE,CHARACTER_MAXIMUM_LENGTH,NUMERIC_PRECISION, "
                     "NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=:schema "
                     "and TABLE_NAME =:table ORDER BY ORDINAL_POSITION"));
  q->ParamByName(QStringLiteral("schema")).SetAsString(schema);
  q->ParamByName(QStringLiteral("table")).SetAsString(table);
  q->Open();
  TStringList out;
  for (; !q->Eof(); q->Next())
    out.Add(q->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString() + u'=' + TypeText(*q, false));
  return out;
}

std::unique_ptr<TTableInfo> TPostgresDBDictionary::GetTableInfo(const QString& schema,
                                                                const QString& table) {
  TLog::GetGlobalLogger()->Info(QStringLiteral("TPostgresDBDictionary.GetTableInfo: ") + schema +
                                u'.' + table);
  auto info = std::make_unique<TTableInfo>();
  info->SchemaName = schema;
  info->TableName = table;

  auto q = OpenForTable(
      *this,
      QStringLiteral(
          "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
          "NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE "
          "TABLE_SCHEMA=:schema and TABLE_NAME =:table"),
      schema, table);
  for (; !q->Eof(); q->Next()) {
    const QString name = q->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    info->FieldNames.Add(name);
    // Contains-matching on the decimal names here, unlike GetFieldTypes.
    info->FieldTypes.SetValue(name, TypeText(*q, true));
    // A column counts as not-null only when IS_NULLABLE is exactly "NO".
    info->NotNull.SetValue(
        name, BoolText(q->FieldByName(QStringLiteral("IS_NULLABLE"))->AsString() == u"NO"));
    info->DefaultValues.SetValue(name,
                                 q->FieldByName(QStringLiteral("COLUMN_DEFAULT"))->AsString());
  }

  // Reuses q; assigning the new query frees the first one. Each row is one index–column pair, and
  // relkind 'r' limits the tables to ordinary ones.
  q = OpenForTable(
      *this,
      QStringLiteral(
          "select i.relname as index_name, a.attname as column_name,  ix.indisunique, "
          "ix.indisprimary  from pg_class t, pg_class i, pg_index ix, pg_attribute a, "
          "pg_namespace n  where t.oid = ix.indrelid and i.oid = ix.indexrelid and a.attrelid = "
          "t.oid  and a.attnum = ANY(ix.indkey) and n.oid=t.relnamespace and t.relkind = 'r'  and "
          "t.relname=:table and n.nspname=:schema"),
      schema, table);
  for (; !q->Eof(); q->Next()) {
    const QString column = q->FieldByName(QStringLiteral("column_name"))->AsString();
    // Rows of the primary-key index only mark key columns and never appear among the indexes.
    if (q->FieldByName(QStringLiteral("indisprimary"))->AsBoolean()) {
      info->PrimaryKey.SetValue(column, BoolText(true));
      continue;
    }
    const QString index = q->FieldByName(QStringLiteral("index_name"))->AsString();
    // Collects columns per index. Rows (ix_ab, a) and (ix_ab, b) give "a,b". Repeated rows rewrite
    // the same kind.
    const QString before = info->IndexColumns.Value(index);
    info->IndexColumns.SetValue(index, before.isEmpty() ? column : before + u',' + column);
    info->IndexKinds.SetValue(index, q->FieldByName(QStringLiteral("indisunique"))->AsBoolean()
                                         ? QStringLiteral("UNIQUE")
                                         : QStringLiteral("NON_UNIQUE"));
  }
  return info;
}
