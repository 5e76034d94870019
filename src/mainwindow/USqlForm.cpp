/*
 * Runs a query window: an SQL editor above, a result grid or message pane below, and a status bar
 * holding the row count. A run takes the selected text or the whole text. Text starting with
 * "select" opens the paged dataset, and any other text runs as a script whose returned rows can
 * still fill the grid. TSqlRunner does the work off the window's thread and calls back QueryOpened
 * or ScriptDone. The grid's current row and the dataset's 1-based record number follow each other,
 * with FFollowing stopping the echo. FSavedText, FFileName and FDiscarded track what needs saving
 * before a close or a load.
 */
#include "USqlForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTimer>

#include "UCaption.h"
#include "UDataGridDelegate.h"
#include "UDataSetGridModel.h"
#include "UDialogFactory.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UGridEditing.h"
#include "UGuard.h"
#include "UImages.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgError.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgResultOrigin.h"
#include "UPgScript.h"
#include "UQsci.h"
#include "URowCountPanel.h"
#include "USqlRunner.h"
#include "UStringUtils.h"
#include "UWindowLayout.h"
#include "ui_USqlForm.h"

namespace {

const QString SqlFilter = QStringLiteral("Sql file (*.sql)");

QString CancelledText() {
  return QStringLiteral("Cancelled by the user.");
}
// Columns are sized to their contents up to this width.
constexpr int MaxColumnWidth = 320;

QFont EditorFont() {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  return f;
}

} // namespace

