/*
 * Builds name=type column entries from bare field names, all with the given default type, and
 * makes each name distinct among the entries built before it.
 */
#include "UTableCreateHelper.h"

TTableCreateHelper::TTableCreateHelper() : FFieldTypeMap(std::make_unique<TNativeFieldTypeMap>()) {}

TStringList TTableCreateHelper::ColumnsFromFieldNames(const QString& defaultType) const {
  TStringList columns;
  for (int i = 0; i < InitFieldNames.size(); ++i) {
    QString name = InitFieldNames[i];
    if (name.isEmpty())
      name = QStringLiteral("Field_") + QString::number(i);
    // Example: names id, empty, id, id give id, Field_1, id_2, id_3.
    if (columns.IndexOfName(name) >= 0) {
      int n = 2;
      while (columns.IndexOfName(name + u'_' + QString::number(n)) >= 0)
        ++n;
      name += u'_' + QString::number(n);
    }
    columns.Add(name + u'=' + defaultType);
  }
  return columns;
}
