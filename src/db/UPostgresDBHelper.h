#pragma once

#include "UDBHelper.h"

class TPostgresDBHelper : public TDBHelper {
public:
  // A name that is already a quoted identifier stays as it is.
  QString QuoteName(const QString& name) const override;
  // Updates the row with the key's value, inserting it only when none was
  // updated.
  QString BuildUpsertSql(const QString& schema, const QString& table, const QString& keyField,
                         const QStringList& fieldNames,
                         const QStringList& valueTexts) const override;
  bool NeedsStringToDateFunction() const override { return true; }
  QString GetStringToDateFunction() const override { return QStringLiteral("to_timestamp"); }
  QString GetCurrentTimeSql() const override { return QStringLiteral("select now()"); }
  QString AddRowLimit(const QString& sql, int count) const override;
  QString GetBlobTypeName() const override { return QStringLiteral("BYTEA"); }
  QString GetClobTypeName() const override { return QStringLiteral("TEXT"); }
};