// The dataset, its data source and the script share one connection. The script is handed the
// dataset, so rows a script returns land in the grid's dataset.
TSqlForm::TSqlForm(TPgConnection* connection, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TSqlForm>()),
      DataSetSql(std::make_unique<TPgQuery>(connection)),
      dsQuery(std::make_unique<TPgDataSource>(DataSetSql.get())),
      ScriptSql(std::make_unique<TPgScript>(connection)) {
  ui->setupUi(this);
  setAttribute(Qt::WA_DeleteOnClose);

  // The dataset reads 15 rows at a time, as the grid scrolls.
  DataSetSql->SetFetchAll(false);
  DataSetSql->SetFetchRows(15);
  ScriptSql->SetDataSet(DataSetSql.get());
  // Any script error goes to the message pane and stops the rest of the script.
  ScriptSql->OnError = [this](TPgScript& script, const EPgError& e, const QString&,
                              TErrorAction& action) {
    AddError(e.Message());
    action = eaAbort;
  };
  DataSetSql->OnUpdateError = [this](TPgQuery&, const Exception& e, TUpdateAction& action) {
    AddEditError(e.Message());
    // The row stays in edit, so nothing typed is lost; the user corrects
    // it, refreshes or cancels.
    action = uaKeep;
  };
  // Statements that affect no rows add no line; 3 rows gives "3 Affected".
  DataSetSql->AfterExecute = [this](TPgQuery&, qint64 rows) {
    if (rows > 0)
      AddMessage(QString::number(rows) + QStringLiteral(" Affected"));
  };

  // The three editors live as long as the window; OnButtonClick picks one by the field's type.
  StringEditor = TDialogFactory::CreateFieldEditor(TGridFieldEditorKind::String, this);
  BinaryEditor = TDialogFactory::CreateFieldEditor(TGridFieldEditorKind::Binary, this);
  LobFieldEditor = TDialogFactory::CreateFieldEditor(TGridFieldEditorKind::Lob, this);

  // Editor: SQL highlighting in a fixed-pitch font.
  auto* lexer = new QsciLexerSQL(ui->edtSql);
  lexer->setDefaultFont(EditorFont());
  lexer->setFont(EditorFont());
  ui->edtSql->setLexer(lexer);
  ui->edtSql->setUtf8(true);
  // The margin is sized to the text "00000", so five-digit line numbers fit.
  ui->edtSql->setMarginWidth(0, QStringLiteral("00000"));
  ui->edtSql->setMarginLineNumbers(0, true);
  // The horizontal scroll bar only once a line is wider than the editor.
  ui->edtSql->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
  ui->edtSql->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
  ui->Splitter1->setSizes({150, 300});
  ui->Splitter1->setStretchFactor(1, 1);
  // The state is written under "QuerySplitter" when a window closes. When nothing has been stored
  // yet, the 150/300 split set above stays.
  const QByteArray splitter = TWindowLayout::Read(QStringLiteral("QuerySplitter"));
  if (!splitter.isEmpty())
    ui->Splitter1->restoreState(splitter);

  SqlStatusPanel = new QLabel(ui->SqlStatusBar);
  SqlStatusPanel->setObjectName(QStringLiteral("SqlStatusPanel"));
  SqlStatusPanel->setMinimumWidth(50);
  ui->SqlStatusBar->addWidget(SqlStatusPanel, 1);

  // Grid over the dataset.
  GridModel = new TDataSetGridModel(DataSetSql.get(), this);
  GridModel->OnError = [this](const QString& message) { AddError(message); };
  GridDelegate = new TDataGridDelegate(GridModel, this);
  // String fields open the string editor, LOB fields the LOB editor, and every other type the
  // binary editor. Errors go through GuardedCall rather than out of the delegate.
  GridDelegate->OnButtonClick = [this](const QModelIndex& index) {
    const TFieldType kind = DataSetSql->Fields(index.column())->DataType();
    GuardedCall([&] {
      if (IsStringFieldType(kind))
        OnTextClick(index);
      else if (IsLobFieldType(kind))
        OpenFieldEditor(LobFieldEditor.get(), index);
      else
        OnBinaryClick(index);
    });
  };
  ui->grdData->setModel(GridModel);
  ui->grdData->setItemDelegate(GridDelegate);
  // Rows get a fixed height, one text line plus 6 pixels, whatever their contents.
  ui->grdData->verticalHeader()->setDefaultSectionSize(ui->grdData->fontMetrics().height() + 6);
  ui->grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  ui->dbnvgr1->SetDataSet(DataSetSql.get());
  GridEditing = new TGridEditing(ui->grdData, GridModel, ui->dbnvgr1,
                                 [this](const QString& message) { AddEditError(message); });
  RowCountPanel = new TRowCountPanel(GridModel, ui->SqlStatusBar);
  RowCountPanel->OnError = [this](const QString& message) { AddEditError(message); };
  ui->SqlStatusBar->addPermanentWidget(RowCountPanel);
  ConnectGuarded(ui->grdData, &QAbstractItemView::clicked, this, &TSqlForm::grdDataCellClick);
  // This link moves the dataset when the grid's current cell changes; CurrentRowMoved below moves
  // the grid when the dataset moves.
  ConnectGuarded(ui->grdData->selectionModel(), &QItemSelectionModel::currentChanged, this,
                 [this](const QModelIndex& current) { GridRowChanged(current); });
  ConnectGuarded(GridModel, &TDataSetGridModel::CurrentRowMoved, this, &TSqlForm::FollowDataSet);
  // Widths the user gives the columns are kept for the next result with
  // the same columns, in this run and the next ones.
  connect(ui->grdData->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
    // Resizes made while a run arranges the columns come while FArranging is set and are ignored.
    // Only the user's own resizes mark the widths for KeepColumnWidths to store.
    if (!FArranging)
      FColumnsResized = true;
  });

  // Actions and tool buttons.
  ui->actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
  ui->actRunSql->setIcon(ToolImage("media-playback-start", QStyle::SP_MediaPlay));
  ui->actClear->setIcon(ToolImage("edit-clear", QStyle::SP_DialogResetButton));
  ui->tbRun->setDefaultAction(ui->actRunSql);
  ui->tbClear->setDefaultAction(ui->actClear);
  ui->tbLoad->setIcon(ToolImage("document-open", QStyle::SP_DialogOpenButton));
  ui->tbSave->setIcon(ToolImage("document-save", QStyle::SP_DialogSaveButton));
  ui->btnWrap->setIcon(
      ToolImage("format-justify-fill", QStyle::SP_ToolBarHorizontalExtensionButton));
  const QList<QAction*> editActions{ui->EditCut1,       ui->EditCopy1, ui->EditPaste1,
                                    ui->EditSelectAll1, ui->EditUndo1, ui->EditDelete1};
  // The widget-with-children context makes F8, F5 and the edit keys act only while focus is inside
  // this window, not in another child window.
  for (QAction* a : QList<QAction*>{ui->actRunSql, ui->actClear} + editActions) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  ui->edtSql->setContextMenuPolicy(Qt::ActionsContextMenu);
  ui->edtSql->addActions(editActions);
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  // The editor's context menu is built from these actions: the edit commands, a separator, Run and
  // Clear.
  ui->edtSql->addActions({separator, ui->actRunSql, ui->actClear});

  // Statements run off the window's thread; meanwhile the text and the
  // commands that would change it or run another statement wait.
  Runner = std::make_unique<TSqlRunner>(this, ui->edtSql, ui->tbRun, SqlStatusPanel,
                                        QList<QObject*>{ui->actRunSql, ui->actClear, ui->tbLoad});

  ConnectGuarded(ui->actRunSql, &QAction::triggered, this, &TSqlForm::actRunSqlExecute);
  ConnectGuarded(ui->actClear, &QAction::triggered, this, &TSqlForm::actClearExecute);
  ConnectGuarded(ui->btnWrap, &QToolButton::clicked, this, &TSqlForm::btnWrapClick);
  ConnectGuarded(ui->tbLoad, &QToolButton::clicked, this, &TSqlForm::tbLoadClick);
  ConnectGuarded(ui->tbSave, &QToolButton::clicked, this, &TSqlForm::tbSaveClick);
  const std::pair<QAction*, const char*> edits[] = {
      {ui->EditCut1, "cut"},     {ui->EditCopy1, "copy"},
      {ui->EditPaste1, "paste"}, {ui->EditSelectAll1, "selectAll"},
      {ui->EditUndo1, "undo"},   {ui->EditDelete1, "delete"}};
  // Each edit action passes a method name to EditAction, which applies it to whichever widget
  // inside the window has focus.
  for (const auto& [action, method] : edits)
    ConnectGuarded(action, &QAction::triggered, this, [this, m = method] { EditAction(m); });

  // A new window shows the message pane, with the grid hidden.
  ShowGrid(false);
}

