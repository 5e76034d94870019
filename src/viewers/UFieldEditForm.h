#pragma once

#include <QDialog>

#include "UMessageService.h"

class QAction;
class QTabWidget;
class QToolButton;
class TDBViewForm;
class TDBViewFormSelector;
class TPgDataLink;

// The field data editor window: one value of the current row, one tab per
// viewer, prior and next record, and the question "Save Changes?" before a
// pending edit is left behind.
class TFieldEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TFieldEditForm(QWidget* owner = nullptr);
  ~TFieldEditForm() override;

  virtual void SetDataLink(TPgDataLink* link);
  TPgDataLink* DataLink() const { return FDataLink; }
  // Gives the selector the page control and lets it create the tabs.
  void SetSelector(TDBViewFormSelector* selector);
  TDBViewFormSelector* Selector() const { return FSelector; }
  TDBViewForm* CurrentViewer() const;

  // Shows the window modally over the current record; false, showing
  // nothing, without a data source.
  bool Execute();
  // False when the user cancelled reading the record's large value: no
  // viewer shows it then.
  bool AttachSelectedViewer();
  // "Column: " and the field's name, "  (ReadOnly)" when it is, then the
  // row's key and the value's size or NULL.
  void UpdateCaption();
  void RebindSearchActions();
  void UpdateNavigation();
  // Posts or cancels a pending edit as the user answers; false, leaving
  // the edit as it is, when the answer is Cancel.
  bool AskSaveChanges();
  void PriorExecute();
  void NextExecute();
  // The page control's change handler; the tab being left is done with
  // first.
  void PageChanged(int index);

protected:
  // The caller sets the link's read-only flag after handing the link over,
  // so what depends on it is set again each time the window is shown.
  virtual void UpdateLoadAction() {}
  // Moves to another record: step is the dataset's Prior or Next. A
  // cancelled reading of the new record's value closes the window.
  void MoveTo(void (*step)(TPgDataLink*));
  // Reads the record's value before a viewer takes it when it is large and
  // not in memory, with progress and Cancel; the object of a large-object
  // cell only for a viewer that takes it whole. False when cancelled.
  bool ReadValue(TDBViewForm* viewer);
  // Close, Esc and the window's own close all end here: a pending edit is
  // asked about while the window is still open, so Cancel can keep it open.
  void done(int result) override;

  TPgDataLink* FDataLink = nullptr;
  QAction* FPriorAction = nullptr;
  QAction* FNextAction = nullptr;
  QTabWidget* FPageControl = nullptr;
  TDBViewFormSelector* FSelector = nullptr;
  // The Search menu's items and the tool bar's search buttons: find, find
  // next, replace.
  QAction* FSearchItems[3] = {};
  QToolButton* FSearchButtons[3] = {};

private:
  // The tab whose viewer is attached; the page control has already moved
  // on when it reports a change.
  int FShownPage = -1;
  QAction* FBound[3] = {};
  // Save was answered at closing; the edit is posted once the window is
  // gone, where a failure reaches the caller.
  bool FSaveOnClose = false;
  TMsgResult SaveQuestion();
};
