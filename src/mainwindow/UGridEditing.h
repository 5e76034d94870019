#pragma once

#include <QObject>
#include <functional>

class QAction;
class QTableView;
class TDBNavigator;
class TDataSetGridModel;

// Gives the query window's grid its editing commands: the navigator's keys
// (Insert, Ctrl+Delete, Ctrl+Enter, Esc), Ctrl+0 for NULL, and the same in
// its pop-up menu. A value still in a cell editor goes into the row before
// any command acts on the row.
class TGridEditing : public QObject {
  Q_OBJECT
public:
  TGridEditing(QTableView* grid, TDataSetGridModel* model, TDBNavigator* navigator,
               std::function<void(const QString&)> onError);

  // Hands the value of an open cell editor to the row and closes the editor.
  void CommitEditor();
  // The current cell becomes NULL.
  void SetNull();

  QAction* actSetNull;

private:
  QTableView* FGrid;
  TDataSetGridModel* FModel;
};
