#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

class TPgConnection;

// Tells which of many name values a table's name column already holds, one
// statement for a whole batch of values (planned once per lookup object).
// Values are given as the text the import sends for them and compared as
// the column's type, so "007" finds 7 in an integer column.
class TNameLookup {
public:
  // table: qualified and quoted; column: quoted; typeOid: the column's type.
  TNameLookup(TPgConnection* connection, const QString& table, const QString& column,
              quint32 typeOid);
  ~TNameLookup();

  // One flag per value, true when a row has it. A batch the server cannot
  // compare as a whole (a value that is no valid value of the type) is
  // asked value by value; a value that fails alone counts as not stored,
  // so its file goes on to fail or succeed as it would have.
  std::vector<bool> Stored(const QStringList& values);

  // "{"a","b\"c"}": the array literal of text values.
  static QString ArrayLiteral(const QStringList& values);

private:
  std::vector<bool> Ask(const QStringList& values);

  TPgConnection* FConnection;
  QByteArray FStatement;
};
