/*
 * Holds query parameter values and turns them into the arrays libpq takes. A TPgParam keeps its
 * value in one of three ways: as a QString that the session encodes at bind time, as raw bytes
 * sent in binary format, or as bytes already encoded and sent as text. The typed setters all go
 * through SetAsString or SetAsBytes and then set the declared field type. TPgParams keeps the
 * parameters in statement order. TPgBindings collects one item per value through AddParam or
 * AddValue, and the first accessor call after any Add makes Build lay those items out as parallel
 * type, value, length and format arrays.
 */
#include "UPgParam.h"

#include <QFile>
#include <algorithm>
#include <limits>

#include "UException.h"
#include "UPgSession.h"
#include "UPgTypeMap.h"
#include "UPgValue.h"

// Resets the value to NULL and drops both text and bytes, but keeps the name, the declared data
// type and the parameter type.
void TPgParam::Clear() {
  FNull = true;
  FBinary = false;
  FEncodedText = false;
  FText.clear();
  FBytes.clear();
}

void TPgParam::SetAsString(const QString& value) {
  Clear();
  FNull = false;
  FText = value;
  // Only an unknown or large-object type becomes ftString, so a parameter declared as, say, ftDate
  // keeps that type when text is assigned.
  if (FDataType == ftUnknown || IsLobFieldType(FDataType))
    FDataType = ftString;
}

void TPgParam::SetAsInteger(qint64 value) {
  // The setter's type is set after SetAsString, so it replaces whatever type SetAsString kept.
  SetAsString(QString::number(value));
  FDataType = ftLargeint;
}

void TPgParam::SetAsFloat(double value) {
  // Seventeen significant digits let the server read back the same double: 0.1 goes as
  // 0.10000000000000001.
  SetAsString(QString::number(value, 'g', 17));
  FDataType = ftFloat;
}

void TPgParam::SetAsBoolean(bool value) {
  SetAsString(value ? QStringLiteral("true") : QStringLiteral("false"));
  FDataType = ftBoolean;
}

void TPgParam::SetAsDate(const QDate& value) {
  // An invalid date, such as a default-constructed QDate, makes the parameter NULL instead of
  // sending empty text.
  if (!value.isValid()) {
    Clear();
    return;
  }
  SetAsString(value.toString(QStringLiteral("yyyy-MM-dd")));
  FDataType = ftDate;
}

void TPgParam::SetAsDateTime(const QDateTime& value) {
  if (!value.isValid()) {
    Clear();
    return;
  }
  SetAsString(value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")));
  FDataType = ftDateTime;
}

void TPgParam::SetAsBytes(const QByteArray& value, TFieldType blobType) {
  Clear();
  FNull = false;
  FBinary = true;
  FBytes = value;
  FDataType = blobType;
}

void TPgParam::SetAsEncodedText(const QByteArray& text) {
  // The check comes before Clear, so a refused text leaves the previous value in place.
  if (text.contains('\0'))
    throw Exception(QStringLiteral("The text holds a NUL byte, which no text value can hold."));
  Clear();
  FNull = false;
  FEncodedText = true;
  FBytes = text;
  FDataType = ftMemo;
}

void TPgParam::LoadFromFile(const QString& path, TFieldType blobType) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(path, f.errorString()));
  LoadFromStream(&f, blobType);
}

void TPgParam::LoadFromStream(QIODevice* stream, TFieldType blobType) {
  // The bytes left from the current position, or -1 for a sequential stream whose size cannot be
  // known before reading it.
  const qint64 size = stream->isSequential() ? -1 : stream->size() - stream->pos();
  if (size > std::numeric_limits<int>::max())
    throw Exception(QStringLiteral("The value is too large to send: %1 bytes").arg(size));
  QByteArray data = stream->readAll();
  // A sized device must yield exactly the bytes it announced; for a sequential stream, whatever
  // readAll returned is used.
  if (size >= 0 && data.size() != size)
    throw Exception(QStringLiteral("Cannot read the value: %1").arg(stream->errorString()));
  SetAsBytes(data, blobType);
}

void TPgParam::SetValue(const QVariant& value) {
  if (value.isNull() || !value.isValid()) {
    Clear();
    return;
  }
  switch (value.typeId()) {
  case QMetaType::QByteArray:
    SetAsBytes(value.toByteArray());
    break;
  case QMetaType::Bool:
    SetAsBoolean(value.toBool());
    break;
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    SetAsInteger(value.toLongLong());
    break;
  case QMetaType::Double:
  case QMetaType::Float:
    SetAsFloat(value.toDouble());
    break;
  case QMetaType::QDate:
    SetAsDate(value.toDate());
    break;
  case QMetaType::QDateTime:
    SetAsDateTime(value.toDateTime());
    break;
  default:
    // Strings and every other type go through QVariant::toString; the parameter is then not NULL,
    // even when the conversion yields empty text.
    SetAsString(value.toString());
    break;
  }
}

// A linear search; when two names differ only in case, the first one wins.
TPgParam* TPgParams::FindParam(const QString& name) const {
  for (const auto& p : FItems)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
      return p.get();
  return nullptr;
}

