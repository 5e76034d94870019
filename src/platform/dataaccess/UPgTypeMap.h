#pragma once

#include <QtGlobal>

#include "UFieldType.h"

// PostgreSQL type OIDs the layer knows by number, and the field kind of each.
namespace PgOid {
constexpr quint32 Bool = 16, Bytea = 17, Char = 18, Name = 19, Int8 = 20, Int2 = 21, Int4 = 23,
                  Text = 25, Oid = 26, Json = 114, Xml = 142, Float4 = 700, Float8 = 701,
                  Unknown = 705, Money = 790, BpChar = 1042, VarChar = 1043, Date = 1082,
                  Time = 1083, Timestamp = 1114, TimestampTz = 1184, Interval = 1186, TimeTz = 1266,
                  Numeric = 1700, Uuid = 2950, Jsonb = 3802;
}

class TPgTypeMap {
public:
  // The kind of a column of this type; with useUnicode the character and
  // text kinds are the wide ones.
  static TFieldType FieldTypeOf(quint32 oid, bool useUnicode);
  // Types whose binary form we decode ourselves. Results carry every other
  // type as its text form.
  static bool IsNativeBinary(quint32 oid);
  // Types whose binary form is the text's bytes as they are (no header).
  static bool IsRawText(quint32 oid);
};
