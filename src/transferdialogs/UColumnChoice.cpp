#include "UColumnChoice.h"

#include "UFieldTypesInfo.h"
#include "UPgTypeMap.h"

namespace {

bool IsText(const TFieldTypesInfo::TColumn& c) {
  // Text large objects of other types (json, xml) keep a structure a file
  // name would break.
  return IsStringFieldType(c.Kind) || c.TypeOid == PgOid::Text;
}

bool CanHoldName(const TFieldTypesInfo::TColumn& c) {
  switch (c.Kind) {
  case ftSmallint:
  case ftInteger:
  case ftLargeint:
  case ftFloat:
  case ftCurrency:
  case ftFMTBcd:
  case ftDate:
  case ftTime:
  case ftDateTime:
    return c.TypeOid != PgOid::Oid; // an oid names a large object, not a file
  default:
    return IsText(c);
  }
}

} // namespace

QStringList TColumnChoice::NameFields(const TFieldTypesInfo& info) {
  // A text column counts among the large-object ones, and can hold a name
  // all the same.
  QStringList names;
  for (qsizetype i = 0; i < info.AllFields.size() && i < info.Columns.size(); ++i) {
    const auto& c = info.Columns[i];
    if (CanHoldName(c) && (!info.LobFields.contains(info.AllFields[i]) || IsText(c)))
      names << info.AllFields[i];
  }
  return names;
}

QStringList TColumnChoice::TextFields(const TFieldTypesInfo& info) {
  QStringList names;
  for (qsizetype i = 0; i < info.AllFields.size() && i < info.Columns.size(); ++i)
    if (IsText(info.Columns[i]))
      names << info.AllFields[i];
  return names;
}

QString TColumnChoice::DefaultLobField(const TFieldTypesInfo& info) {
  for (qsizetype i = 0; i < info.AllFields.size() && i < info.Columns.size(); ++i)
    if (info.LobFields.contains(info.AllFields[i]) && !IsTextLobFieldType(info.Columns[i].Kind))
      return info.AllFields[i];
  return info.LobFields.value(0);
}

QString TColumnChoice::DefaultNameField(const TFieldTypesInfo& info, const QString& lobField) {
  const QStringList names = NameFields(info);
  for (qsizetype i = 0; i < info.AllFields.size() && i < info.Columns.size(); ++i)
    if (IsText(info.Columns[i]) && info.AllFields[i] != lobField &&
        names.contains(info.AllFields[i]))
      return info.AllFields[i];
  return names.value(0);
}
