#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TPgConnection;

// Tells which of many keys a table already holds, one statement for a whole
// batch of keys (planned once per lookup object). A key is one value per key
// column (the name, and the folder where one is stored); values are given as
// the text the import sends for them and compared as their column's type, so
// "007" finds 7 in an integer column.
class TNameLookup {
public:
  struct TColumn {
    QString Name; // quoted
    quint32 TypeOid;
  };

  // table: qualified and quoted.
  TNameLookup(TPgConnection* connection, const QString& table, const QList<TColumn>& columns);
  ~TNameLookup();

  // One flag per key, true when a row has it; values[c][k] is the value of
  // column c in key k. A batch the server cannot compare as a whole (a value
  // that is no valid value of its type) is asked key by key; a key that
  // fails alone counts as not stored, so its file goes on to fail or succeed
  // as it would have.
  std::vector<bool> Stored(const QList<QStringList>& values);

  // Keys asked for in one statement.
  static constexpr int Batch = 1000;
  // One flag per item of count, asked Batch items at a time, in order: key
  // gives item i's key (one value per column), or throws for an item that
  // can have none (it counts as not stored).
  std::vector<bool> StoredOf(qint64 count, const std::function<QStringList(qint64 i)>& key);

  // "{"a","b\"c"}": the array literal of text values.
  static QString ArrayLiteral(const QStringList& values);

private:
  std::vector<bool> Ask(const QList<QStringList>& values);

  TPgConnection* FConnection;
  QByteArray FStatement;
  int FColumns;
};