TSqlForm::~TSqlForm() {
  // A statement still running ends first: it uses the window's connection.
  Runner.reset();
  // The editors and the grid must let go of the dataset before it goes.
  for (auto* editor : {StringEditor.get(), BinaryEditor.get(), LobFieldEditor.get()})
    editor->SetDataSource(nullptr);
  ui->grdData->setModel(nullptr);
  delete GridModel;
  // The dataset is closed last, once nothing above still refers to it.
  DataSetSql->Close();
}

void TSqlForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (ui->edtSql->isEnabled() && ui->edtSql->isVisible())
    ui->edtSql->setFocus();
}

// The save question comes first and the stop question second. A Cancel at either one keeps the
// window open. FDiscarded skips the save question when the text was already discarded.
void TSqlForm::closeEvent(QCloseEvent* event) {
  if (!FDiscarded && !QuerySave()) {
    event->ignore();
    return;
  }
  if (!QueryStopRun()) {
    // The window stays: a Discard given for its text no longer holds.
    KeepChanges();
    event->ignore();
    return;
  }
  // A failure while storing widths or the splitter does not stop the window from closing.
  GuardedCall([this] {
    KeepColumnWidths();
    TWindowLayout::Write(QStringLiteral("QuerySplitter"), ui->Splitter1->saveState());
  });
  DataSetSql->Close();
  QWidget::closeEvent(event);
}

// FSavedText is read back from the editor rather than taken from the argument, so IsModified
// compares against what the editor really holds.
void TSqlForm::SetSql(const QString& text) {
  ui->edtSql->setText(text);
  FSavedText = ui->edtSql->text();
}

bool TSqlForm::IsModified() const {
  return ui->edtSql->text() != FSavedText;
}

// Unchanged text returns true without asking. Save returns false when its file dialog is
// cancelled, so the caller does not go on. Discard sets FDiscarded, so a later closeEvent does not
// ask again.
bool TSqlForm::QuerySave() {
  if (!IsModified())
    return true;
  switch (TMessageService::AskSaveChanges(
      QStringLiteral("The SQL of \"%1\" has changed. Save it?").arg(Caption(this)), this)) {
  case TMsgResult::Save:
    return Save();
  case TMsgResult::Discard:
    FDiscarded = true;
    return true;
  default:
    return false;
  }
}

QString TSqlForm::Sql() const {
  return ui->edtSql->text();
}

QString TSqlForm::RunText() const {
  // The selection is asked of the editor itself: the widget's own "has a
  // selection" flag is not cleared when typing replaces the selected text,
  // and would then run an empty selection instead of the new statement.
  QsciScintilla* editor = ui->edtSql;
  // A selection from 10 to 25 runs only those characters. When start equals end there is no
  // selection, and the whole text runs.
  const auto start = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
  const auto end = int(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND));
  return start < end ? editor->text(start, end) : editor->text();
}

