/*
 * Wraps one column of a query's current row. Every read asks the owning TPgQuery for the cell's
 * value and converts it with the query's session. Every write builds a TPgOwnedValue tagged with
 * the column's type oid and hands it back through SetFieldValue. The typed setters turn their
 * value into text, so each of them passes through SetAsString, then Encoded, then Set. Only
 * SetAsBytes and LoadFromStream skip the text step.
 */
#include "UPgField.h"

#include <QFile>

#include "UException.h"
#include "UPgQuery.h"
#include "UPgSession.h"
#include "UPgTypeMap.h"
#include "UPgValue.h"

TPgField::TPgField(TPgQuery* dataSet, int index, const TPgColumn& column)
    : FDataSet(dataSet), FIndex(index), FColumn(column) {}

int TPgField::Size() const {
  // The type modifier of varchar and bpchar is the declared length plus 4, so varchar(30) has 34
  // and gives 30. An unconstrained column (modifier -1) and every other type give 0.
  if ((FColumn.TypeOid == PgOid::VarChar || FColumn.TypeOid == PgOid::BpChar) &&
      FColumn.TypeMod > 4)
    return FColumn.TypeMod - 4;
  return 0;
}

bool TPgField::ReadOnly() const {
  return FDataSet->IsFieldReadOnly(FIndex);
}

bool TPgField::IsNull() const {
  return FDataSet->FieldIsNull(FIndex);
}

qint64 TPgField::DataSize() const {
  return FDataSet->FieldSize(FIndex);
}

QString TPgField::AsString() const {
  return FDataSet->FieldValue(FIndex).AsString(FDataSet->Session());
}

qint64 TPgField::AsLargeInt() const {
  return FDataSet->FieldValue(FIndex).AsLargeInt(FDataSet->Session());
}

double TPgField::AsFloat() const {
  return FDataSet->FieldValue(FIndex).AsFloat(FDataSet->Session());
}

bool TPgField::AsBoolean() const {
  return FDataSet->FieldValue(FIndex).AsBoolean(FDataSet->Session());
}

QDate TPgField::AsDate() const {
  return FDataSet->FieldValue(FIndex).AsDate(FDataSet->Session());
}

QTime TPgField::AsTime() const {
  return FDataSet->FieldValue(FIndex).AsTime(FDataSet->Session());
}

QDateTime TPgField::AsDateTime() const {
  return FDataSet->FieldValue(FIndex).AsDateTime(FDataSet->Session());
}

QByteArray TPgField::AsBytes() const {
  return FDataSet->FieldValue(FIndex).AsBytes(FDataSet->Session());
}

QVariant TPgField::Value() const {
  return FDataSet->FieldValue(FIndex).AsVariant(FDataSet->Session());
}

QByteArrayView TPgField::RawData() const {
  return FDataSet->FieldValue(FIndex).RawBytes();
}

void TPgField::SaveToFile(const QString& path) const {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(path, f.errorString()));
  // The whole value is written by the query's CopyField. A large object arrives piece by piece, so
  // it is never held whole here.
  SaveToStream(&f);
  // Flush reports buffered write errors here. The close in QFile's destructor reports none.
  if (!f.flush())
    throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(path, f.errorString()));
}

void TPgField::SaveToStream(QIODevice* stream) const {
  FDataSet->CopyField(FIndex, stream);
}

bool TPgField::IsLargeObject() const {
  return FDataSet->FieldIsLargeObject(FIndex);
}

QByteArray TPgField::ReadRange(qint64 offset, qint64 length) const {
  return FDataSet->FieldRange(FIndex, offset, length);
}

TPgOwnedValue TPgField::Encoded(const QByteArray& bytes) const {
  // Text types and bytea take their bytes as binary values, so nothing in
  // them is parsed; every other type gets its text form parsed by the server.
  TPgOwnedValue v;
  v.Null = false;
  v.Data = bytes;
  v.Oid = FColumn.TypeOid;
  const bool raw = FColumn.TypeOid == PgOid::Bytea || TPgTypeMap::IsRawText(FColumn.TypeOid);
  // Format 1 sends the bytes as a binary value and 0 as text, following libpq's convention.
  v.Format = raw ? 1 : 0;
  return v;
}

void TPgField::Set(TPgOwnedValue value) {
  FDataSet->SetFieldValue(FIndex, std::move(value));
}

void TPgField::Clear() {
  // The value is left at its defaults and carries only the column's type oid, so the server still
  // knows its type.
  TPgOwnedValue v;
  v.Oid = FColumn.TypeOid;
  Set(v);
}

void TPgField::SetAsString(const QString& value) {
  Set(Encoded(FDataSet->Session().EncodeText(value)));
}

void TPgField::SetAsInteger(qint64 value) {
  SetAsString(QString::number(value));
}

void TPgField::SetAsFloat(double value) {
  // Seventeen significant digits round-trip any double exactly, so 0.1 is written as
  // 0.10000000000000001 and reads back as the same double.
  SetAsString(QString::number(value, 'g', 17));
}

void TPgField::SetAsBoolean(bool value) {
  SetAsString(value ? QStringLiteral("true") : QStringLiteral("false"));
}

void TPgField::SetAsDateTime(const QDateTime& value) {
  // An invalid date-time has no text form, so it clears the field instead.
  if (!value.isValid()) {
    Clear();
    return;
  }
  SetAsString(value.toString(Qt::ISODateWithMs));
}

void TPgField::SetAsBytes(const QByteArray& value) {
  Set(Encoded(value));
}

void TPgField::SetValue(const QVariant& value) {
  // Byte arrays are matched before the toString fallback so their bytes go unchanged instead of
  // being decoded as text. Dates and date-times get ISO text, which the server parses.
  if (value.isNull() || !value.isValid())
    Clear();
  else if (value.typeId() == QMetaType::QByteArray)
    SetAsBytes(value.toByteArray());
  else if (value.typeId() == QMetaType::QDateTime)
    SetAsDateTime(value.toDateTime());
  else if (value.typeId() == QMetaType::QDate)
    SetAsString(value.toDate().toString(Qt::ISODate));
  else if (value.typeId() == QMetaType::Bool)
    SetAsBoolean(value.toBool());
  else
    SetAsString(value.toString());
}

void TPgField::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
  LoadFromStream(&f);
}

void TPgField::LoadFromStream(QIODevice* stream) {
  const QByteArray data = stream->readAll();
  // A random-access device that stops short of its size failed part way. A sequential one cannot
  // be checked, so whatever readAll returned is taken.
  if (!stream->isSequential() && stream->pos() != stream->size())
    throw Exception(QStringLiteral("Cannot read the value: %1").arg(stream->errorString()));
  SetAsBytes(data);
}