TPgParam& TPgParams::ParamByName(const QString& name) const {
  if (TPgParam* p = FindParam(name))
    return *p;
  throw Exception(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TPgParams::Rebuild(const QStringList& names) {
  std::vector<std::unique_ptr<TPgParam>> items;
  for (const QString& name : names) {
    // Each name takes over the old parameter of that name by moving it out, which leaves a null
    // pointer that the p check skips. With old "a" and names a, b, a, the first "a" keeps the old
    // value and the second gets a fresh parameter. Old parameters no longer named are destroyed at
    // the assignment below.
    auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& p) {
      return p && p->Name().compare(name, Qt::CaseInsensitive) == 0;
    });
    items.push_back(it != FItems.end() ? std::move(*it) : std::make_unique<TPgParam>(name));
  }
  FItems = std::move(items);
}

void TPgBindings::AddNull(quint32 oid) {
  // Data stays null and Length 0, which libpq sends as NULL.
  TItem item;
  item.Oid = oid;
  FItems.push_back(item);
  FBuilt = false;
}

void TPgBindings::AddText(const QByteArray& text, quint32 oid) {
  TItem item;
  // Held shares the caller's buffer and Data points into it; moving the item, here or when the
  // vector grows, keeps that same buffer.
  item.Held = text;
  item.Data = item.Held.constData();
  item.Length = item.Held.size();
  item.Oid = oid;
  FItems.push_back(std::move(item));
  FBuilt = false;
}

void TPgBindings::AddBinary(const QByteArray& data, quint32 oid) {
  AddText(data, oid);
  // The same held bytes; only the format code changes to binary.
  FItems.back().Format = 1;
}

void TPgBindings::AddParam(const TPgParam& param, const TPgSession& session) {
  // No type oid is given, so the server infers each type from the statement.
  if (param.IsNull())
    AddNull();
  else if (param.IsBinary())
    AddBinary(param.AsBytes());
  else if (param.IsEncodedText())
    AddText(param.AsBytes());
  else
    AddText(session.EncodeText(param.AsString()));
}

void TPgBindings::AddParams(const TPgParams& params, const TPgSession& session) {
  FItems.reserve(FItems.size() + size_t(params.Count()));
  for (int i = 0; i < params.Count(); ++i)
    AddParam(params[i], session);
}

void TPgBindings::AddValue(const TPgValue& value, quint32 typeOid) {
  if (value.Null) {
    AddNull(typeOid);
    return;
  }
  TItem item;
  // A binary value is only viewed here, not held, so the result it came from must outlive the
  // send.
  item.Data = value.Data;
  item.Length = value.Length;
  item.Oid = typeOid;
  // A binary value of another type (a column read as text) goes as text.
  item.Format = value.Format == 1 && value.Oid == typeOid ? 1 : 0;
  // Binary jsonb starts with a version byte; that byte is dropped when the value goes to another
  // type as text.
  if (value.Format == 1 && value.Oid == PgOid::Jsonb && typeOid != PgOid::Jsonb) {
    item.Data += 1;
    item.Length -= 1;
  }
  if (item.Format == 0) {
    // Text goes as a C string: keep a terminated copy.
    item.Held = QByteArray(item.Data, item.Length);
    item.Data = item.Held.constData();
  }
  FItems.push_back(std::move(item));
  FBuilt = false;
}

qint64 TPgBindings::BindMessageLength(const QByteArray& statementName) const {
  // Length word, portal name "" and the statement's name (each ending in
  // NUL), one format code per value and their count, the values' count,
  // each value's length word and bytes (none for NULL), one result format
  // code and its count.
  qint64 length = 4 + 1 + statementName.size() + 1 + 2 + 2 * qint64(FItems.size()) + 2 + 4;
  for (const TItem& item : FItems)
    length += 4 + item.Length; // a NULL has length 0
  return length;
}

void TPgBindings::CheckMessageSize(const QByteArray& statementName) const {
  const qint64 length = BindMessageLength(statementName);
  if (length <= MaxMessageLength)
    return;
  qint64 largest = 0;
  for (const TItem& item : FItems)
    largest = std::max(largest, item.Length);
  // The limit reported is the room left for the largest value when every other part of the message
  // stays as it is.
  throw Exception(
      QStringLiteral("The value is too large to send: %1 bytes; one statement can carry at most "
                     "%2 bytes of values.")
          .arg(largest)
          .arg(MaxMessageLength - (length - largest)));
}

void TPgBindings::Build() {
  // Each Add clears FBuilt, so the arrays are rebuilt only after a change.
  if (FBuilt)
    return;
  FTypes.clear();
  FValues.clear();
  FLengths.clear();
  FFormats.clear();
  // Built for every row sent: one allocation per array, not one per value.
  FTypes.reserve(FItems.size());
  FValues.reserve(FItems.size());
  FLengths.reserve(FItems.size());
  FFormats.reserve(FItems.size());
  for (const TItem& item : FItems) {
    // The lengths go into libpq's int array, so any length above int range is refused here rather
    // than at Add.
    if (item.Length > std::numeric_limits<int>::max())
      throw Exception(QStringLiteral("The value is too large to send: %1 bytes").arg(item.Length));
    FTypes.push_back(item.Oid);
    FValues.push_back(item.Data);
    FLengths.push_back(int(item.Length));
    FFormats.push_back(item.Format);
  }
  FBuilt = true;
}

// Each pointer stays valid until the next rebuild, which follows an Add.
const unsigned int* TPgBindings::Types() {
  Build();
  return FTypes.data();
}
const char* const* TPgBindings::Values() {
  Build();
  return FValues.data();
}
const int* TPgBindings::Lengths() {
  Build();
  return FLengths.data();
}
const int* TPgBindings::Formats() {
  Build();
  return FFormats.data();
}