bool TSqlForm::GridShown() const {
  return !ui->pnlGrid->isHidden();
}

QString TSqlForm::MessageText() const {
  return ui->memInfo->toPlainText();
}

// The error state is read back from the pane's text colour, which only SetMessageColor sets.
bool TSqlForm::MessageIsError() const {
  return ui->memInfo->palette().color(QPalette::Text) == Qt::red;
}

void TSqlForm::ShowGrid(bool grid) {
  ui->pnlGrid->setVisible(grid);
  ui->pnlInfo->setVisible(!grid);
}

void TSqlForm::SetMessageColor(bool error) {
  QPalette p = ui->memInfo->palette();
  p.setColor(QPalette::Text, error ? Qt::red : Qt::black);
  ui->memInfo->setPalette(p);
}

void TSqlForm::AddMessage(const QString& line) {
  ui->memInfo->appendPlainText(line);
}

// A blank line after each error keeps consecutive messages apart.
void TSqlForm::AddError(const QString& message) {
  AddMessage(message);
  AddMessage(QString());
  SetMessageColor(true);
}

void TSqlForm::AddEditError(const QString& message) {
  AddError(message);
  // The message pane shows below the grid, which stays; the status bar
  // says it too.
  ui->pnlInfo->setVisible(true);
  SqlStatusPanel->setText(message);
}

bool TSqlForm::Running() const {
  return Runner->Running();
}

bool TSqlForm::QueryStopRun() {
  return Runner->QueryStop(Caption(this));
}

bool TSqlForm::ConfirmStopRun() {
  return Runner->ConfirmStop(Caption(this));
}

void TSqlForm::StopRun() {
  Runner->Stop();
}

// The header texts serve as the key under which column widths are stored and found again.
QStringList TSqlForm::ColumnNames() const {
  QStringList names;
  for (int c = 0; c < GridModel->columnCount(); ++c)
    names << GridModel->headerData(c, Qt::Horizontal).toString();
  return names;
}

// The flag is cleared before storing, so a second call with no new resize stores nothing.
void TSqlForm::KeepColumnWidths() {
  if (!FColumnsResized)
    return;
  FColumnsResized = false;
  QList<int> widths;
  for (int c = 0; c < GridModel->columnCount(); ++c)
    widths << ui->grdData->columnWidth(c);
  TWindowLayout::SetColumnWidths(ColumnNames(), widths);
}

// The plain select is shown at once. If a key order comes back, for example "id" for "public.t",
// it becomes "select * from public.t order by id" and then runs. An empty order runs the plain
// select. A Cancel or an error leaves the plain text in place without running it.
void TSqlForm::OpenObjectData(const QString& qualifiedName) {
  const QString select = QStringLiteral("select * from ") + qualifiedName;
  SetSql(select);
  // The key is looked up as a statement runs: after any other window's
  // statement on the shared connection, and Stop gives it up.
  TPgConnection* connection = DataSetSql->Connection();
  // The string is shared because the background work fills it and the callback reads it, both
  // after this method has returned.
  auto order = std::make_shared<QString>();
  Runner->Run(
      connection,
      [connection, qualifiedName, order] {
        *order = TPgResultOrigin::KeyOrder(*connection, qualifiedName);
      },
      [this, select, order](const TSqlRunOutcome& outcome) {
        if (outcome.Cancelled) {
          AddMessage(CancelledText());
          return;
        }
        if (!outcome.Error.isEmpty()) {
          AddError(outcome.Error);
          return;
        }
        SetSql(order->isEmpty() ? select : select + QStringLiteral(" order by ") + *order);
        actRunSqlExecute();
      });
}

