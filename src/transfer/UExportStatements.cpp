#include "UExportStatements.h"

#include "UContentType.h"
#include "UDBDictionary.h"
#include "ULargeObjectColumn.h"
#include "ULobConverter.h"
#include "ULobExportSession.h"
#include "UPgLargeObject.h"
#include "UPgTypeMap.h"
#include "UStringUtils.h"

namespace {

QString RemoveFinalSemicolon(const QString& sql) {
  return sql.endsWith(u';') ? sql.left(sql.size() - 1) : sql;
}

// Names of the columns the statements add; a table's own columns are not
// likely to be called so.
const QString LengthAlias = QStringLiteral("\"sorvanto$length\"");
const QString TableOidAlias = QStringLiteral("\"sorvanto$tableoid\"");
const QString CtidAlias = QStringLiteral("\"sorvanto$ctid\"");
const QString MissingAlias = QStringLiteral("\"sorvanto$missing\"");
const QString HeadAlias = QStringLiteral("\"sorvanto$head\"");

// The first bytes of the object ref names, when it exists and this user
// may read it (the server's own rule for large objects), else NULL: an
// object the row cannot read makes that row fail, not the statement.
QString HeadExpression(const QString& ref, qint64 length) {
  return QStringLiteral("(select pg_catalog.lo_get(sv_h.oid, 0, %2) from "
                        "pg_catalog.pg_largeobject_metadata sv_h where sv_h.oid = %1 and %3)")
      .arg(ref, QString::number(length), TPgLargeObject::ReadableCondition(QStringLiteral("sv_h")));
}

// One byte more than a type is told by, so the head says whether the value
// goes on.
const QString HeadLength = QString::number(TContentType::HeadSize + 1);

} // namespace

TExportStatements::TExportStatements(const TLobExportSession& session, const TDBDictionary& catalog)
    : FSession(session), FCatalog(catalog) {}

QString TExportStatements::AppendWhere(const QString& sql, const QString& where) {
  const QString w = Trim(where);
  if (w.isEmpty())
    return sql;
  if (TLobConverter::StartsWithKeyword(w, QLatin1String("where")) ||
      TLobConverter::StartsWithKeyword(w, QLatin1String("limit")))
    return sql + u' ' + where;
  return sql + QStringLiteral(" where ") + where;
}

QString TExportStatements::WrappedQuery() const {
  // The query may end in a "--" comment: the closing parenthesis goes on a
  // line of its own.
  return QStringLiteral(" from (") + BuildExportSelect() + QStringLiteral("\n) sv_q");
}

bool TExportStatements::UsesQuery() const {
  return FSession.FromType == 1;
}

QString TExportStatements::BuildExportSelect() const {
  const TLobExportSession& s = FSession;
  if (UsesQuery())
    return RemoveFinalSemicolon(s.Query);
  return BuildTableSelect(FCatalog.QuoteName(s.LobField), QString());
}

QString TExportStatements::LengthExpression(const QString& lob, quint32 typeOid) {
  // The file holds a text value in the client encoding.
  if (typeOid == PgOid::Bytea)
    return QStringLiteral("octet_length(%1)").arg(lob);
  return QStringLiteral("octet_length(convert_to(%1::text, pg_client_encoding()))").arg(lob);
}

QString TExportStatements::BuildSizedSelect(quint32 lobTypeOid) const {
  const TLobExportSession& s = FSession;
  const QString lob = FCatalog.QuoteName(s.LobField);
  if (!UsesQuery())
    return BuildTableSelect(lob, u',' + LengthExpression(lob, lobTypeOid) + QStringLiteral(" as ") +
                                     LengthAlias);
  return QStringLiteral("select sv_q.*,") +
         LengthExpression(QStringLiteral("sv_q.") + lob, lobTypeOid) + QStringLiteral(" as ") +
         LengthAlias + WrappedQuery();
}

QString TExportStatements::BuildSlicedSelect(qint64 sliceFrom) const {
  const QString lob = FCatalog.QuoteName(FSession.LobField);
  const QString large =
      QStringLiteral("octet_length(%1) > %2").arg(lob, QString::number(sliceFrom));
  // A value that comes apart from its row brings its head along for its
  // type.
  const QString head =
      FSession.ExtType != 2
          ? QString()
          : QStringLiteral(",case when %1 then substring(%2 from 1 for %3) end as %4")
                .arg(large, lob, HeadLength, HeadAlias);
  return BuildTableSelect(
      QStringLiteral("case when %1 then null else %2 end as %2").arg(large, lob),
      QStringLiteral(",octet_length(%1) as %2,tableoid as %3,ctid::text as %4")
              .arg(lob, LengthAlias, TableOidAlias, CtidAlias) +
          head);
}

