/*
 * Turns a table description into DDL text in three passes. First the description's not-null flags
 * are completed, then the CREATE TABLE text is built column by column, then one CREATE INDEX is
 * built per index that touches no key column. Subclasses supply the dialect details through the
 * virtual hooks, and Initialize must run before any build because every pass uses the dialect
 * helper it creates. The name cleaners and checkers share the character sets below: Clean removes
 * or replaces them, CheckName reports them. ExecuteDdl wraps the final, possibly edited, text in
 * one transaction.
 */
#include "UTableCreator.h"

#include "UDBHelper.h"
#include "UDBImportSettings.h"
#include "UDBTypeNames.h"
#include "UException.h"
#include "ULog.h"
#include "ULogger.h"
#include "URttiUtil.h"
#include "USqlExecutor.h"
#include "UStringUtils.h"
#include "UTableInfo.h"

// Removed by Clean; CheckName does not report them, so quoted or bracketed names pass the check.
const QStringList TTableCreator::StripSet1 = {QStringLiteral("\""), QStringLiteral("["),
                                              QStringLiteral("]")};
// Removed by Clean, and reported by CheckName.
const QStringList TTableCreator::StripSet2 = {QStringLiteral("("), QStringLiteral(")"),
                                              QStringLiteral("'"), QStringLiteral("#"),
                                              QStringLiteral("$")};
// Each entry, the multi-character line-break tags included, becomes one underscore in Clean;
// CheckName reports them too.
const QStringList TTableCreator::UnderscoreSet = {
    QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("|"),     QStringLiteral("/"),
    QStringLiteral("."), QStringLiteral(","),  QStringLiteral(";"),     QStringLiteral(":"),
    QStringLiteral("-"), QStringLiteral("+"),  QStringLiteral("<br/>"), QStringLiteral("<br>")};
// Full-width parentheses become underscores in Clean but are not reported by CheckName.
const QStringList TTableCreator::WideBracketSet = {QStringLiteral("\uFF08"),
                                                   QStringLiteral("\uFF09")};

namespace {

const QString CrLf = QStringLiteral("\r\n");

// "a.b.c" is column c of something; "books.book.title" is title of a book.
QString StripQualifiers(QString name) {
  const QStringList parts = name.split(u'.');
  for (int i = 0; i + 1 < parts.size(); ++i) {
    const QString& part = parts[i];
    const QString& next = parts[i + 1];
    // A part that is not the plural of the next one is cut off with everything before it: "a.b.c"
    // loses "a." then "b.". In "books.book.title" the plural is skipped, and cutting at the first
    // "book." removes it too.
    if (part != next + u's') {
      const int at = static_cast<int>(name.indexOf(part + u'.'));
      if (at >= 0)
        name = name.mid(at + part.size() + 1);
    } else if (part.contains(u'-')) {
      const int dash = static_cast<int>(part.indexOf(u'-'));
      if (next.startsWith(part.mid(dash + 1))) {
        const int at = static_cast<int>(name.indexOf(part));
        if (at >= 0)
          name.replace(at, part.size(), part.left(dash));
      }
    }
  }
  return name;
}

bool ContainsNoCase(const QStringList& list, const QString& s) {
  return list.contains(s, Qt::CaseInsensitive);
}

} // namespace

// Index name suffixes come from this creator's own generator, seeded from the global one unless
// SetRandomSeed fixes it.
TTableCreator::TTableCreator() : FRandom(QRandomGenerator::global()->generate()) {}

TTableCreator::~TTableCreator() = default;

std::unique_ptr<TTableCreator> TTableCreator::CreateFor(const QString& dbType) {
  return TRttiUtil::CreateObjectAs<TTableCreator>(
      BuildClassName(dbType, QStringLiteral("TableCreator")));
}

// The fill methods run first, so whatever FDefaultType holds by then goes into FTypeModeList.
void TTableCreator::Initialize() {
  FillTypeList();
  FillNoKeyTypes();
  // The helper must exist before the next line asks it for the NClob type name, and before any
  // build dereferences it.
  FDialect = CreateDialectHelper();
  // The modes keep the dialect's own default even when the configuration
  // replaces it below.
  FTypeModeList = {FDefaultType.toLower(), FDialect->GetNClobTypeName().toLower()};
  if (!TDBImportSettings::DefaultFieldType.isEmpty())
    FDefaultType = TDBImportSettings::DefaultFieldType;
}

QString TTableCreator::QualifiedTableName() const {
  return FDialect->QualifiedName(FTableInfo->SchemaName, FTableInfo->TableName);
}

// PrepareTableInfo must precede BuildCreateText, which reads the NotNull flags it sets in place.
void TTableCreator::BuildStatements(TTableInfo* tableInfo) {
  SetTableInfo(tableInfo);
  PrepareTableInfo();
  BuildCreateText();
  BuildIndexStatements();
}