void TSqlForm::actRunSqlExecute() {
  // Only one run at a time: a call while a run is going does nothing.
  if (Runner->Running())
    return;
  KeepColumnWidths();
  // Columns sized by the run itself, from here until its rows are
  // arranged, are not the user's widths.
  FArranging = true;
  // On every return, FArranging becomes whether a run is still going. Work handed to the runner
  // keeps it set until QueryOpened or ScriptDone clears it, and a run that never started clears it
  // at once.
  struct TStarted {
    TSqlForm* Form;
    ~TStarted() { Form->FArranging = Form->Running(); }
  } started{this};
  const QString text = RunText();
  SqlStatusPanel->clear();
  ui->memInfo->clear();
  SetMessageColor(false);
  SetQueryCaption(text);
  // The test looks only at the trimmed start of the text. A statement such as "with ... select"
  // goes through the script path, and its rows can still reach the grid in ScriptDone.
  if (Trim(text).startsWith(QLatin1String("select"), Qt::CaseInsensitive)) {
    ShowGrid(true);
    OpenQuery(text);
    return;
  }
  ExecuteScript(text);
}

// The dataset is closed and its SQL cleared before the new open. One trailing semicolon is
// dropped, so "select 1;" opens as "select 1".
void TSqlForm::OpenQuery(const QString& text) {
  QString sql = Trim(text);
  DataSetSql->Close();
  DataSetSql->SetSQL(QString());
  if (sql.endsWith(u';'))
    sql.chop(1);
  Runner->Open(DataSetSql.get(), sql, [this](const TSqlRunOutcome& o) { QueryOpened(o); });
}

// On a cancel or an error the grid is hidden, so the message pane with the reason shows. Columns
// are arranged only when the dataset actually opened.
void TSqlForm::QueryOpened(const TSqlRunOutcome& outcome) {
  if (outcome.Cancelled || !outcome.Error.isEmpty()) {
    ShowGrid(false);
    if (outcome.Cancelled)
      AddMessage(CancelledText());
    else
      AddError(outcome.Error);
  }
  ShowReadOnlyReason();
  if (DataSetSql->Active())
    ArrangeColumns();
  FArranging = false;
}

void TSqlForm::ShowReadOnlyReason() {
  // Rows the program cannot write back say why in the status bar.
  if (DataSetSql->Active() && !DataSetSql->CanModify())
    SqlStatusPanel->setText(DataSetSql->ReadOnlyReason());
}

void TSqlForm::ExecuteScript(const QString& text) {
  ShowGrid(false);
  DataSetSql->Close();
  DataSetSql->SetSQL(QString());
  ScriptSql->SetSQL(text);
  Runner->Execute(ScriptSql.get(), [this](const TSqlRunOutcome& o) { ScriptDone(o); });
}

// Both an error and a cancel can be reported for the same run. Otherwise the elapsed time is shown
// in the system locale: 1500 ms reads "1.5 seconds. ".
void TSqlForm::ScriptDone(const TSqlRunOutcome& outcome) {
  if (!outcome.Error.isEmpty())
    AddError(outcome.Error);
  if (outcome.Cancelled)
    AddMessage(CancelledText());
  else if (outcome.Rows && DataSetSql->Active()) {
    // The rows come from the one run: running the text again would repeat
    // what it changed (a "with ... delete ... returning" and the like).
    ShowGrid(true);
    ShowReadOnlyReason();
    ArrangeColumns();
    FArranging = false;
    return;
  }
  FArranging = false;
  ShowGrid(false);
  const double seconds = outcome.ElapsedMs / 1000.0;
  AddMessage(QLocale::system().toString(seconds, 'g', QLocale::FloatingPointShortest) +
             QStringLiteral(" seconds. "));
}

// The caption base is the file's name without its folder, or "Query" for a window with no file.
QString TSqlForm::CaptionBase() const {
  return FFileName.isEmpty() ? QStringLiteral("Query") : QFileInfo(FFileName).fileName();
}

// For "-- fetch rows", a blank line, then "select 1", the caption becomes "Query - select 1". Text
// made only of comments uses its first comment line.
void TSqlForm::SetQueryCaption(const QString& ran) {
  // The statement's first line, not a comment or blank line above it.
  const QStringList lines = ran.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  QString first;
  for (const QString& line : lines) {
    const QString text = Trim(line);
    if (text.isEmpty())
      continue;
    if (first.isEmpty())
      first = text;
    if (!text.startsWith(QLatin1String("--"))) {
      first = text;
      break;
    }
  }
  SetCaption(this, CaptionBase() + QStringLiteral(" - ") + first);
}

