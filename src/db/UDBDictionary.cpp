/*
 * Implements the shared part of the database dictionary. Quoting and qualification go to the
 * dialect made from the connection's provider, row counts run as a wrapped select, and column and
 * index facts come from the connection's metadata sets. GetTableInfo fills one TTableInfo in a
 * fixed order: columns, then indexes, then the AfterGetTableInfo hook, into name=value lists keyed
 * by column or index name. SetConnection must come first, because every query and quoting call
 * uses the connection and dialect it stores.
 */
#include "UDBDictionary.h"

#include "UDBHelper.h"
#include "UDBObjectFactory.h"
#include "ULog.h"
#include "ULogger.h"
#include "UPgConnection.h"
#include "UPgMetaData.h"
#include "UPgQuery.h"
#include "UStringUtils.h"

namespace {

// A catalog type text with its length or precision, by the generic rules.
QString GenericTypeText(const TPgField& type, const QString& length, const QString& precision,
                        const QString& scale, const QStringList& withLength) {
  const QString t = type.AsString().toLower();
  // Decimal and numeric always show precision and scale: "NUMERIC" with precision 10 and scale 2
  // gives "numeric(10,2)".
  if (t == u"decimal" || t == u"numeric")
    return t + u'(' + precision + u',' + scale + u')';
  // Only types in the caller's list get a length; any other type is just its lower-case name, such
  // as "integer".
  if (withLength.contains(t))
    return t + u'(' + length + u')';
  return t;
}

TStringList TableRestrictions(const QString& schema, const QString& table) {
  TStringList r;
  // SetValue drops empty values, so an empty schema adds no TABLE_SCHEMA restriction at all.
  r.SetValue(QStringLiteral("TABLE_SCHEMA"), schema);
  r.SetValue(QStringLiteral("TABLE_NAME"), table);
  return r;
}

} // namespace

TDBDictionary::TDBDictionary() = default;

TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TPgConnection* connection) {
  FConnection = connection;
  // Replaces any earlier dialect; the connection must not be null, since its provider name is read
  // here.
  FDialect = TDBObjectFactory::CreateDBHelper(connection->ProviderName());
}

QString TDBDictionary::GetProviderName() const {
  return FConnection->ProviderName();
}

bool TDBDictionary::IsServerDatabase() const {
  const QString p = GetProviderName().toLower();
  // Provider names are compared lower-cased, so "SQLite" and "DBF" also count as file databases.
  return p != u"access" && p != u"sqlite" && p != u"dbf";
}

QString TDBDictionary::GetDatabaseName() const {
  return FConnection->Database();
}

QString TDBDictionary::QuoteName(const QString& name) const {
  return FDialect->QuoteName(name);
}

QString TDBDictionary::QualifiedName(const QString& schema, const QString& name) const {
  return FDialect->QualifiedName(schema, name);
}

QString TDBDictionary::GetSelectAllSql(const QString& schema, const QString& table) const {
  return QStringLiteral("select * from ") + QualifiedName(schema, table);
}

QString TDBDictionary::GetDropTableSql(const QString& schema, const QString& table) const {
  return QStringLiteral("drop table ") + QualifiedName(schema, table);
}

QString TDBDictionary::BoolText(bool value) {
  return BoolToStr(value);
}

int TDBDictionary::GetRowCount(const QString& sql) {
  try {
    TPgQuery q(FConnection);
    q.SetUniDirectional(true);
    // A single forward-only row without a record count is all the count query reads.
    q.SetFetchRows(1);
    q.SetQueryRecCount(false);
    // The statement becomes a derived table, so "select x from t" runs as "select count(1) from
    // (select x from t) a".
    q.SetSQL(QStringLiteral("select count(1) from (") + sql + QStringLiteral(") a"));
    q.Open();
    // An empty result counts as 0; the 64-bit count is narrowed to int.
    return q.Eof() ? 0 : int(q.Fields(0)->AsLargeInt());
  } catch (const std::exception&) {
    return 0;
  }
}

std::unique_ptr<TPgMetaData> TDBDictionary::OpenMetaData(const QString& kind,
                                                         const TStringList& restrictions) {
  auto md = std::make_unique<TPgMetaData>(FConnection);
  md->SetMetaDataKind(kind);
  // The restrictions are copied in before Open so that they limit the rows it returns.
  md->Restrictions() = restrictions;
  md->Open();
  return md;
}