void TTableCreator::PrepareTableInfo() {
  TTableInfo& t = *FTableInfo;
  for (const QString& name : t.FieldNames.Lines())
    if (TTableInfo::IsTrue(t.PrimaryKey, name))
      t.NotNull.SetValue(name, QStringLiteral("-1"));
  for (int i = 0; i < t.IndexColumns.Count(); ++i) {
    const QString index = t.IndexColumns.Names(i);
    const QString columns = t.IndexColumns.ValueFromIndex(i);
    // Only a UNIQUE index over one column marks it: "ux=code" marks code, "ux=a,b" marks nothing.
    if (t.IndexKinds.Value(index) == u"UNIQUE" && !columns.contains(u','))
      t.NotNull.SetValue(Trim(columns), QStringLiteral("-1"));
  }
}

// Example: "Total" with "total" used and limit 5 is taken (case ignored), so "Tot_2" is tried,
// then "Tot_3".
QString TTableCreator::UniqueName(const QString& name, const QStringList& used, int limit) {
  QString result = name.left(limit);
  if (!ContainsNoCase(used, result))
    return result;
  // The suffix must fit the limit, or the server would cut the name and
  // make it clash again.
  for (int n = 2;; ++n) {
    const QString suffix = u'_' + QString::number(n);
    const QString candidate = result.left(limit - suffix.size()) + suffix;
    if (!ContainsNoCase(used, candidate))
      return candidate;
  }
}

// FUsedNames grows until BuildCreateText clears it, so the columns of one table never share a
// name.
QString TTableCreator::UniqueColumnName(const QString& name) {
  const QString result = UniqueName(name, FUsedNames, MaxFieldNameLength());
  FUsedNames << result;
  return result;
}

void TTableCreator::BuildCreateText() {
  const TTableInfo& t = *FTableInfo;
  FUsedNames.clear();
  QString text =
      QStringLiteral("create table ") + QualifiedTableName() + QStringLiteral(" (") + CrLf;
  QString keys;
  bool keyWritten = false;
  // Flags and types are looked up by the description's name, while the statement uses the possibly
  // cut or numbered name.
  for (const QString& name : t.FieldNames.Lines()) {
    FField = TFieldInfo();
    FField.Name = UniqueColumnName(name);
    FField.TypeName = Trim(t.FieldTypes.Value(name));
    // A blank type falls back to FDefaultType, possibly the configured default set in Initialize.
    if (FField.TypeName.isEmpty())
      FField.TypeName = FDefaultType;
    FField.NotNull = TTableInfo::IsTrue(t.NotNull, name);
    FField.PrimaryKey = TTableInfo::IsTrue(t.PrimaryKey, name);
    FField.AutoIncrement = TTableInfo::IsTrue(t.AutoIncrement, name);
    FField.DefaultValue = t.DefaultValues.Value(name);

    QString line = FDialect->QuoteName(FField.Name) + u' ' + ColumnTypeText(FField.TypeName);
    // A default made only of blanks adds no clause.
    if (!Trim(FField.DefaultValue).isEmpty())
      line += DefaultClause(FField);
    if (FField.NotNull)
      line += QStringLiteral(" not null ");
    if (FField.AutoIncrement) {
      // Some dialects declare the key with the counter; only the dialect's
      // own clause counts, never a name or a default that reads the same.
      const QString clause = AutoIncrementClause();
      keyWritten = keyWritten || clause.toUpper().contains(QLatin1String("PRIMARY KEY"));
      line += clause;
    }
    if (FField.PrimaryKey)
      keys += FDialect->QuoteName(FField.Name) + u',';
    text += line + u',' + CrLf;
  }
  // The constraint follows the last column line, which keeps its comma. Example: table "My-Table
  // 1" gives constraint "pk_My_Table1", cut to MaxFieldNameLength.
  if (!keys.isEmpty() && !keyWritten) {
    keys.chop(1);
    QString constraint = QStringLiteral("pk_") + t.TableName;
    constraint.remove(u' ').replace(u'-', u'_');
    text += QStringLiteral("CONSTRAINT ") +
            FDialect->QuoteName(constraint.left(MaxFieldNameLength())) +
            QStringLiteral(" PRIMARY KEY(") + keys + u')';
  } else {
    // Without a constraint, the trailing line break and the last comma go before the closing
    // bracket.
    text = Trim(text);
    if (text.endsWith(u','))
      text.chop(1);
  }
  FCreateText = text + CrLf + u')' + TableSuffix();
}

