#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <memory>

#include "UFieldInfo.h"
#include "UObject.h"

class TDBHelper;
class TSqlExecutor;
class TTableInfo;

// Turns a table description into one CREATE TABLE statement and its CREATE
// INDEX statements, checks and cleans names, and runs the final text. A
// subclass per database kind supplies the dialect and must call Initialize
// from its constructor.
class TTableCreator : public TObject {
public:
  TTableCreator();
  ~TTableCreator() override;

  // The creator of the database type, found by its role name "TableCreator".
  static std::unique_ptr<TTableCreator> CreateFor(const QString& dbType);

  void SetTableInfo(TTableInfo* tableInfo) { FTableInfo = tableInfo; }
  // Marks key and single-column unique-index columns not-null (in the given
  // description), then builds the statements.
  void BuildStatements(TTableInfo* tableInfo);
  QString CreateText() const { return FCreateText; }
  QStringList IndexStatements() const { return FIndexStatements; }
  // Every statement ends with ";" so the script runner sees them apart.
  QString GetSqlText() const;
  // Runs the text as one transaction: a failing statement leaves nothing
  // behind, so the corrected text can simply be run again. The server's
  // message is kept in LastError.
  bool ExecuteDdl(const QString& sqlText);
  QString LastError() const { return FLastError; }

  // The name cut to the limit; when the used names hold it (letter case
  // ignored), cut further and numbered "_2", "_3", ... so it still fits.
  static QString UniqueName(const QString& name, const QStringList& used, int limit);

  QString CleanTableName(const QString& name) const;
  QString CleanFieldName(const QString& name) const;
  // Empty when the name is acceptable, else the reason.
  QString CheckTableName(const QString& name) const;
  QString CheckFieldName(const QString& name) const;
  QString CheckIndexName(const QString& name) const;

  const QStringList& TypeList() const { return FTypeList; }
  const QStringList& TypeModeList() const { return FTypeModeList; }
  const QStringList& NoKeyTypes() const { return FNoKeyTypes; }
  QString DefaultType() const { return FDefaultType; }
  TDBHelper* DialectHelper() const { return FDialect.get(); }
  // Index names that clash get a random suffix; tests fix the sequence.
  void SetRandomSeed(quint32 seed) { FRandom.seed(seed); }

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual std::unique_ptr<TDBHelper> CreateDialectHelper() const = 0;
  virtual QString QualifiedTableName() const;
  virtual QString ColumnTypeText(const QString& type) const { return type; }
  virtual QString DefaultClause(const TFieldInfo& field) const = 0;
  virtual QString AutoIncrementClause() const = 0;
  virtual QString TableSuffix() const { return QString(); }
  virtual bool KeepIndexNames() const { return true; }
  virtual void FillTypeList() = 0;
  virtual void FillNoKeyTypes() = 0;
  virtual void SetExecutor(TSqlExecutor* executor) { FExecutor = executor; }
  virtual int MaxTableNameLength() const { return 255; }
  // Also the limit of index and key constraint names.
  virtual int MaxFieldNameLength() const { return 255; }
  virtual QString NormalizeCase(const QString& name) const { return name; }
  virtual bool ShowAutoIncrement() const { return false; }
  virtual bool ShowDefaultValue() const { return true; }
  virtual bool ShowNotNull() const { return true; }
  virtual bool ShowIndexes() const { return true; }

  static const QStringList StripSet1;
  static const QStringList StripSet2;
  static const QStringList UnderscoreSet;
  static const QStringList WideBracketSet;

protected:
  void Initialize();
  QStringList FTypeList;
  QStringList FNoKeyTypes;
  QString FDefaultType;

private:
  void PrepareTableInfo();
  void BuildCreateText();
  void BuildIndexStatements();
  QString UniqueColumnName(const QString& name);
  QString Clean(const QString& name, int limit, bool stripQualifiers) const;
  static QString CheckName(const QString& name, int limit, const QString& what);

  QString FCreateText;
  QStringList FIndexStatements;
  TTableInfo* FTableInfo = nullptr;
  TFieldInfo FField;
  TSqlExecutor* FExecutor = nullptr;
  std::unique_ptr<TDBHelper> FDialect;
  QStringList FUsedNames;
  QStringList FTypeModeList;
  QRandomGenerator FRandom;
  QString FLastError;
};
