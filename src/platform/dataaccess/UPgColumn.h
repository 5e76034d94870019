#pragma once

#include <QString>
#include <vector>

#include "UFieldType.h"

struct pg_result;

// One result column as the layer knows it: its own type and origin, and the
// form in which rows carry it.
struct TPgColumn {
  QString Name;
  quint32 TypeOid = 0;
  int TypeMod = -1;
  quint32 TableOid = 0; // the table it was read from; 0 for computed columns
  int TableColumn = 0;  // its attribute number there
  TFieldType DataType = ftUnknown;
  bool AsText = false; // rows carry its text form (a type we do not decode)
  bool Lazy = false;   // rows carry only its length; the value is read on demand
  // For a lazy text column: the result column that carries the start of its
  // text (at most PreviewChars characters), after the statement's own; for
  // a lazy bytea column the first HeadBytes bytes, by which its type is
  // told; -1 when the rows carry none.
  int PreviewIndex = -1;
  static constexpr int PreviewChars = 200;
  static constexpr int HeadBytes = 4096;

  // The select-list expression that reads the column from ref in the form
  // the rows carry it.
  QString SelectExpr(const QString& ref) const;
  // Whether rows can carry the start of the value beside its length, and
  // the expression that reads it: the server takes only that slice of a
  // stored value, never the whole of it.
  bool WantsPreview() const;
  QString PreviewExpr(const QString& ref) const;

  static std::vector<TPgColumn> FromDescription(const pg_result* described, bool useUnicode);
};
