/*
 * A dialog that edits a column grid and an index grid, checks them, turns them into a TTableInfo
 * and hands that to the creator and the execute window, which build and run the DDL.
 * SetTableCreator must come before SetTableName, SetInitColumns or LoadTableInfo, since each of
 * these asks the creator for cleaned names, the default type or limits. Rows filled by code pass
 * through AddColumnRow, which keeps field names unique and records each found type in
 * FDetectedTypes so the type-mode box can bring it back. View-only mode hides the editing controls
 * and locks the rows, and OK then just closes. Filling runs under signal blockers, so the not-null
 * rule in grdColumnsAfterEdit reacts only to the user's clicks.
 */
#include "UCreateTableDlg.h"

#include <QHeaderView>
#include <QMenu>
#include <QRegularExpression>
#include <QTableWidget>

#include "UCaption.h"
#include "UComboDelegate.h"
#include "UDBDictionary.h"
#include "UMessageService.h"
#include "USqlEditor.h"
#include "UStringUtils.h"
#include "UTableCreateExecuteForm.h"
#include "UTableCreator.h"
#include "UTableInfo.h"
#include "ui_UCreateTableDlg.h"

namespace {

// Item 0 of the type-mode box; choosing it restores the found types.
const QString AutoDetect = QStringLiteral("Auto Detect");
// The two index kinds; SetIndexRow and FillTableInfo turn any other kind into one of these.
const QString Unique = QStringLiteral("UNIQUE");
const QString NonUnique = QStringLiteral("NON_UNIQUE");

// A tick-box cell without ItemIsEditable, so only its check state can change.
QTableWidgetItem* CheckItem(bool checked) {
  auto* item = new QTableWidgetItem();
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  return item;
}

// Messages count rows from 1, so grid row 0 is reported as "1".
QString RowText(int row) {
  return QString::number(row + 1);
}

} // namespace

