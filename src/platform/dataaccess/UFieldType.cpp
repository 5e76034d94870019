/*
 * Sorts field kinds into the LOB, text-LOB and character families and gives each kind a printable
 * name, so callers can pick handling and messages from a TFieldType alone.
 */
#include "UFieldType.h"

bool IsLobFieldType(TFieldType kind) {
  switch (kind) {
  case ftBlob:
  case ftMemo:
  case ftWideMemo:
  case ftFmtMemo:
  case ftGraphic:
  case ftOraBlob:
  case ftOraClob:
    return true;
  default:
    return false;
  }
}

// The text LOBs are a subset of IsLobFieldType's kinds: ftBlob, ftGraphic and ftOraBlob are LOBs
// here but not text.
bool IsTextLobFieldType(TFieldType kind) {
  return kind == ftMemo || kind == ftWideMemo || kind == ftFmtMemo || kind == ftOraClob;
}

bool IsStringFieldType(TFieldType kind) {
  return kind == ftString || kind == ftFixedChar || kind == ftWideString || kind == ftFixedWideChar;
}

QString FieldTypeName(TFieldType kind) {
  // The table is indexed by the enum's value, so its order must match TFieldType's declaration
  // order.
  static const char* const names[] = {
      "Unknown",  "String",  "FixedChar", "WideString", "FixedWideChar", "Smallint", "Integer",
      "Largeint", "Boolean", "Float",     "Currency",   "FMTBcd",        "Date",     "Time",
      "DateTime", "Bytes",   "VarBytes",  "Blob",       "Memo",          "WideMemo", "FmtMemo",
      "Graphic",  "OraBlob", "OraClob",   "Guid"};
  // Adding a kind anywhere before ftGuid without adding its name here stops the build.
  static_assert(sizeof(names) / sizeof(names[0]) == ftGuid + 1);
  return QString::fromLatin1(names[kind]);
}
