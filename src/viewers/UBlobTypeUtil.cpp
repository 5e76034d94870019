#include "UBlobTypeUtil.h"

#include "UPgField.h"
#include "URtfReader.h"

QString ValueHead(const TPgField* field, int chars) {
  if (!field || field->IsNull())
    return QString();
  // A UTF-8 character takes at most four bytes.
  const qsizetype bytes = qsizetype(chars) * 4;
  // A large object is read only as far as the head goes.
  if (field->IsLargeObject())
    return QString::fromUtf8(field->ReadRange(0, bytes)).left(chars);
  const QByteArrayView raw = field->RawData();
  if (raw.data())
    return QString::fromUtf8(raw.first(qMin(raw.size(), bytes))).left(chars);
  return field->AsString().left(chars);
}

bool IsRtfValue(const TPgField* field) {
  if (!field || field->IsNull())
    return false;
  // Text that merely mentions "rtf" near its start ("Heartfelt thanks")
  // would open on the Rich tab and be stored back as RTF.
  return TRtfReader::IsRtf(ValueHead(field, 256).toUtf8());
}

bool IsPdfValue(const TPgField* field) {
  if (!field || field->IsNull())
    return false;
  return ValueHead(field, 4) == QLatin1String("%PDF");
}

QByteArray ValueHeadBytes(const TPgField* field, int bytes) {
  if (!field || field->IsNull())
    return QByteArray();
  if (field->IsLargeObject())
    return field->ReadRange(0, bytes);
  const QByteArrayView raw = field->RawData();
  if (raw.data())
    return raw.first(qMin<qsizetype>(raw.size(), bytes)).toByteArray();
  return field->AsBytes().left(bytes);
}
