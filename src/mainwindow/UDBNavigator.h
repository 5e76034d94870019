#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QToolButton;
class TPgDataSource;
class TPgQuery;

// The dataset's navigator: moves to the first, prior, next or last row,
// inserts, deletes, edits, posts, cancels and reads the rows again. A
// button that cannot act is disabled. Each command is also an action with
// the grid's key (Insert, Ctrl+Delete, Ctrl+Enter, Esc, F2 for Edit).
class TDBNavigator : public QWidget {
  Q_OBJECT
public:
  explicit TDBNavigator(QWidget* parent = nullptr);
  ~TDBNavigator() override;

  void SetDataSet(TPgQuery* dataSet);
  // Follows the dataset's position and state.
  void UpdateButtons();

  void InsertRecord();
  // Asks first; No is the default answer.
  void DeleteRecord();
  void EditRecord();
  void PostRecord();
  void CancelRecord();
  void RefreshRecords();

  QToolButton* nbFirst;
  QToolButton* nbPrior;
  QToolButton* nbNext;
  QToolButton* nbLast;
  QToolButton* nbInsert;
  QToolButton* nbDelete;
  QToolButton* nbEdit;
  QToolButton* nbPost;
  QToolButton* nbCancel;
  QToolButton* nbRefresh;
  // The commands with their keys, for the grid to take on.
  QAction* actInsert;
  QAction* actDelete;
  QAction* actPost;
  QAction* actCancel;

  // Before a command acts: a value still in a cell editor goes into the row.
  std::function<void()> BeforeAction;
  // Where a failed command says why (errors of posts and deletes are shown
  // by the dataset's update-error handler instead). Thrown on when unset.
  std::function<void(const QString&)> OnError;

private:
  void Run(const std::function<void(TPgQuery&)>& command);

  std::unique_ptr<TPgDataSource> FSource;
};
