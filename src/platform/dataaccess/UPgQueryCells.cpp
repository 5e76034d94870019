/*
 * Serves the query's cell values to field accessors and to a grid. Every read goes through
 * RowValue, which turns a shown position into a row id that does not change. It takes the value
 * first from the rows written back in FPosted, then from the row source. Large-object columns are
 * fetched through FLargeObjects, and lazy columns are read once per column into FLazy, which holds
 * one row at a time. While editing, the edit buffer FEdits overrides all of these. Grid calls take
 * a 1-based record number and subtract one, while field calls use FCurrent directly.
 */
#include "UPgQuery.h"

#include <QIODevice>

#include "UFileUtils.h"
#include "UPgRowUpdater.h"
#include "UPgSession.h"
#include "UPgTypeMap.h"

// Values of the query: the current row's fields, any row's cells for the
// grid and their previews, read from the row source, lazily for big ones.

TPgValue TPgQuery::RowValue(qint64 position, int column, bool whole) {
  // An inactive query or an out-of-range position yields a default value. With whole false the
  // cheap stored value is returned; with whole true, large objects and lazy values are fetched in
  // full.
  if (!Active() || position < 0 || position >= ShownRows())
    return TPgValue();
  // From here on the row is named by its id, which inserts and deletes
  // around it do not change.
  const qint64 row = FRowMap.IdAt(position);
  TPgValue v;
  // A posted row is read from its owned copy, since the row source still holds its old values. An
  // inserted row that is not yet posted has no values at all.
  auto posted = FPosted.find(row);
  if (posted != FPosted.end())
    v = posted->second[column].View();
  else if (!TPgRowMap::IsInserted(row) && FSource->Holds(row))
    v = FSource->Value(row, column);
  else
    return TPgValue();
  // The returned value points into the bytes that FLargeObjects returns by reference, rather than
  // into a copy of them.
  if (whole && !v.Null && FLargeObjects.Has(column)) {
    const QByteArray& bytes =
        FLargeObjects.Bytes(*FConnection, row, column, quint32(v.AsLargeInt(Session())));
    TPgValue b;
    b.Oid = PgOid::Bytea;
    b.Format = 1;
    b.Data = bytes.constData();
    b.Length = bytes.size();
    b.Null = false;
    return b;
  }
  if (!whole || !FColumns[column].Lazy || v.Null)
    return v;
  // FLazy caches the full values of a single row. Reading another row drops them, so alternating
  // between two rows reads each lazy value again.
  if (FLazyRow != row) {
    FLazy.clear();
    FLazyRow = row;
  }
  auto it = FLazy.find(column);
  if (it == FLazy.end())
    it = FLazy.emplace(column, ReadLazyValue(row, column, v)).first;
  return it->second.Value();
}

// For a posted row whose column comes from the table, the full value is read again by key on the
// shared connection. The light value's integer goes along; CellSize reports that integer as the
// value's size. Other rows read through the row source.
TPgLazyValue TPgQuery::ReadLazyValue(qint64 row, int column, const TPgValue& light) {
  const TPgResultOrigin& origin = Origin();
  auto posted = FPosted.find(row);
  if (posted != FPosted.end() && !origin.SourceNames[column].isEmpty()) {
    // A row written back is read as it now is, on the shared connection.
    std::vector<TPgValue> key;
    for (int k : origin.KeyColumns)
      key.push_back(posted->second[k].View());
    return TPgRowUpdater::ReadColumn(*FConnection, origin, FColumns, key, column,
                                     light.AsLargeInt(Session()));
  }
  return FSource->ReadLazy(row, column);
}

// While editing, an edited value takes precedence; otherwise the current row's value is fetched
// whole.
TPgValue TPgQuery::FieldValue(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.View();
  }
  return RowValue(FCurrent, column, true);
}

bool TPgQuery::FieldIsNull(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.Null;
  }
  return RowValue(FCurrent, column, false).Null;
}

