/*
 * Supplies the PostgreSQL choices the generic creator asks for: which types the grid offers, which
 * of them may not carry a key, and how a default value becomes SQL. Defaults are quoted literals,
 * except that a date or timestamp column given one of a few current-time words gets now().
 */
#include "UPostgresTableCreator.h"

#include "UPostgresDBHelper.h"
#include "UStringUtils.h"

namespace {

// An exact match after trimming, case ignored: " NOW() " counts, "now() + 1" does not.
bool AsksForCurrentTime(const QString& value) {
  static const QStringList words = {QStringLiteral("now()"), QStringLiteral("current_date"),
                                    QStringLiteral("current_timestamp"),
                                    QStringLiteral("localtimestamp")};
  return words.contains(Trim(value), Qt::CaseInsensitive);
}

} // namespace

TPostgresTableCreator::TPostgresTableCreator() {
  // Runs in this constructor, where virtual calls reach this class's overrides; from the base
  // constructor they would not.
  Initialize();
}

std::unique_ptr<TDBHelper> TPostgresTableCreator::CreateDialectHelper() const {
  return std::make_unique<TPostgresDBHelper>();
}

QString TPostgresTableCreator::DefaultClause(const TFieldInfo& field) const {
  // Any type containing "timestamp", such as "timestamp with time zone", qualifies, but among date
  // types only exactly "date". A timestamp column with default "current_date" gives " DEFAULT
  // now() ".
  const QString type = field.TypeName.toLower();
  if ((type.contains(QLatin1String("timestamp")) || type == u"date") &&
      AsksForCurrentTime(field.DefaultValue))
    return QStringLiteral(" DEFAULT now() ");
  // Everything else, numbers included, is quoted: default 5 becomes " DEFAULT '5' ", with the text
  // inside the quotes passed through the dialect helper's QuoteString.
  return QStringLiteral(" DEFAULT '") + DialectHelper()->QuoteString(field.DefaultValue) +
         QStringLiteral("' ");
}

void TPostgresTableCreator::FillTypeList() {
  FTypeList = {QStringLiteral("smallint"),
               QStringLiteral("integer"),
               QStringLiteral("bigint"),
               QStringLiteral("decimal"),
               QStringLiteral("numeric"),
               QStringLiteral("real"),
               QStringLiteral("double precision"),
               QStringLiteral("serial"),
               QStringLiteral("bigserial"),
               QStringLiteral("varchar(255)"),
               QStringLiteral("char(255)"),
               QStringLiteral("text"),
               QStringLiteral("timestamp"),
               QStringLiteral("interval"),
               QStringLiteral("date"),
               QStringLiteral("time"),
               QStringLiteral("boolean"),
               QStringLiteral("bit(n)"),
               QStringLiteral("bit varying(n)"),
               QStringLiteral("bytea"),
               QStringLiteral("xml"),
               QStringLiteral("point"),
               QStringLiteral("line"),
               QStringLiteral("lseg"),
               QStringLiteral("box"),
               QStringLiteral("path"),
               QStringLiteral("polygon"),
               QStringLiteral("circle"),
               QStringLiteral("cidr"),
               QStringLiteral("inet"),
               QStringLiteral("macaddr")};
  // The default type is itself in the list and goes to columns that come without a type.
  FDefaultType = QStringLiteral("varchar(255)");
}

void TPostgresTableCreator::FillNoKeyTypes() {
  // Validate compares these with a row's type text, case ignored, and refuses a primary key on
  // them.
  FNoKeyTypes = {QStringLiteral("text"), QStringLiteral("bytea"), QStringLiteral("bit varying(n)")};
}