// Stored widths apply only when widths exist for exactly these column names. They are then set by
// position, and no column is sized to its contents.
void TSqlForm::ArrangeColumns() {
  QTableView* grid = ui->grdData;
  const QList<int> kept = TWindowLayout::ColumnWidths(ColumnNames());
  if (!kept.isEmpty()) {
    for (int c = 0; c < kept.size(); ++c)
      grid->setColumnWidth(c, kept[c]);
    return;
  }
  for (int c = 0; c < GridModel->columnCount(); ++c) {
    if (GridModel->ColumnKind(c) == TGridColumnKind::Image && !GridModel->ShowsLobText(c)) {
      // Room for the picture and, beside it, the NULL mark.
      const int nullMark = grid->fontMetrics().horizontalAdvance(QStringLiteral("NULL")) + 36;
      grid->setColumnWidth(c, qMax(nullMark, grid->horizontalHeader()->sectionSizeHint(c)));
      continue;
    }
    grid->resizeColumnToContents(c);
    int width = grid->columnWidth(c);
    const TFieldType kind = DataSetSql->Fields(c)->DataType();
    if (GridModel->ColumnKind(c) == TGridColumnKind::Button ||
        (IsTextLobFieldType(kind) && !DataSetSql->IsLargeObjectColumn(c)))
      width += TDataGridDelegate::ButtonRect(QRect(0, 0, 100, 20)).width();
    // Every column sized here is capped at MaxColumnWidth: content 400 wide ends at 320.
    grid->setColumnWidth(c, qMin(width, MaxColumnWidth));
  }
}

// Record numbers start at 1, so grid row 0 is record 1. Nothing happens while the grid is
// following the dataset, while rows are being moved, or when the dataset is already on that
// record.
void TSqlForm::GridRowChanged(const QModelIndex& current) {
  if (FFollowing || GridModel->RowsMoving() || !current.isValid() || !DataSetSql->Active())
    return;
  if (current.row() + 1 == DataSetSql->RecNo())
    return;
  FFollowing = true;
  GuardedCall([&] { DataSetSql->SetRecNo(current.row() + 1); });
  FFollowing = false;
  // A row that could not be posted keeps the grid on it.
  if (DataSetSql->Active() && DataSetSql->RecNo() != current.row() + 1)
    QTimer::singleShot(0, this, [this] { FollowDataSet(); });
}

void TSqlForm::FollowDataSet() {
  // The navigator or an editor moved the dataset: the grid follows.
  if (FFollowing || !DataSetSql->Active() || DataSetSql->IsEmpty())
    return;
  // A record number of 0 gives row -1, which is skipped, as is any row the model does not hold.
  const int row = DataSetSql->RecNo() - 1;
  const QModelIndex current = ui->grdData->currentIndex();
  if (current.isValid() && current.row() == row)
    return;
  if (row < 0 || row >= GridModel->rowCount())
    return;
  FFollowing = true;
  // The current column is kept; with no current cell the column is -1 and column 0 is used.
  ui->grdData->setCurrentIndex(GridModel->index(row, qMax(0, current.column())));
  FFollowing = false;
}

// Any edit typed in the grid is committed and posted before the editor binds to the field. The
// editor is read-only when the dataset cannot be modified.
void TSqlForm::OpenFieldEditor(TGridFieldEditor* editor, const QModelIndex& index) {
  if (!index.isValid() || !DataSetSql->Active())
    return;
  const int row = index.row();
  DataSetSql->SetRecNo(row + 1);
  // The editor starts from the stored row: what was typed into the row is
  // posted first (a new row is inserted), and stays typed when that fails.
  GridEditing->CommitEditor();
  if (DataSetSql->Editing())
    DataSetSql->Post();
  editor->SetDataField(DataSetSql->Fields(index.column())->FieldName());
  editor->SetDataSource(dsQuery.get());
  editor->SetReadOnly(!DataSetSql->CanModify());
  // The grid waits while the editor runs, and is itself again afterwards,
  // also when the editor failed.
  struct TRestore {
    TSqlForm* Form;
    TGridFieldEditor* Editor;
    int Row, Column;
    ~TRestore() {
      QTableView* grid = Form->ui->grdData;
      grid->setEnabled(true);
      grid->viewport()->update();
      Editor->SetDataSource(nullptr);
      Editor->SetDataField(QString());
      if (Row < Form->GridModel->rowCount())
        grid->setCurrentIndex(Form->GridModel->index(Row, Column));
    }
  } restore{this, editor, row, index.column()};
  ui->grdData->setEnabled(false);
  editor->Execute();
  // The editor may have moved the dataset, so the grid returns to its current record. If the
  // dataset closed meanwhile, the grid returns to the clicked row.
  restore.Row = DataSetSql->Active() ? DataSetSql->RecNo() - 1 : row;
}