qint64 TPgQuery::FieldSize(int column) {
  if (Editing()) {
    auto it = FEdits.find(column);
    if (it != FEdits.end())
      return it->second.Data.size();
  }
  // CellSize takes a 1-based record number, hence the plus one.
  return CellSize(FCurrent + 1, column);
}

bool TPgQuery::FieldIsLargeObject(int column) {
  // An edited large-object column holds new bytes rather than an object reference, so it reads as
  // a plain value until posted.
  if (!FLargeObjects.Has(column) || (Editing() && FEdits.count(column)))
    return false;
  return !RowValue(FCurrent, column, false).Null;
}

// Returns the value's own bytes when it holds them. Otherwise it converts into converted, which
// the caller must keep alive while the view is used.
QByteArrayView TPgQuery::ValueBytes(const TPgValue& v, QByteArray& converted) const {
  const QByteArrayView raw = v.RawBytes();
  if (raw.data())
    return raw;
  converted = v.AsBytes(Session());
  return converted;
}

QByteArray TPgQuery::FieldRange(int column, qint64 offset, qint64 length) {
  // Example: offset 4 and length 10 on an 8-byte value give the 4 bytes from offset 4; offset 8 or
  // more gives an empty array. Large objects are read by range on the server instead.
  if (offset < 0 || length <= 0)
    return QByteArray();
  if (FieldIsLargeObject(column)) {
    const TPgValue v = RowValue(FCurrent, column, false);
    return FLargeObjects.Range(*FConnection, quint32(v.AsLargeInt(Session())), offset, length);
  }
  QByteArray converted;
  const QByteArrayView bytes = ValueBytes(FieldValue(column), converted);
  if (offset >= bytes.size())
    return QByteArray();
  return bytes.sliced(offset, qMin(length, bytes.size() - offset)).toByteArray();
}

void TPgQuery::CopyField(int column, QIODevice* stream) {
  // Large objects are streamed from the server without being loaded whole, and a null value writes
  // nothing.
  if (FieldIsLargeObject(column)) {
    const TPgValue v = RowValue(FCurrent, column, false);
    FLargeObjects.CopyTo(*FConnection, quint32(v.AsLargeInt(Session())), stream);
    return;
  }
  const TPgValue v = FieldValue(column);
  if (v.Null)
    return;
  QByteArray converted;
  const QByteArrayView bytes = ValueBytes(v, converted);
  WriteAllBytes(stream, bytes.data(), bytes.size());
}

QString TPgQuery::CellText(qint64 recNo, int column) {
  // Lazy columns show no text here; the grid reads their start through CellPreview.
  if (FColumns[column].Lazy)
    return QString();
  return RowValue(recNo - 1, column, false).AsString(Session());
}

bool TPgQuery::CellIsNull(qint64 recNo, int column) {
  return RowValue(recNo - 1, column, false).Null;
}

qint64 TPgQuery::CellSize(qint64 recNo, int column) {
  const TPgValue v = RowValue(recNo - 1, column, false);
  if (v.Null)
    return 0;
  // When a size is missing, the sizes for this row and the next SizeWindow rows are loaded in one
  // batch before the single lookup.
  if (FLargeObjects.Has(column)) {
    // The cells a grid shows next are asked for together.
    const qint64 id = FRowMap.IdAt(recNo - 1);
    if (!FLargeObjects.HasSize(id, column))
      LoadLargeObjectSizes(recNo - 1, recNo - 1 + SizeWindow);
    return FLargeObjects.Size(*FConnection, id, column, quint32(v.AsLargeInt(Session())));
  }
  // For lazy columns the stored light value carries the size as an integer.
  if (FColumns[column].Lazy)
    return v.AsLargeInt(Session());
  const QByteArrayView raw = v.RawBytes();
  return raw.data() ? raw.size() : v.Length;
}

