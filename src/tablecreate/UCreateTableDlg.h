#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

#include "UStringList.h"

class QMenu;
class QTableWidget;
class QTableWidgetItem;
class TComboDelegate;
class TDBDictionary;
class TTableCreateExecuteForm;
class TTableCreator;
class TTableInfo;
namespace Ui {
class TCreateTableDlg;
}

// Designs a new table (or, in view-only mode, shows an existing one) and
// has its DDL run through the execute window. It never builds SQL itself.
class TCreateTableDlg : public QDialog {
public:
  // Columns of the two grids.
  enum { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc };
  enum { clmIndexName, clmColumns, clmIndexType };

  explicit TCreateTableDlg(QWidget* parent = nullptr);
  ~TCreateTableDlg() override;

  void SetTableCreator(TTableCreator* creator);
  void LoadSchemas(TDBDictionary* dictionary);
  void SetTableName(const QString& name);
  QString GetTableName() const;
  // name=type entries; fills the grids from them at once.
  void SetInitColumns(const TStringList* columns);
  void LoadTableInfo(const TTableInfo& info);
  void SetViewOnly(bool viewOnly);
  bool ViewOnly() const { return FViewOnly; }
  bool Created() const { return FCreated; }
  TTableCreateExecuteForm* ExecuteForm() const { return FExecuteForm; }

  // A name made unique among the used ones (letter case ignored) by a
  // three-digit counter, within the limit.
  static QString UniqueName(const QString& name, const QStringList& used, int limit);

  void FormCreate();
  void OKBtnClick();
  void CancelBtnClick();
  void pmiViewSQLClick();
  void pmiViewFormClick();
  void cbbFieldTypeModeChange();
  void grdColumnsAfterEdit(QTableWidgetItem* item);
  void btnInsertColumnClick();
  void btnDeleteColumnClick();
  void btnInsertIndexClick();
  void btnDeleteIndexClick();

private:
  bool Validate();
  bool Refuse(const QString& message, QTableWidget* grid, int row, int column);
  void FillTableInfo(TTableInfo& info) const;
  void ClearGrids();
  void AddColumnRow(const QString& name, const QString& type, const QString& defaultValue,
                    bool notNull, bool primaryKey, bool autoIncrement, QStringList& used);
  void InsertRow(QTableWidget* grid);
  void DeleteRow(QTableWidget* grid, const QString& message);
  void SetIndexRow(int row, const QString& name, const QString& columns, const QString& kind);
  QString CellText(const QTableWidget* grid, int row, int column) const;
  // In view-only mode a row's cells can be neither edited nor ticked.
  void LockRow(QTableWidget* grid, int row);
  bool Checked(int row, int column) const;

  std::unique_ptr<Ui::TCreateTableDlg> ui;
  QMenu* pmChangeView = nullptr;
  TComboDelegate* FTypeDelegate = nullptr;
  TComboDelegate* FIndexTypeDelegate = nullptr;
  TTableCreateExecuteForm* FExecuteForm = nullptr;
  TTableCreator* FTableCreator = nullptr;
  const TStringList* FInitColumns = nullptr;
  TStringList FDetectedTypes;
  bool FViewOnly = false;
  bool FCreated = false;
};