QString TExportStatements::BuildTableSelect(const QString& lob, const QString& extra) const {
  const TLobExportSession& s = FSession;
  const TDBDictionary* catalog = &FCatalog;
  QString sql = QStringLiteral("select ") + lob;
  if (s.NameType == 0)
    sql += u',' + catalog->QuoteName(s.NameField);
  if (s.ExtType == 0)
    sql += u',' + catalog->QuoteName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    sql += u',' + catalog->QuoteName(s.SubField);
  sql += extra + QStringLiteral(" from ") + catalog->QualifiedName(s.Schema, s.Table);
  return RemoveFinalSemicolon(AppendWhere(sql, s.Where));
}

QString TExportStatements::BuildLargeObjectSelect(qint64 headSize) const {
  const TLobExportSession& s = FSession;
  const QString lob = FCatalog.QuoteName(s.LobField);
  const QString ref = UsesQuery() ? QStringLiteral("sv_q.") + lob : lob;
  QString extra =
      TLargeObjectColumn::MissingExpression(ref) + QStringLiteral(" as ") + MissingAlias;
  if (headSize >= 0)
    extra += u',' + HeadExpression(ref, headSize + 1) + QStringLiteral(" as ") + HeadAlias;
  if (!UsesQuery())
    return BuildTableSelect(lob, u',' + extra);
  return QStringLiteral("select sv_q.*,") + extra + WrappedQuery();
}

QString TExportStatements::BuildPartedSelect(quint32 lobTypeOid, const QStringList& columns,
                                             qint64 largeSize, qint64 partSize) const {
  const TLobExportSession& s = FSession;
  const TDBDictionary* catalog = &FCatalog;
  const QString lob = catalog->QuoteName(s.LobField);
  const bool bytea = lobTypeOid == PgOid::Bytea;
  const QString large = QString::number(largeSize);
  const QString part = QString::number(partSize);
  const QString size = QStringLiteral("sv_r.\"sorvanto$size\"");
  const QString bytes = QStringLiteral("sv_r.\"sorvanto$bytes\"");
  const QString isLarge = size + QStringLiteral(" > ") + large;
  // Each row of the query, with the size that decides (cheap: the stored
  // length, or the text's), and a large value's bytes as its file holds
  // them, made once per row: the parts are cut from those. "offset 0"
  // keeps that row whole, and its parts together and in order, however the
  // query is planned.
  const QString rows =
      QStringLiteral("(select sv_l.*, case when sv_l.\"sorvanto$size\" > %1 then %2 end as "
                     "\"sorvanto$bytes\" from (select sv_q.*, %3 as \"sorvanto$size\"%4) sv_l "
                     "offset 0) sv_r")
          .arg(large,
               bytea ? QStringLiteral("sv_l.%1 || ''::bytea").arg(lob)
                     : QStringLiteral("convert_to(sv_l.%1::text, pg_client_encoding())").arg(lob),
               bytea ? QStringLiteral("octet_length(sv_q.%1)").arg(lob)
                     : QStringLiteral("octet_length(sv_q.%1::text)").arg(lob),
               WrappedQuery());
  // Every column of the statement, as the plain statement has them: a
  // column left out would not be computed at all.
  QStringList selected;
  for (const QString& column : columns)
    selected
        << (column == s.LobField
                ? QStringLiteral("case when %1 then null else sv_r.%2 end as %2").arg(isLarge, lob)
                : QStringLiteral("sv_r.") + catalog->QuoteName(column));
  QString sql = QStringLiteral("select ") + selected.join(u',');
  if (s.SkipSameSize)
    sql += QStringLiteral(",case when %1 then octet_length(%2) else %3 end as %4")
               .arg(isLarge, bytes, LengthExpression(QStringLiteral("sv_r.") + lob, lobTypeOid),
                    LengthAlias);
  sql += QStringLiteral(",case when %1 then (octet_length(%2) + %3 - 1) / %3 else 1 end as "
                        "\"sorvanto$parts\",case when %1 then substring(%2 from sv_p * %3 + 1 "
                        "for %3) end as \"sorvanto$part\",sv_p as \"sorvanto$partno\" from ")
             .arg(isLarge, bytes, part);
  return sql + rows +
         QStringLiteral(" cross join lateral generate_series(0, case when %1 then "
                        "(octet_length(%2) - 1) / %3 else 0 end) sv_p")
             .arg(isLarge, bytes, part);
}

QString TExportStatements::BuildProbeSelect(quint32 lobTypeOid, qint64 largeSize) const {
  const QString lob = QStringLiteral("sv_q.") + FCatalog.QuoteName(FSession.LobField);
  return QStringLiteral("select count(*), coalesce(max(%1), 0) > %2")
             .arg(lobTypeOid == PgOid::Bytea ? QStringLiteral("octet_length(%1)").arg(lob)
                                             : QStringLiteral("octet_length(%1::text)").arg(lob),
                  QString::number(largeSize)) +
         WrappedQuery();
}