void TDBDictionary::GetColumns(const QString& schema, const QString& table, TTableInfo* info) {
  auto md = OpenMetaData(QStringLiteral("Columns"),
                         TableRestrictions(NormalizeName(schema), NormalizeName(table)));
  for (; !md->Eof(); md->Next()) {
    const QString name = md->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    QString length = md->FieldByName(QStringLiteral("DATA_LENGTH"))->AsString();
    const QString t = md->FieldByName(QStringLiteral("DATA_TYPE"))->AsString().toLower();
    // A length of -1 shows as MAX except for char and nchar, so a varchar of length -1 gives
    // "varchar(MAX)".
    if (t != u"char" && t != u"nchar" && length == u"-1")
      length = QStringLiteral("MAX");
    const QString type = GenericTypeText(
        *md->FieldByName(QStringLiteral("DATA_TYPE")), length,
        md->FieldByName(QStringLiteral("DATA_PRECISION"))->AsString(),
        md->FieldByName(QStringLiteral("DATA_SCALE"))->AsString(),
        {QStringLiteral("varchar"), QStringLiteral("nvarchar"), QStringLiteral("varchar2"),
         QStringLiteral("nvarchar2"), QStringLiteral("vargraphic"), QStringLiteral("varbinary"),
         QStringLiteral("char"), QStringLiteral("nchar")});
    // FieldNames keeps catalog order and any repeats, while the name-keyed lists hold one entry
    // per name, compared without letter case.
    info->FieldNames.Add(name);
    info->FieldTypes.SetValue(name, type);
    // A NULLABLE text of "0" stores "-1" (not null); any other text stores "0".
    info->NotNull.SetValue(
        name, BoolText(md->FieldByName(QStringLiteral("NULLABLE"))->AsString() == u"0"));
    // A column without a default gets no entry here, since SetValue drops empty values.
    info->DefaultValues.SetValue(name,
                                 md->FieldByName(QStringLiteral("DEFAULT_VALUE"))->AsString());
  }
}

void TDBDictionary::GetIndexes(const QString& schema, const QString& table, TTableInfo* info) {
  auto indexes = OpenMetaData(QStringLiteral("Indexes"),
                              TableRestrictions(NormalizeName(schema), NormalizeName(table)));
  for (; !indexes->Eof(); indexes->Next()) {
    const bool unique = indexes->FieldByName(QStringLiteral("UNIQUE"))->AsBoolean();
    // Kinds are keyed by index name, so an index listed twice keeps its last kind.
    info->IndexKinds.SetValue(indexes->FieldByName(QStringLiteral("INDEX_NAME"))->AsString(),
                              unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
  }
  // The column list is asked for with the names exactly as given.
  auto columns = OpenMetaData(QStringLiteral("IndexColumns"), TableRestrictions(schema, table));
  for (; !columns->Eof(); columns->Next()) {
    const QString index = columns->FieldByName(QStringLiteral("INDEX_NAME"))->AsString();
    const QString column = columns->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString();
    const QString before = info->IndexColumns.Value(index);
    // Columns are appended in row order, so an index on a and then b becomes "a,b".
    info->IndexColumns.SetValue(index, before.isEmpty() ? column : before + u',' + column);
  }
}

TStringList TDBDictionary::GetFieldTypes(const QString& schema, const QString& table) {
  TLog::GetGlobalLogger()->Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") +
                                NormalizeName(schema) + u'.' + NormalizeName(table));
  auto md = OpenMetaData(QStringLiteral("Columns"),
                         TableRestrictions(NormalizeName(schema), NormalizeName(table)));
  TStringList out;
  // Unlike GetColumns, -1 lengths are kept and varchar2 or nvarchar2 get no length; each column
  // adds one "name=type" line, repeats included.
  for (; !md->Eof(); md->Next())
    out.Add(md->FieldByName(QStringLiteral("COLUMN_NAME"))->AsString() + u'=' +
            GenericTypeText(*md->FieldByName(QStringLiteral("DATA_TYPE")),
                            md->FieldByName(QStringLiteral("DATA_LENGTH"))->AsString(),
                            md->FieldByName(QStringLiteral("DATA_PRECISION"))->AsString(),
                            md->FieldByName(QStringLiteral("DATA_SCALE"))->AsString(),
                            {QStringLiteral("varchar"), QStringLiteral("nvarchar"),
                             QStringLiteral("char"), QStringLiteral("nchar"),
                             QStringLiteral("vargraphic"), QStringLiteral("varbinary")}));
  return out;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString& schema,
                                                        const QString& table) {
  TLog::GetGlobalLogger()->Info(QStringLiteral("TDBDictionary.GetTableInfo: ") +
                                NormalizeName(schema) + u'.' + NormalizeName(table));
  auto info = std::make_unique<TTableInfo>();
  // Schema and table are stored as given; the lookups below normalize them themselves.
  info->SchemaName = schema;
  info->TableName = table;
  GetColumns(schema, table, info.get());
  GetIndexes(schema, table, info.get());
  // The hook runs last, so subclasses see the columns and indexes already filled in.
  AfterGetTableInfo(schema, table, info.get());
  return info;
}

QStringList TDBDictionary::GetUniqueIndexColumns(const QString& schema, const QString& table) {
  TTableInfo info;
  // Only the index lookups are needed here; no column metadata is read.
  GetIndexes(schema, table, &info);
  QStringList out;
  for (int i = 0; i < info.IndexKinds.Count(); ++i) {
    if (info.IndexKinds.ValueFromIndex(i) != u"UNIQUE")
      continue;
    const QString columns = info.IndexColumns.Value(info.IndexKinds.Names(i));
    // Only single-column unique indexes qualify: an index on "a,b" is skipped, one on "id" adds
    // "id".
    if (!columns.contains(u','))
      out << columns;
  }
  return out;
}