TCreateTableDlg::TCreateTableDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TCreateTableDlg>()) {
  ui->setupUi(this);
  SetupSqlEditor(ui->synSql, true);
  pmChangeView = new QMenu(this);
  pmChangeView->setObjectName(QStringLiteral("pmChangeView"));
  pmChangeView->addAction(ui->pmiViewSQL);
  pmChangeView->addAction(ui->pmiViewForm);
  ui->btnChangeView->setMenu(pmChangeView);

  // The type column takes free input besides the creator's list; the index-type column offers only
  // its two kinds.
  FTypeDelegate = new TComboDelegate(true, this);
  ui->grdColumns->setItemDelegateForColumn(clmDataType, FTypeDelegate);
  FIndexTypeDelegate = new TComboDelegate(false, this);
  FIndexTypeDelegate->SetItems({Unique, NonUnique});
  ui->grdIndexes->setItemDelegateForColumn(clmIndexType, FIndexTypeDelegate);
  for (QTableWidget* grid : {ui->grdColumns, ui->grdIndexes})
    grid->horizontalHeader()->setStretchLastSection(true);
  ui->cbbFieldTypeMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ui->cbbFieldTypeMode->setToolTip(
      QStringLiteral("Auto Detect: every column keeps the type found for it.\n"
                     "A type chosen here is given to every column; Auto Detect brings "
                     "the found types back."));

  connect(ui->OKBtn, &QPushButton::clicked, this, &TCreateTableDlg::OKBtnClick);
  connect(ui->CancelBtn, &QPushButton::clicked, this, &TCreateTableDlg::CancelBtnClick);
  connect(ui->pmiViewSQL, &QAction::triggered, this, &TCreateTableDlg::pmiViewSQLClick);
  connect(ui->pmiViewForm, &QAction::triggered, this, &TCreateTableDlg::pmiViewFormClick);
  connect(ui->cbbFieldTypeMode, &QComboBox::activated, this,
          &TCreateTableDlg::cbbFieldTypeModeChange);
  // Both grids reach one handler, which ignores everything but the not-null column of the column
  // grid.
  connect(ui->grdColumns, &QTableWidget::itemChanged, this, &TCreateTableDlg::grdColumnsAfterEdit);
  connect(ui->grdIndexes, &QTableWidget::itemChanged, this, &TCreateTableDlg::grdColumnsAfterEdit);
  connect(ui->btnInsertColumn, &QToolButton::clicked, this, &TCreateTableDlg::btnInsertColumnClick);
  connect(ui->btnDeleteColumn, &QToolButton::clicked, this, &TCreateTableDlg::btnDeleteColumnClick);
  connect(ui->btnInsertIndex, &QToolButton::clicked, this, &TCreateTableDlg::btnInsertIndexClick);
  connect(ui->btnDeleteIndex, &QToolButton::clicked, this, &TCreateTableDlg::btnDeleteIndexClick);
  FormCreate();
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::FormCreate() {
  // The execute window is a child of this dialog and is reused for every OK.
  FExecuteForm = new TTableCreateExecuteForm(this);
  FExecuteForm->setObjectName(QStringLiteral("TableCreateExecuteForm"));
  // The indexes page is made current once, and the dialog then ends on the columns page.
  ui->pcTable->setCurrentWidget(ui->tsIndexes);
  ui->pcTable->setCurrentWidget(ui->tsColumns);
}

// Besides storing the creator, this shapes the dialog to it: the type list, the hidden columns,
// the index page and the type-mode choices.
void TCreateTableDlg::SetTableCreator(TTableCreator* creator) {
  FTableCreator = creator;
  FTypeDelegate->SetItems(creator->TypeList());
  ui->grdColumns->setColumnHidden(clmAutoInc, !creator->ShowAutoIncrement());
  ui->grdColumns->setColumnHidden(clmDefaultValue, !creator->ShowDefaultValue());
  ui->grdColumns->setColumnHidden(clmNotNull, !creator->ShowNotNull());
  ui->pcTable->setTabVisible(ui->pcTable->indexOf(ui->tsIndexes), creator->ShowIndexes());
  // Item 0 is always Auto Detect, which cbbFieldTypeModeChange relies on.
  ui->cbbFieldTypeMode->clear();
  ui->cbbFieldTypeMode->addItem(AutoDetect);
  ui->cbbFieldTypeMode->addItems(creator->TypeModeList());
  // The type column and its list are as wide as the longest type name.
  const QFontMetrics metrics = ui->grdColumns->fontMetrics();
  // The header text is measured too, so the column is never narrower than its title; 48 pixels are
  // added to the widest text.
  int widest = metrics.horizontalAdvance(ui->grdColumns->horizontalHeaderItem(clmDataType)->text());
  for (const QString& type : creator->TypeList())
    widest = qMax(widest, metrics.horizontalAdvance(type));
  FTypeDelegate->SetListWidth(widest + 48);
  ui->grdColumns->setColumnWidth(clmDataType, widest + 48);
  FExecuteForm->SetTableCreator(creator);
}

void TCreateTableDlg::LoadSchemas(TDBDictionary* dictionary) {
  // Schemas exist only for server databases; for others the label and box are hidden and left
  // unfilled.
  const bool server = dictionary->IsServerDatabase();
  ui->lblSchema->setVisible(server);
  ui->cbbSchema->setVisible(server);
  if (!server)
    return;
  ui->cbbSchema->clear();
  ui->cbbSchema->addItems(dictionary->GetSchemas());
  // The dictionary's stored current schema wins; when it is empty the database is asked. If
  // neither names a listed schema, findText gives -1 and the box shows no selection.
  QString current = dictionary->CurrentSchema();
  if (current.isEmpty())
    current = dictionary->GetCurrentSchema();
  ui->cbbSchema->setCurrentIndex(ui->cbbSchema->findText(current));
}

void TCreateTableDlg::SetTableName(const QString& name) {
  // The creator cleans the name first, so the box may show something other than what was passed.
  ui->edtTableName->setText(FTableCreator->CleanTableName(name));
}

QString TCreateTableDlg::GetTableName() const {
  return ui->edtTableName->text();
}

// Short names get "_001" appended; a name longer than limit-4 is cut to limit-4 characters before
// the counter. With limit 63, k is 59: "id" when taken gives "id_001". A taken 63-character name
// gives its first 59 characters plus "_001", and if that is taken too, its tail "_001" matches the
// pattern and the next try ends in "_002".
QString TCreateTableDlg::UniqueName(const QString& name, const QStringList& used, int limit) {
  static const QRegularExpression counted(QStringLiteral("^_(\\d+)$"));
  const int k = limit - 4;
  QString result = name;
  while (used.contains(result, Qt::CaseInsensitive)) {
    int counter = 1;
    if (result.size() > k) {
      const auto m = counted.match(result.mid(k));
      if (m.hasMatch())
        counter = m.captured(1).toInt() + 1;
    }
    result = result.left(k) + u'_' + QString::asprintf("%.3d", counter);
  }
  return result;
}

void TCreateTableDlg::ClearGrids() {
  ui->grdColumns->setRowCount(0);
  ui->grdIndexes->setRowCount(0);
  // The found types belong to the rows just removed, so they go too.
  FDetectedTypes.Clear();
}

void TCreateTableDlg::AddColumnRow(const QString& name, const QString& type,
                                   const QString& defaultValue, bool notNull, bool primaryKey,
                                   bool autoIncrement, QStringList& used) {
  // Every row added by code comes here; used carries the names already given in this fill, so
  // cleaned names that collide get numbered.
  QTableWidget* g = ui->grdColumns;
  const QString unique =
      UniqueName(FTableCreator->CleanFieldName(name), used, FTableCreator->MaxFieldNameLength());
  used << unique;
  const int row = g->rowCount();
  g->insertRow(row);
  g->setItem(row, clmFieldName, new QTableWidgetItem(unique));
  g->setItem(row, clmDataType, new QTableWidgetItem(type));
  g->setItem(row, clmDefaultValue, new QTableWidgetItem(defaultValue));
  g->setItem(row, clmNotNull, CheckItem(notNull));
  g->setItem(row, clmPK, CheckItem(primaryKey));
  g->setItem(row, clmAutoInc, CheckItem(autoIncrement));
  // Locks the new row only when the dialog is view-only.
  LockRow(g, row);
  // The found type is stored under the final unique name, the key cbbFieldTypeModeChange looks
  // rows up by.
  FDetectedTypes.SetValue(unique, type);
}

void TCreateTableDlg::SetInitColumns(const TStringList* columns) {
  FInitColumns = columns;
  // Blocks itemChanged of the column grid so filling does not run grdColumnsAfterEdit.
  const QSignalBlocker b(ui->grdColumns);
  ClearGrids();
  QStringList used;
  // A null list just leaves the grids empty.
  for (int i = 0; columns && i < columns->Count(); ++i) {
    QString type = columns->ValueFromIndex(i);
    // A column with nothing after "=" gets the creator's default type.
    if (type.isEmpty())
      type = FTableCreator->DefaultType();
    AddColumnRow(columns->Names(i), type, QString(), false, false, false, used);
  }
  // Back to Auto Detect, since the grid now shows the found types.
  ui->cbbFieldTypeMode->setCurrentIndex(0);
}

// Overwrites the cells of an existing row; callers insert the row first.
void TCreateTableDlg::SetIndexRow(int row, const QString& name, const QString& columns,
                                  const QString& kind) {
  QTableWidget* g = ui->grdIndexes;
  g->setItem(row, clmIndexName, new QTableWidgetItem(name));
  g->setItem(row, clmColumns, new QTableWidgetItem(columns));
  // Any kind other than NON_UNIQUE, empty included, becomes UNIQUE.
  g->setItem(row, clmIndexType, new QTableWidgetItem(kind == NonUnique ? NonUnique : Unique));
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo& info) {
  // The caption naming the table is set only in view-only mode, so SetViewOnly must run before
  // this, or its plain caption replaces this one. Schema "public" and table "t" give "Table
  // Structure - public.t".
  if (FViewOnly)
    SetCaption(this, QStringLiteral("Table Structure - ") +
                         (info.SchemaName.isEmpty() ? QString() : info.SchemaName + u'.') +
                         info.TableName);
  const QSignalBlocker b(ui->grdColumns);
  // An unknown schema leaves the box with no selection.
  ui->cbbSchema->setCurrentIndex(ui->cbbSchema->findText(info.SchemaName));
  SetTableName(info.TableName);
  ClearGrids();
  QStringList used;
  // Each flag is read by field name from the info's lists, TTableInfo::IsTrue deciding whether it
  // is set.
  for (const QString& name : info.FieldNames.Lines())
    AddColumnRow(name, info.FieldTypes.Value(name), info.DefaultValues.Value(name),
                 TTableInfo::IsTrue(info.NotNull, name), TTableInfo::IsTrue(info.PrimaryKey, name),
                 TTableInfo::IsTrue(info.AutoIncrement, name), used);
  ui->cbbFieldTypeMode->setCurrentIndex(0);
  for (int i = 0; i < info.IndexColumns.Count(); ++i) {
    const QString index = info.IndexColumns.Names(i);
    ui->grdIndexes->insertRow(i);
    // Index column lists go through the creator's case rule; the PostgreSQL creator lowercases
    // them.
    SetIndexRow(i, index, FTableCreator->NormalizeCase(info.IndexColumns.ValueFromIndex(i)),
                info.IndexKinds.Value(index));
    LockRow(ui->grdIndexes, i);
  }
}

void TCreateTableDlg::SetViewOnly(bool viewOnly) {
  // Set first because LockRow reads it.
  FViewOnly = viewOnly;
  // Showing a table is no designing of one: nothing can be changed, and the
  // one button closes.
  for (QWidget* w :
       {static_cast<QWidget*>(ui->btnInsertColumn), static_cast<QWidget*>(ui->btnDeleteColumn),
        static_cast<QWidget*>(ui->btnInsertIndex), static_cast<QWidget*>(ui->btnDeleteIndex),
        static_cast<QWidget*>(ui->lblFieldTypeMode), static_cast<QWidget*>(ui->cbbFieldTypeMode),
        static_cast<QWidget*>(ui->OKBtn)})
    w->setVisible(!viewOnly);
  ui->edtTableName->setReadOnly(viewOnly);
  ui->cbbSchema->setEnabled(!viewOnly);
  // In view-only mode no gesture opens an editor; otherwise a double click, the edit key or typing
  // does.
  const auto triggers = viewOnly
                            ? QAbstractItemView::NoEditTriggers
                            : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed;
  for (QTableWidget* grid : {ui->grdColumns, ui->grdIndexes}) {
    grid->setEditTriggers(triggers);
    // Rows added later by AddColumnRow or LoadTableInfo lock themselves; this covers the rows
    // already there.
    for (int row = 0; row < grid->rowCount(); ++row)
      LockRow(grid, row);
  }
  ui->CancelBtn->setText(viewOnly ? QStringLiteral("Close") : QStringLiteral("Cancel"));
  // Enter presses Close when viewing and OK when designing.
  ui->CancelBtn->setDefault(viewOnly);
  ui->OKBtn->setDefault(!viewOnly);
  SetCaption(this, viewOnly ? QStringLiteral("Table Structure") : QStringLiteral("Create Table"));
}

// Cells stay enabled and selectable; only editing and ticking are taken away.
void TCreateTableDlg::LockRow(QTableWidget* grid, int row) {
  if (!FViewOnly)
    return;
  for (int column = 0; column < grid->columnCount(); ++column)
    if (QTableWidgetItem* item = grid->item(row, column))
      item->setFlags(item->flags() & ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

QString TCreateTableDlg::CellText(const QTableWidget* grid, int row, int column) const {
  // A cell never set has no item and reads as empty text.
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

bool TCreateTableDlg::Checked(int row, int column) const {
  // Always reads the column grid; a missing item counts as unticked.
  const QTableWidgetItem* item = ui->grdColumns->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// Shows the failing cell on its page before the message, and returns false so Validate can return
// the call directly.
bool TCreateTableDlg::Refuse(const QString& message, QTableWidget* grid, int row, int column) {
  ui->pcTable->setCurrentWidget(grid == ui->grdColumns ? ui->tsColumns : ui->tsIndexes);
  grid->setCurrentCell(row, column);
  grid->setFocus();
  TMessageService::Information(message, this);
  return false;
}

// Stops at the first failure, in this order: table name, at least one column, then per column row
// its name, the creator's name rule, the type, a key on a type that may not be one, and
// duplicates; then per index row its name, the creator's rule, the columns and duplicates.
bool TCreateTableDlg::Validate() {
  const QString table = Trim(ui->edtTableName->text());
  QString message = table.isEmpty() ? QStringLiteral("Please input Table Name")
                                    : FTableCreator->CheckTableName(table);
  if (!message.isEmpty()) {
    ui->edtTableName->setFocus();
    TMessageService::Information(message, this);
    return false;
  }
  QTableWidget* c = ui->grdColumns;
  if (c->rowCount() == 0) {
    ui->pcTable->setCurrentWidget(ui->tsColumns);
    c->setFocus();
    TMessageService::Information(QStringLiteral("No Field, Please add"), this);
    return false;
  }
  QStringList names;
  for (int row = 0; row < c->rowCount(); ++row) {
    const QString name = Trim(CellText(c, row, clmFieldName));
    const QString type = Trim(CellText(c, row, clmDataType));
    if (name.isEmpty())
      return Refuse(QStringLiteral("Please input Field Name, Row: ") + RowText(row), c, row,
                    clmFieldName);
    message = FTableCreator->CheckFieldName(name);
    if (!message.isEmpty())
      return Refuse(message + QStringLiteral(" Row: ") + RowText(row), c, row, clmFieldName);
    if (type.isEmpty())
      return Refuse(QStringLiteral("Please select Data Type, Row: ") + RowText(row), c, row,
                    clmDataType);
    // The no-key list is matched against the whole type text with case ignored, so "TEXT" counts
    // but "text[]" does not.
    if (FTableCreator->NoKeyTypes().contains(type, Qt::CaseInsensitive) && Checked(row, clmPK))
      return Refuse(QStringLiteral("can not set primary key to data type ") + type, c, row, clmPK);
    // Duplicates are found case-sensitively on the trimmed name: rows "id", "name", "id" are
    // refused as rows 1 and 3, while "id" and "ID" pass here and are numbered in FillTableInfo.
    const int earlier = static_cast<int>(names.indexOf(name));
    if (earlier >= 0)
      return Refuse(QStringLiteral("Duplicate column name \"") + name +
                        QStringLiteral("\" at row ") + RowText(earlier) +
                        QStringLiteral(" and row ") + RowText(row),
                    c, row, clmFieldName);
    names << name;
  }
  QTableWidget* x = ui->grdIndexes;
  // The same list is reused for the index names.
  names.clear();
  for (int row = 0; row < x->rowCount(); ++row) {
    const QString name = Trim(CellText(x, row, clmIndexName));
    if (name.isEmpty())
      return Refuse(QStringLiteral("Please input Index Name, Row: ") + RowText(row), x, row,
                    clmIndexName);
    message = FTableCreator->CheckIndexName(name);
    if (!message.isEmpty())
      return Refuse(message + QStringLiteral(" Row: ") + RowText(row), x, row, clmIndexName);
    // Only that the column list is not blank is checked; its names are not matched against the
    // column grid.
    if (Trim(CellText(x, row, clmColumns)).isEmpty())
      return Refuse(QStringLiteral("Please input Columns, Row: ") + RowText(row), x, row,
                    clmColumns);
    const int earlier = static_cast<int>(names.indexOf(name));
    if (earlier >= 0)
      return Refuse(QStringLiteral("Duplicate index name \"") + name +
                        QStringLiteral("\" at row ") + RowText(earlier) +
                        QStringLiteral(" and row ") + RowText(row),
                    x, row, clmIndexName);
    names << name;
  }
  return true;
}

// Reads the grids as they stand; pmiViewSQLClick calls this without Validate, so empty names or
// types can arrive here.
void TCreateTableDlg::FillTableInfo(TTableInfo& info) const {
  info.SchemaName = ui->cbbSchema->currentText();
  info.TableName = Trim(ui->edtTableName->text());
  const QTableWidget* c = ui->grdColumns;
  QStringList used;
  for (int row = 0; row < c->rowCount(); ++row) {
    QString name = Trim(CellText(c, row, clmFieldName));
    // Names that differ only in case would share one entry of the
    // description's lists, so the later one is numbered as the generator
    // would number it anyway.
    if (used.contains(name, Qt::CaseInsensitive))
      name = TTableCreator::UniqueName(name, used, FTableCreator->MaxFieldNameLength());
    used << name;
    info.FieldNames.Add(name);
    // Every list is keyed by the possibly renumbered name, so all entries of one row share that
    // key.
    info.FieldTypes.SetValue(name, Trim(CellText(c, row, clmDataType)));
    info.NotNull.SetValue(name, BoolToStr(Checked(row, clmNotNull)));
    info.PrimaryKey.SetValue(name, BoolToStr(Checked(row, clmPK)));
    info.AutoIncrement.SetValue(name, BoolToStr(Checked(row, clmAutoInc)));
    info.DefaultValues.SetValue(name, Trim(CellText(c, row, clmDefaultValue)));
  }
  const QTableWidget* x = ui->grdIndexes;
  for (int row = 0; row < x->rowCount(); ++row) {
    const QString name = Trim(CellText(x, row, clmIndexName));
    info.IndexColumns.SetValue(name, Trim(CellText(x, row, clmColumns)));
    // Only the exact text "UNIQUE" gives a unique index; anything else is written as NON_UNIQUE.
    info.IndexKinds.SetValue(name, CellText(x, row, clmIndexType) == Unique ? Unique : NonUnique);
  }
}

void TCreateTableDlg::OKBtnClick() {
  if (FViewOnly) {
    accept();
    return;
  }
  // Created() is true only after a run started by this click succeeded.
  FCreated = false;
  if (!Validate())
    return;
  TTableInfo info;
  FillTableInfo(info);
  // The creator gets the description before the execute window builds the statements from it.
  FTableCreator->SetTableInfo(&info);
  const QString result = FExecuteForm->Run(&info);
  const QString table = Trim(ui->edtTableName->text());
  // Only "created" closes the dialog; "failed" is reported, and any other result, such as
  // "canceled", returns to the design silently.
  if (result == u"created") {
    TMessageService::Information(QStringLiteral("Table ") + table + QStringLiteral(" created."),
                                 this);
    FCreated = true;
    accept();
  } else if (result == u"failed") {
    TMessageService::Information(
        QStringLiteral("Table ") + table + QStringLiteral(" create failed."), this);
  }
}

void TCreateTableDlg::CancelBtnClick() {
  // Created() turns false whenever the dialog is cancelled.
  FCreated = false;
  reject();
}

// Builds the SQL straight from the grids, without Validate, and shows it in the read-only editor;
// nothing is run.
void TCreateTableDlg::pmiViewSQLClick() {
  ui->btnChangeView->setText(QStringLiteral("View SQL"));
  ui->pnlDesign->hide();
  ui->pnlSql->show();
  TTableInfo info;
  FillTableInfo(info);
  FTableCreator->SetTableInfo(&info);
  FTableCreator->BuildStatements(&info);
  ui->synSql->setText(FTableCreator->GetSqlText());
}

// Only swaps the panels back; the SQL text stays until the next SQL view.
void TCreateTableDlg::pmiViewFormClick() {
  ui->btnChangeView->setText(QStringLiteral("View Form"));
  ui->pnlDesign->show();
  ui->pnlSql->hide();
}

// Connected to activated, so it runs for a user's pick, even of the item already shown, but not
// for the setCurrentIndex calls of the fill methods.
void TCreateTableDlg::cbbFieldTypeModeChange() {
  const QSignalBlocker b(ui->grdColumns);
  const bool detect = ui->cbbFieldTypeMode->currentIndex() == 0;
  const QString mode = ui->cbbFieldTypeMode->currentText();
  QTableWidget* c = ui->grdColumns;
  for (int row = 0; row < c->rowCount(); ++row) {
    // Auto Detect looks each row up by the name now in its cell, so a row renamed or added by hand
    // since the fill may find no stored type.
    const QString type = detect ? FDetectedTypes.Value(CellText(c, row, clmFieldName)) : mode;
    // A row without a type item gets one.
    if (QTableWidgetItem* item = c->item(row, clmDataType))
      item->setText(type);
    else
      c->setItem(row, clmDataType, new QTableWidgetItem(type));
  }
}

void TCreateTableDlg::grdColumnsAfterEdit(QTableWidgetItem* item) {
  // Unticking not-null clears that row's key and auto-increment ticks; ticking it, or any other
  // change, does nothing.
  if (item->tableWidget() != ui->grdColumns || item->column() != clmNotNull ||
      item->checkState() == Qt::Checked)
    return;
  // A nullable column can be neither key nor counter.
  const QSignalBlocker b(ui->grdColumns);
  for (int column : {int(clmPK), int(clmAutoInc)})
    if (QTableWidgetItem* other = ui->grdColumns->item(item->row(), column))
      other->setCheckState(Qt::Unchecked);
}

void TCreateTableDlg::InsertRow(QTableWidget* grid) {
  // currentRow is -1 with no selection, so the row goes to the top; otherwise just below the
  // current row. With 3 rows and row 1 current, the new row becomes row 2.
  int row = grid->currentRow();
  if (row >= grid->rowCount())
    row = grid->rowCount() - 1;
  const int at = grid->rowCount() > 0 ? row + 1 : 0;
  // Blocked so the new items do not reach grdColumnsAfterEdit.
  const QSignalBlocker b(grid);
  grid->insertRow(at);
  // Column rows get empty text cells and unticked boxes; index rows get empty text and the UNIQUE
  // kind.
  if (grid == ui->grdColumns) {
    for (int column : {int(clmFieldName), int(clmDataType), int(clmDefaultValue)})
      grid->setItem(at, column, new QTableWidgetItem());
    for (int column : {int(clmNotNull), int(clmPK), int(clmAutoInc)})
      grid->setItem(at, column, CheckItem(false));
  } else {
    SetIndexRow(at, QString(), QString(), Unique);
  }
  grid->setCurrentCell(at, 0);
  grid->setFocus();
}

void TCreateTableDlg::DeleteRow(QTableWidget* grid, const QString& message) {
  // An empty grid is left alone without a message; with rows but none current, the message asks
  // for a selection.
  if (grid->rowCount() == 0)
    return;
  int row = grid->currentRow();
  if (row >= grid->rowCount())
    row = grid->rowCount() - 1;
  if (row < 0) {
    TMessageService::Information(message, this);
    return;
  }
  grid->removeRow(row);
}

void TCreateTableDlg::btnInsertColumnClick() {
  InsertRow(ui->grdColumns);
}

void TCreateTableDlg::btnDeleteColumnClick() {
  DeleteRow(ui->grdColumns, QStringLiteral("Please select the COLUMN you want to delete."));
}

void TCreateTableDlg::btnInsertIndexClick() {
  InsertRow(ui->grdIndexes);
}

void TCreateTableDlg::btnDeleteIndexClick() {
  DeleteRow(ui->grdIndexes, QStringLiteral("Please select the INDEX you want to delete."));
}
