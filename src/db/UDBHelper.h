#pragma once

#include <QString>
#include <QStringList>

#include "UObject.h"

// The pieces of SQL text that differ between database kinds. Stateless.
class TDBHelper : public TObject {
public:
  virtual QString QuoteName(const QString& name) const;
  // Doubles every single quote; adds no enclosing quotes.
  virtual QString QuoteString(const QString& text) const;
  virtual QString BuildUpsertSql(const QString& schema, const QString& table,
                                 const QString& keyField, const QStringList& fieldNames,
                                 const QStringList& valueTexts) const = 0;
  virtual QString GetParamMarker(const QString& fieldName,
                                 const QString& ignored = QString()) const;
  virtual bool NeedsStringToDateFunction() const = 0;
  virtual QString GetStringToDateFunction() const;
  virtual QString GetCurrentTimeSql() const;
  virtual QString AddRowLimit(const QString& sql, int count) const;
  virtual QString QuoteTableName(const QString& name, const QString& ignored = QString()) const;
  virtual QString QuoteFieldName(const QString& name, const QString& ignored = QString()) const;
  virtual QString GetBlobTypeName() const;
  virtual QString GetClobTypeName() const;
  virtual QString GetNClobTypeName() const;

  // Trimmed, quoted name, after the quoted schema and "." when there is one.
  QString QualifiedName(const QString& schema, const QString& name) const;
};
