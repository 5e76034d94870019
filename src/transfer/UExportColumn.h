#pragma once

#include <QByteArray>
#include <QString>

#include "UPgResult.h"

class TPgBatch;
class TPgBindings;
class TPgConnection;

// What an export of a table needs to know of its LOB column before the rows
// are read, asked of the catalog in one statement that can go with the
// run's other set-up statements: whether it refers to large objects, and
// whether its values can be read in slices.
struct TExportColumn {
  bool Found = false;       // the table has the column
  QByteArray Kind;          // as TLargeObjectColumn tells it: "lo", "oid" or ""
  QString Relation, Column; // quoted, to sample the values of an oid column
  bool Sliceable = false;   // bytea, in a relation with row positions
  bool OidType = false;     // oid, or a domain over it

  // Adds the question to the batch; names: the table's qualified name and
  // the column's name, as text (they must live until the batch ran).
  // Returns the statement's index.
  static int Ask(TPgBatch& batch, TPgBindings& names);
  static TExportColumn From(TPgConnection& conn, const TPgResultPtr& answer);
  // Whether the column refers to large objects (an oid column's values are
  // sampled).
  bool IsLargeObjects(TPgConnection& conn) const;
};
