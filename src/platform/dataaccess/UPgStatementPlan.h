#pragma once

#include <QByteArray>
#include <vector>

#include "UPgColumn.h"

class TPgBatch;
class TPgBindings;
class TPgConnection;

// How one statement is run: its columns (learnt by describing it, without
// running it) and the text to send. Columns whose type we do not decode, or
// that are read lazily, are read through a select around the statement that
// gives their text form or their length.
class TPgStatementPlan {
public:
  std::vector<TPgColumn> Columns;
  QByteArray Source; // the statement as given (markers already $n)
  QByteArray Sql;    // what to run
  int ResultFormat = 1;
  bool Wrapped = false;

  static TPgStatementPlan Describe(TPgConnection& conn, const QByteArray& sql, TPgBindings& b);
  // The same as part of a batch: adds the statements that describe it
  // (returns the index of the first), and the plan once the batch ran.
  static int AddDescribe(TPgBatch& batch, const QByteArray& sql, TPgBindings& b);
  static TPgStatementPlan Described(TPgConnection& conn, const QByteArray& sql, TPgBatch& batch,
                                    int index);
  // Settles Sql. Wraps when forced or when a column needs it; when the
  // statement cannot stand inside a select (INSERT ... RETURNING, SHOW),
  // runs it as it is with text results and returns false.
  bool Settle(TPgConnection& conn, TPgBindings& b, bool forceWrap);
  // The select around the statement, for the given column expressions.
  QByteArray WrapWith(const QStringList& expressions) const;
  static QString Alias(int column);
  // Counts the statement's rows.
  QByteArray CountSql() const;
};