// A plain click opens the LOB editor only for Image columns that are not edited in place.
void TSqlForm::grdDataCellClick(const QModelIndex& index) {
  // Short text is edited in place; its "..." button opens the editor.
  if (index.isValid() && GridModel->ColumnKind(index.column()) == TGridColumnKind::Image &&
      !GridModel->EditsInPlace(index.row(), index.column()))
    OpenFieldEditor(LobFieldEditor.get(), index);
}

void TSqlForm::OnTextClick(const QModelIndex& index) {
  OpenFieldEditor(StringEditor.get(), index);
}

void TSqlForm::OnBinaryClick(const QModelIndex& index) {
  OpenFieldEditor(BinaryEditor.get(), index);
}

void TSqlForm::actClearExecute() {
  ui->edtSql->clear();
}

void TSqlForm::btnWrapClick() {
  ui->edtSql->setWrapMode(ui->btnWrap->isChecked() ? QsciScintilla::WrapWord
                                                   : QsciScintilla::WrapNone);
}

// A Cancel in the save question or in the file dialog leaves the editor as it was.
void TSqlForm::tbLoadClick() {
  // What the editor holds now would be replaced.
  if (!QuerySave())
    return;
  const QString file =
      TMessageService::GetOpenFileName(QStringLiteral("Open Sql File"), QString(), SqlFilter, this);
  if (file.isEmpty())
    return;
  LoadFromFile(file);
}

void TSqlForm::LoadFromFile(const QString& fileName) {
  SetFileText(fileName, LoadSqlFile(fileName));
}

void TSqlForm::SetFileText(const QString& fileName, const QString& text) {
  SetSql(text);
  FFileName = fileName;
  FDiscarded = false;
  SetCaption(this, CaptionBase());
}

// A file that cannot be opened throws with its name and the reason. DecodeText turns the read
// bytes into text.
QString TSqlForm::LoadSqlFile(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Cannot open file \"%1\": %2").arg(fileName, f.errorString()));
  return DecodeText(f.readAll());
}

void TSqlForm::tbSaveClick() {
  Save();
}

// With no file name yet, the user is asked for one. Cancelling that returns false, so QuerySave
// reports the text as not saved.
bool TSqlForm::Save() {
  QString file = FFileName;
  if (file.isEmpty())
    file = TMessageService::GetSaveFileName(QStringLiteral("Save Sql"), QString(), SqlFilter,
                                            QStringLiteral("sql"), this);
  if (file.isEmpty())
    return false;
  SaveToFile(file);
  return true;
}

// Mixed line ends become LF first, one trailing LF is dropped, and every LF is then written as CR
// LF. For example, "a" CR LF "b" LF is written as "a" CR LF "b".
void TSqlForm::SaveToFile(const QString& fileName) {
  // One line per editor line, each ended by CR LF.
  const QString saved = ui->edtSql->text();
  QString text = saved;
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  if (text.endsWith(u'\n'))
    text.chop(1);
  WriteTextFile(fileName, text.replace(u'\n', QLatin1String("\r\n")));
  // FSavedText keeps the editor's own text rather than the converted one, so IsModified is false
  // right after a save.
  FSavedText = saved;
  FDiscarded = false;
  if (fileName != FFileName) {
    FFileName = fileName;
    SetCaption(this, CaptionBase());
  }
}

// Only a focused widget inside this window is acted on. "delete" is mapped by hand:
// removeSelectedText for the SQL editor and the message pane, and "del" for a line edit. Focus on
// any other kind of widget does nothing.
void TSqlForm::EditAction(const char* method) {
  QWidget* focus = QApplication::focusWidget();
  if (!focus || !isAncestorOf(focus))
    return;
  const QByteArray m(method);
  if (auto* editor = qobject_cast<QsciScintilla*>(focus)) {
    if (m == "delete")
      editor->removeSelectedText();
    else
      QMetaObject::invokeMethod(editor, method);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(focus)) {
    if (m == "delete")
      memo->textCursor().removeSelectedText();
    else
      QMetaObject::invokeMethod(memo, method);
  } else if (auto* line = qobject_cast<QLineEdit*>(focus)) {
    QMetaObject::invokeMethod(line, m == "delete" ? "del" : method);
  }
}
