#pragma once

#include <QModelIndex>
#include <QWidget>
#include <memory>

#include "UGridFieldEditor.h"

namespace Ui {
class TSqlForm;
}

class QLabel;
class TDataGridDelegate;
class TGridEditing;
class TRowCountPanel;
class TDataSetGridModel;
class TPgConnection;
class TPgDataSource;
class TPgQuery;
class TPgScript;
class TSqlRunner;
struct TSqlRunOutcome;

// The query window: an SQL editor over a grid of the rows a select returns,
// or a message pane for what other statements did.
class TSqlForm : public QWidget {
  Q_OBJECT
public:
  explicit TSqlForm(TPgConnection* connection, QWidget* parent = nullptr);
  ~TSqlForm() override;

  // Puts the text into the editor as it is: square brackets are array
  // subscripts and literal text in PostgreSQL, so none is removed. The text
  // counts as unchanged from here on.
  void SetSql(const QString& text);
  QString Sql() const;
  // Opens a file's text; the window is named after the file from then on.
  void LoadFromFile(const QString& fileName);
  // The same with the text already read from the file.
  void SetFileText(const QString& fileName, const QString& text);
  // The editor's lines, each ended by CR LF; the window then belongs to the
  // file.
  void SaveToFile(const QString& fileName);
  // Saves to the window's file, or asks for one when it has none. False when
  // none was chosen.
  bool Save();
  // The file the text came from or went to last; empty for a new query.
  QString FileName() const { return FFileName; }
  // The text differs from what was opened, loaded or saved last.
  bool IsModified() const;
  // Before the window closes: Save, Discard or Cancel when the text changed.
  // False for Cancel, or for a save that did not happen.
  bool QuerySave();
  // A Cancel elsewhere kept the window open after all: a Discard given
  // before no longer holds.
  void KeepChanges() { FDiscarded = false; }
  // A file's text as it is (UTF-8 unless a byte-order mark says otherwise).
  static QString LoadSqlFile(const QString& fileName);
  // Shows the rows of a table or view (its quoted, qualified name), in
  // the order of its key when it has one, so rows keep their places when
  // read again after an edit.
  void OpenObjectData(const QString& qualifiedName);
  // Runs the selected text, or the whole text when nothing is selected.
  void actRunSqlExecute();
  void actClearExecute();
  void btnWrapClick();
  void tbLoadClick();
  void tbSaveClick();
  // A click on a large-object cell opens its editor.
  void grdDataCellClick(const QModelIndex& index);
  void OnTextClick(const QModelIndex& index);
  void OnBinaryClick(const QModelIndex& index);

  // A statement runs (off the window's thread).
  bool Running() const;
  // Before the window closes or the connection goes: a running statement
  // is asked about, then cancelled. False when the user lets it run.
  bool QueryStopRun();
  // The same in two steps, so a Cancel in another window can still keep
  // every statement running: the question, then the cancel.
  bool ConfirmStopRun();
  void StopRun();
  // Whether the grid or the message pane is showing.
  bool GridShown() const;
  QString MessageText() const;
  bool MessageIsError() const;

  std::unique_ptr<Ui::TSqlForm> ui;
  QLabel* SqlStatusPanel;
  std::unique_ptr<TPgQuery> DataSetSql;
  std::unique_ptr<TPgDataSource> dsQuery;
  std::unique_ptr<TPgScript> ScriptSql;
  TDataSetGridModel* GridModel;
  TDataGridDelegate* GridDelegate;
  TGridEditing* GridEditing;
  TRowCountPanel* RowCountPanel;
  std::unique_ptr<TGridFieldEditor> StringEditor;
  std::unique_ptr<TGridFieldEditor> BinaryEditor;
  std::unique_ptr<TGridFieldEditor> LobFieldEditor;
  std::unique_ptr<TSqlRunner> Runner;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  QString RunText() const;
  void ShowGrid(bool grid);
  void SetMessageColor(bool error);
  void AddMessage(const QString& line);
  void AddError(const QString& message);
  // A failed edit: red in the message pane, which shows below the grid.
  void AddEditError(const QString& message);
  void OpenQuery(const QString& text);
  void QueryOpened(const TSqlRunOutcome& outcome);
  void ExecuteScript(const QString& text);
  void ScriptDone(const TSqlRunOutcome& outcome);
  void ArrangeColumns();
  QStringList ColumnNames() const;
  // Keeps the widths the user gave the columns of the result shown.
  void KeepColumnWidths();
  // "Query - " (or the file's name and " - ") and the first line of the
  // statement that ran.
  void SetQueryCaption(const QString& ran);
  QString CaptionBase() const;
  void ShowReadOnlyReason();
  void OpenFieldEditor(TGridFieldEditor* editor, const QModelIndex& index);
  void EditAction(const char* method);
  void GridRowChanged(const QModelIndex& current);
  void FollowDataSet();

  bool FFollowing = false;
  QString FFileName;
  QString FSavedText;
  bool FDiscarded = false;
  bool FArranging = false;
  bool FColumnsResized = false;
};
