#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include "UFieldType.h"
#include "UPgColumn.h"

class QIODevice;
class TPgQuery;
struct TPgOwnedValue;

// One column of a query's current row. Reading a large-object value of a
// browsing result fetches it then (see TPgQuery); DataSize and IsNull never
// do. Setters need the query in edit mode.
class TPgField {
public:
  TPgField(TPgQuery* dataSet, int index, const TPgColumn& column);

  TPgQuery* DataSet() const { return FDataSet; }
  int Index() const { return FIndex; }
  const QString& FieldName() const { return FColumn.Name; }
  TFieldType DataType() const { return FColumn.DataType; }
  quint32 TypeOid() const { return FColumn.TypeOid; }
  // The table and attribute number the column was read from; 0 for
  // computed columns.
  quint32 TableOid() const { return FColumn.TableOid; }
  int TableColumn() const { return FColumn.TableColumn; }
  // Declared length of a character column (30 for varchar(30)); 0 otherwise.
  int Size() const;
  bool IsBlob() const { return IsLobFieldType(FColumn.DataType); }
  // Cannot be written: the result cannot be modified or the column is not
  // one of its table's (an expression, a join).
  bool ReadOnly() const;

  bool IsNull() const;
  // Bytes of the value; for large objects of a browsing result, known
  // without reading the value.
  qint64 DataSize() const;
  QString AsString() const;
  QString DisplayText() const { return AsString(); }
  qint64 AsLargeInt() const;
  int AsInteger() const { return int(AsLargeInt()); }
  double AsFloat() const;
  bool AsBoolean() const;
  QDate AsDate() const;
  QTime AsTime() const;
  QDateTime AsDateTime() const;
  // bytea and text: the bytes (text in the client encoding); other kinds:
  // their text in the client encoding.
  QByteArray AsBytes() const;
  QVariant Value() const;
  // The bytes of a bytea or text value in place, without a copy; valid until
  // the record changes. A null view when the value needs converting.
  QByteArrayView RawData() const;
  // The value's bytes exactly as AsBytes gives them; NULL gives an empty
  // file. Written straight from the received row, without another copy.
  void SaveToFile(const QString& path) const;
  // A large object goes piece by piece, in constant memory.
  void SaveToStream(QIODevice* stream) const;
  // The value is a large object as stored (not an edited or loaded value),
  // so it can be read in ranges and is never held whole here.
  bool IsLargeObject() const;
  // Up to length bytes of the value from offset; for a large object only
  // they are read. Empty past the end and for NULL.
  QByteArray ReadRange(qint64 offset, qint64 length) const;

  void Clear();
  void SetAsString(const QString& value);
  void SetAsInteger(qint64 value);
  void SetAsFloat(double value);
  void SetAsBoolean(bool value);
  void SetAsDateTime(const QDateTime& value);
  void SetAsBytes(const QByteArray& value);
  void SetValue(const QVariant& value);
  void LoadFromFile(const QString& path);
  void LoadFromStream(QIODevice* stream);

private:
  TPgOwnedValue Encoded(const QByteArray& bytes) const;
  void Set(TPgOwnedValue value);

  TPgQuery* FDataSet;
  int FIndex;
  TPgColumn FColumn;
};
