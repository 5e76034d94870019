/*
 * Builds the select-list expressions that read a result column in the form its rows carry it. A
 * lazy column is read as its length only. A column whose type is not decoded natively is read as
 * text, and any other column is read as is. A lazy LOB can also carry a start-of-value slice for
 * previews. FromDescription turns a described statement's fields into columns.
 */
#include "UPgColumn.h"

#include <libpq-fe.h>

#include "UPgTypeMap.h"

QString TPgColumn::SelectExpr(const QString& ref) const {
  if (Lazy) {
    // octet_length reads a stored value's size without fetching it.
    const bool direct = TypeOid == PgOid::Bytea || TypeOid == PgOid::Text;
    return QStringLiteral("octet_length(") + ref + (direct ? QString() : QStringLiteral("::text")) +
           u')';
  }
  if (AsText)
    return ref + QStringLiteral("::text");
  return ref;
}

bool TPgColumn::WantsPreview() const {
  return Lazy && (IsTextLobFieldType(DataType) || TypeOid == PgOid::Bytea);
}

QString TPgColumn::PreviewExpr(const QString& ref) const {
  // Bytea is sliced in bytes, e.g. substring(x from 1 for 4096); text is sliced in characters.
  if (TypeOid == PgOid::Bytea)
    return QStringLiteral("substring(%1 from 1 for %2)").arg(ref).arg(HeadBytes);
  const QString text = TypeOid == PgOid::Text ? ref : ref + QStringLiteral("::text");
  return QStringLiteral("substr(%1, 1, %2)").arg(text).arg(PreviewChars);
}

std::vector<TPgColumn> TPgColumn::FromDescription(const pg_result* described, bool useUnicode) {
  std::vector<TPgColumn> columns;
  const int n = PQnfields(described);
  for (int i = 0; i < n; ++i) {
    TPgColumn c;
    c.Name = QString::fromUtf8(PQfname(described, i));
    c.TypeOid = PQftype(described, i);
    c.TypeMod = PQfmod(described, i);
    c.TableOid = PQftable(described, i);
    c.TableColumn = PQftablecol(described, i);
    c.DataType = TPgTypeMap::FieldTypeOf(c.TypeOid, useUnicode);
    // Lazy and PreviewIndex keep their defaults here; only the type and origin come from the
    // description.
    c.AsText = !TPgTypeMap::IsNativeBinary(c.TypeOid);
    columns.push_back(c);
  }
  return columns;
}
