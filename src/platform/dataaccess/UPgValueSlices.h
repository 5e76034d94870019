#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class TPgBindings;
class TPgConnection;

// Reads one bytea value of one row in slices (substring), so a value of any
// size passes through little memory: libpq holds a whole message twice (its
// input buffer, which it keeps at its largest size, and the result), which
// for a 1 GB value is 2 GB. The statements run on the connection as it is:
// the caller keeps the row and the value steady (one snapshot).
class TPgValueSlices {
public:
  // Values longer than this are worth slicing (the cost is a statement per
  // slice and one to learn whether the value is compressed).
  static constexpr qint64 DefaultThreshold = 32 << 20;
  static constexpr qint64 DefaultSliceSize = 8 << 20;

  // column: quoted; from: "table where condition" with the row's parameters
  // first, added by bindRow to each statement.
  TPgValueSlices(TPgConnection& conn, const QString& column, const QString& from,
                 std::function<void(TPgBindings&)> bindRow);

  // Bytes asked for per statement (more for a value the server keeps
  // compressed).
  qint64 SliceSize = DefaultSliceSize;
  // When set, a slice takes about this many milliseconds: slices start at
  // MinSliceSize and follow the rate the bytes come at, up to SliceSize, so
  // a Cancel or Stop heard between two slices takes effect soon even on a
  // slow network. A value the server keeps compressed keeps its slice size
  // (each slice costs the server the value's start again).
  int SliceTime = 0;
  static constexpr qint64 MinSliceSize = 1 << 20;
  // A statement prepared from SliceSql, for callers that read many values:
  // then each slice is executed without being planned again.
  QByteArray SliceStatement;

  // The slice statement: the row's rowParams parameters first, then the
  // first byte and the count.
  static QString SliceSql(const QString& column, const QString& from, int rowParams);

  // Hands the value's length bytes to sink a slice at a time, in order; sink
  // returns an error text to stop. The error text, empty on success. Throws
  // when a statement fails.
  QString Read(qint64 length, const std::function<QString(const char*, qint64)>& sink);

private:
  // Whether the server keeps the value compressed (true when it cannot
  // tell).
  bool Compressed();

  TPgConnection& FConn;
  QString FColumn, FFrom;
  std::function<void(TPgBindings&)> FBindRow;
};
