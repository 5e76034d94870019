#pragma once

#include <QString>

class TDBObjectFactory;

// The object tree's "Create Table": the dialog with a table creator of the
// connection's database kind.
class TNewTableCreator {
public:
  // True when a table was created.
  bool Execute(TDBObjectFactory* factory);
  // The table name the dialog showed last.
  QString TableName() const { return FTableName; }

private:
  QString FTableName;
};
