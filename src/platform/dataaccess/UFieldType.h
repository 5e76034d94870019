#pragma once

#include <QString>

// The kinds of result fields. Viewers, editors and the transfer engine choose
// what to do with a column by its kind, so the names follow the family the
// rest of the program was designed against.
enum TFieldType {
  ftUnknown,
  ftString,
  ftFixedChar,
  ftWideString,
  ftFixedWideChar,
  ftSmallint,
  ftInteger,
  ftLargeint,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftFMTBcd,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftBlob,
  ftMemo,
  ftWideMemo,
  ftFmtMemo,
  ftGraphic,
  ftOraBlob,
  ftOraClob,
  ftGuid,
};

// True for the large-object kinds: binary and text LOBs.
bool IsLobFieldType(TFieldType kind);
// True for the text LOB kinds (memo, formatted memo, wide memo, CLOB).
bool IsTextLobFieldType(TFieldType kind);
// True for the character kinds (fixed and variable, narrow and wide).
bool IsStringFieldType(TFieldType kind);
// The kind's name without the "ft" prefix ("Blob", "WideMemo"), for messages.
QString FieldTypeName(TFieldType kind);