void TPgQuery::LoadLargeObjectSizes(qint64 firstRow, qint64 endRow) {
  // The window is clamped to the shown rows. Cells whose size is already known, or whose reference
  // is null, are skipped, so repeated calls ask only for new cells.
  if (!Active() || !FConnection)
    return;
  std::vector<TPgLargeObjectCells::TCell> cells;
  endRow = qMin(endRow, ShownRows());
  for (qint64 position = qMax<qint64>(0, firstRow); position < endRow; ++position) {
    const qint64 id = FRowMap.IdAt(position);
    for (int column = 0; column < int(FColumns.size()); ++column) {
      if (!FLargeObjects.Has(column) || FLargeObjects.HasSize(id, column))
        continue;
      const TPgValue v = RowValue(position, column, false);
      if (!v.Null)
        cells.push_back({id, column, quint32(v.AsLargeInt(Session()))});
    }
  }
  FLargeObjects.LoadSizes(*FConnection, cells);
}

TPgValue TPgQuery::PreviewValue(qint64 position, int column) {
  // PreviewIndex names an extra source column that holds the start of a lazy value; a negative
  // index means there is none. Posted rows keep the preview at the same index, so the index may
  // lie past their end.
  const int at = FColumns[column].PreviewIndex;
  if (at < 0 || !Active() || position < 0 || position >= ShownRows())
    return TPgValue();
  const qint64 row = FRowMap.IdAt(position);
  auto posted = FPosted.find(row);
  if (posted != FPosted.end())
    return at < int(posted->second.size()) ? posted->second[at].View() : TPgValue();
  return !TPgRowMap::IsInserted(row) && FSource->Holds(row) ? FSource->Value(row, at) : TPgValue();
}

QString TPgQuery::CellPreview(qint64 recNo, int column) {
  const qint64 row = recNo - 1;
  const TPgColumn& c = FColumns[column];
  // Only text and string columns get a preview; all others return empty text.
  if (!IsTextLobFieldType(c.DataType) && !IsStringFieldType(c.DataType))
    return QString();
  TPgValue v = RowValue(row, column, false);
  if (v.Null)
    return QString();
  if (c.Lazy) {
    v = PreviewValue(row, column);
    return v.Null ? QString() : v.AsString(Session());
  }
  // A value held whole: only its first bytes are decoded.
  const QByteArrayView raw = v.RawBytes();
  // Decoding is bounded at four bytes per preview character plus four, so a long value is not
  // decoded whole.
  QString text =
      raw.data() ? Session().DecodeText(raw.data(),
                                        qMin<qint64>(raw.size(), 4 * TPgColumn::PreviewChars + 4))
                 : v.AsString(Session());
  // Counts characters rather than UTF-16 units, so a surrogate pair stays whole. With a limit of
  // 2, "a😀b" moves i to 1 and then to 3, keeping "a😀".
  int n = 0, i = 0;
  for (; i < text.size() && n < TPgColumn::PreviewChars; ++n)
    i += text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
  text.truncate(i);
  return text;
}

QByteArray TPgQuery::CellHead(qint64 recNo, int column) {
  const qint64 row = recNo - 1;
  TPgValue v = RowValue(row, column, false);
  if (v.Null)
    return QByteArray();
  // Large objects read only their first HeadBytes bytes from the server, and lazy values use their
  // preview column instead of a full read.
  if (FLargeObjects.Has(column))
    return FLargeObjects.Range(*FConnection, quint32(v.AsLargeInt(Session())), 0,
                               TPgColumn::HeadBytes);
  if (FColumns[column].Lazy)
    v = PreviewValue(row, column);
  const QByteArrayView raw = v.RawBytes();
  if (raw.data())
    return raw.first(qMin<qsizetype>(raw.size(), TPgColumn::HeadBytes)).toByteArray();
  return v.AsBytes(Session()).left(TPgColumn::HeadBytes);
}