void TTableCreator::BuildIndexStatements() {
  const TTableInfo& t = *FTableInfo;
  FIndexStatements.clear();
  QStringList usedNames;
  const QString table = Trim(t.TableName);
  for (int i = 0; i < t.IndexColumns.Count(); ++i) {
    const QString given = t.IndexColumns.Names(i);
    QStringList columns;
    bool onKey = false;
    for (const QString& c : t.IndexColumns.ValueFromIndex(i).split(u',')) {
      const QString column = Trim(c);
      if (column.isEmpty())
        continue;
      // One key column in the index is enough to skip the whole index.
      onKey = onKey || TTableInfo::IsTrue(t.PrimaryKey, column);
      columns << FDialect->QuoteName(column);
    }
    // The key's own index covers it already.
    if (onKey)
      continue;

    QString name = given;
    // Example: "ix_name" on table "books" becomes "ix_name_books" unless the dialect keeps index
    // names.
    if (!KeepIndexNames() && !name.endsWith(table, Qt::CaseInsensitive))
      name += u'_' + table;
    name.remove(u' ');
    name = name.left(MaxFieldNameLength());
    // A clashing name has its last three characters replaced by "_" and a random number below 100,
    // e.g. "ix_name_bo_42", until it is free or three characters or fewer remain.
    name.replace(u'.', u'_');
    // Index names are quoted, so only the exact same name clashes.
    while (name.size() > 3 && usedNames.contains(name))
      name = name.left(name.size() - 3) + u'_' + QString::number(FRandom.bounded(100));
    usedNames << name;

    // The kind is looked up by the given name, not the altered one.
    const bool unique = t.IndexKinds.Value(given) == u"UNIQUE";
    FIndexStatements << QStringLiteral("create ") +
                            (unique ? QStringLiteral("unique ") : QString()) +
                            QStringLiteral("index ") + FDialect->QuoteName(name) +
                            QStringLiteral(" on ") + QualifiedTableName() + QStringLiteral(" (") +
                            columns.join(u',') + u')';
  }
}

QString TTableCreator::GetSqlText() const {
  QString text = FCreateText + u';' + CrLf;
  for (const QString& s : FIndexStatements)
    text += s + u';' + CrLf;
  return text;
}

// Exceptions of type Exception, a missing executor included, are logged, kept in LastError and
// give false. Otherwise the result is the executor's.
bool TTableCreator::ExecuteDdl(const QString& sqlText) {
  FLastError.clear();
  BeforeExecute();
  bool ok = false;
  try {
    if (!FExecutor)
      throw Exception(QStringLiteral("No SQL executor is set."));
    // The line breaks keep a trailing "--" comment from swallowing the commit.
    ok = FExecutor->Execute(QStringLiteral("begin;") + CrLf + sqlText + CrLf + QStringLiteral(";") +
                            CrLf + QStringLiteral("commit;"));
  } catch (const Exception& e) {
    FLastError = e.Message();
    TLog::GetGlobalLogger()->Error(FLastError);
  }
  AfterExecute();
  return ok;
}

// Quotes and brackets go first, and qualifiers are stripped before UnderscoreSet turns the
// remaining dots into underscores: CleanFieldName("t.[Order Date]") gives "Order_Date",
// CleanTableName("dbo.Orders") gives "dbo_Orders". The cut comes before NormalizeCase.
QString TTableCreator::Clean(const QString& name, int limit, bool stripQualifiers) const {
  QString s = Trim(name);
  for (const QString& c : StripSet1)
    s.remove(c);
  for (const QString& c : StripSet2)
    s.remove(c);
  if (stripQualifiers)
    s = StripQualifiers(s);
  for (const QString& c : UnderscoreSet)
    s.replace(c, QStringLiteral("_"));
  for (const QString& c : WideBracketSet)
    s.replace(c, QStringLiteral("_"));
  return NormalizeCase(s.left(limit));
}

QString TTableCreator::CleanTableName(const QString& name) const {
  return Clean(name, MaxTableNameLength(), false);
}

QString TTableCreator::CleanFieldName(const QString& name) const {
  return Clean(name, MaxFieldNameLength(), true);
}

// When the name is too long, that is the only reason given. Otherwise every entry of StripSet2 and
// UnderscoreSet found is listed, each followed by a space.
QString TTableCreator::CheckName(const QString& name, int limit, const QString& what) {
  if (name.size() > limit)
    return what + QStringLiteral(" length can not > ") + QString::number(limit) + u'.';
  QString found;
  for (const QStringList* set : {&StripSet2, &UnderscoreSet})
    for (const QString& c : *set)
      if (name.contains(c))
        found += c + u' ';
  if (found.isEmpty())
    return QString();
  return what + QStringLiteral(" can not contain char \" ") + found + QStringLiteral(" \".");
}

QString TTableCreator::CheckTableName(const QString& name) const {
  return CheckName(name, MaxTableNameLength(), QStringLiteral("Table Name"));
}

QString TTableCreator::CheckFieldName(const QString& name) const {
  return CheckName(name, MaxFieldNameLength(), QStringLiteral("Field Name"));
}

QString TTableCreator::CheckIndexName(const QString& name) const {
  return CheckName(name, MaxFieldNameLength(), QStringLiteral("Index Name"));
}
