/*
 * Maps PostgreSQL type OIDs to field kinds and to the ways their binary results are read.
 */
#include "UPgTypeMap.h"

TFieldType TPgTypeMap::FieldTypeOf(quint32 oid, bool useUnicode) {
  switch (oid) {
  case PgOid::Bytea:
    return ftBlob;
  case PgOid::Text:
  case PgOid::Json:
  case PgOid::Jsonb:
  case PgOid::Xml:
    // Long text kinds, JSON and XML become memos; the wide form follows useUnicode.
    return useUnicode ? ftWideMemo : ftMemo;
  case PgOid::VarChar:
  case PgOid::Name:
    return useUnicode ? ftWideString : ftString;
  case PgOid::BpChar:
  case PgOid::Char:
    return useUnicode ? ftFixedWideChar : ftFixedChar;
  case PgOid::Int2:
    return ftSmallint;
  case PgOid::Int4:
    return ftInteger;
  case PgOid::Int8:
  case PgOid::Oid:
    return ftLargeint;
  case PgOid::Float4:
  case PgOid::Float8:
    return ftFloat;
  case PgOid::Numeric:
    return ftFMTBcd;
  case PgOid::Money:
    return ftCurrency;
  case PgOid::Bool:
    return ftBoolean;
  case PgOid::Date:
    return ftDate;
  case PgOid::Time:
  case PgOid::TimeTz:
    return ftTime;
  case PgOid::Timestamp:
  case PgOid::TimestampTz:
    return ftDateTime;
  case PgOid::Uuid:
    return ftGuid;
  default:
    // Any other OID, Interval among them, is shown as a string.
    return useUnicode ? ftWideString : ftString;
  }
}

bool TPgTypeMap::IsNativeBinary(quint32 oid) {
  // Money, TimeTz and Interval are not listed, so their values reach TPgValue in text form.
  switch (oid) {
  case PgOid::Bool:
  case PgOid::Bytea:
  case PgOid::Char:
  case PgOid::Name:
  case PgOid::Int8:
  case PgOid::Int2:
  case PgOid::Int4:
  case PgOid::Text:
  case PgOid::Oid:
  case PgOid::Json:
  case PgOid::Xml:
  case PgOid::Float4:
  case PgOid::Float8:
  case PgOid::Unknown:
  case PgOid::BpChar:
  case PgOid::VarChar:
  case PgOid::Date:
  case PgOid::Time:
  case PgOid::Timestamp:
  case PgOid::TimestampTz:
  case PgOid::Numeric:
  case PgOid::Uuid:
  case PgOid::Jsonb:
    return true;
  default:
    return false;
  }
}

bool TPgTypeMap::IsRawText(quint32 oid) {
  // Jsonb is left out: its binary form starts with a version byte, which TPgValue::RawBytes drops.
  switch (oid) {
  case PgOid::Char:
  case PgOid::Name:
  case PgOid::Text:
  case PgOid::Json:
  case PgOid::Xml:
  case PgOid::Unknown:
  case PgOid::BpChar:
  case PgOid::VarChar:
    return true;
  default:
    return false;
  }
}
