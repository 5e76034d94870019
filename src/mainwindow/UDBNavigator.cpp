/*
 * Builds a row of tool buttons and four key-bound actions that drive a TPgQuery through a private
 * TPgDataSource. Each click or action reaches a command method through a guarded connection. The
 * method checks that its button is enabled and hands a lambda to Run. Run skips a missing or
 * inactive dataset, calls BeforeAction, runs the lambda, reports failures and refreshes the
 * buttons. UpdateButtons derives every enabled state from the dataset's activity, emptiness,
 * position and editing state, and the source's change callbacks call it so the buttons follow the
 * dataset. Actions copy their buttons' enabled state, so a key acts only when its button could.
 */
#include "UDBNavigator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QToolButton>

#include "UException.h"
#include "UGuard.h"
#include "UImages.h"
#include "UMessageService.h"
#include "UPgDataSource.h"
#include "UPgQuery.h"

namespace {

// Adds the button to the parent's layout, so the parent must already have one; the constructor
// creates the QHBoxLayout before any button.
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setToolTip(hint);
  b->setIcon(icon);
  b->setAutoRaise(true);
  parent->layout()->addWidget(b);
  return b;
}

// The action is not added to any widget here, so its keys do nothing until some widget takes it
// on.
QAction* MakeAction(QWidget* parent, const char* name, const QString& hint,
                    const QList<QKeySequence>& keys) {
  auto* a = new QAction(hint, parent);
  a->setObjectName(QString::fromLatin1(name));
  a->setShortcuts(keys);
  // The keys belong to the grid the form gives them to.
  a->setShortcutContext(Qt::WidgetShortcut);
  return a;
}

} // namespace

TDBNavigator::TDBNavigator(QWidget* parent)
    : QWidget(parent), FSource(std::make_unique<TPgDataSource>()) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  nbFirst = MakeButton(this, "nbFirst", QStringLiteral("First record"),
                       ToolImage("go-first", QStyle::SP_MediaSkipBackward));
  nbPrior = MakeButton(this, "nbPrior", QStringLiteral("Prior record"),
                       ToolImage("go-previous", QStyle::SP_MediaSeekBackward));
  nbNext = MakeButton(this, "nbNext", QStringLiteral("Next record"),
                      ToolImage("go-next", QStyle::SP_MediaSeekForward));
  nbLast = MakeButton(this, "nbLast", QStringLiteral("Last record"),
                      ToolImage("go-last", QStyle::SP_MediaSkipForward));
  nbInsert = MakeButton(this, "nbInsert", QStringLiteral("Insert record"),
                        ToolImage("list-add", QStyle::SP_FileDialogNewFolder));
  nbDelete = MakeButton(this, "nbDelete", QStringLiteral("Delete record"),
                        ToolImage("list-remove", QStyle::SP_TrashIcon));
  nbEdit = MakeButton(this, "nbEdit", QStringLiteral("Edit record"),
                      ToolImage("document-edit", QStyle::SP_FileDialogContentsView));
  nbPost = MakeButton(this, "nbPost", QStringLiteral("Post edit"),
                      ToolImage("dialog-ok-apply", QStyle::SP_DialogApplyButton));
  nbCancel = MakeButton(this, "nbCancel", QStringLiteral("Cancel edit"),
                        ToolImage("dialog-cancel", QStyle::SP_DialogCancelButton));
  nbRefresh = MakeButton(this, "nbRefresh", QStringLiteral("Refresh data"),
                         ToolImage("view-refresh", QStyle::SP_BrowserReload));
  // The actions take their text from the buttons' tooltips so the two read alike.
  actInsert = MakeAction(this, "actInsertRecord", nbInsert->toolTip(), {Qt::Key_Insert});
  actDelete = MakeAction(this, "actDeleteRecord", nbDelete->toolTip(), {Qt::CTRL | Qt::Key_Delete});
  actPost = MakeAction(this, "actPostRecord", nbPost->toolTip(),
                       {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter});
  actCancel = MakeAction(this, "actCancelRecord", nbCancel->toolTip(), {Qt::Key_Escape});

  // step is a pointer to a no-argument TPgQuery member. Calling it through Run gives moves the
  // same active check, BeforeAction and error handling as the editing commands.
  const auto move = [this](QToolButton* b, void (TPgQuery::*step)()) {
    ConnectGuarded(b, &QToolButton::clicked, this,
                   [this, step] { Run([step](TPgQuery& q) { (q.*step)(); }); });
  };
  move(nbFirst, &TPgQuery::First);
  move(nbPrior, &TPgQuery::Prior);
  move(nbNext, &TPgQuery::Next);
  move(nbLast, &TPgQuery::Last);
  ConnectGuarded(nbInsert, &QToolButton::clicked, this, &TDBNavigator::InsertRecord);
  ConnectGuarded(nbDelete, &QToolButton::clicked, this, &TDBNavigator::DeleteRecord);
  ConnectGuarded(nbEdit, &QToolButton::clicked, this, &TDBNavigator::EditRecord);
  ConnectGuarded(nbPost, &QToolButton::clicked, this, &TDBNavigator::PostRecord);
  ConnectGuarded(nbCancel, &QToolButton::clicked, this, &TDBNavigator::CancelRecord);
  ConnectGuarded(nbRefresh, &QToolButton::clicked, this, &TDBNavigator::RefreshRecords);
  ConnectGuarded(actInsert, &QAction::triggered, this, &TDBNavigator::InsertRecord);
  ConnectGuarded(actDelete, &QAction::triggered, this, &TDBNavigator::DeleteRecord);
  ConnectGuarded(actPost, &QAction::triggered, this, &TDBNavigator::PostRecord);
  ConnectGuarded(actCancel, &QAction::triggered, this, &TDBNavigator::CancelRecord);
  // Both callbacks only recompute the buttons; the source and field arguments are ignored.
  FSource->OnDataChange = [this](TPgDataSource&, TPgField*) { UpdateButtons(); };
  FSource->OnStateChange = [this](TPgDataSource&) { UpdateButtons(); };
  UpdateButtons();
}

TDBNavigator::~TDBNavigator() {
  // FSource is destroyed after this body, so the callbacks capturing this are dropped first and
  // cannot reach a half-destroyed navigator.
  FSource->OnDataChange = nullptr;
  FSource->OnStateChange = nullptr;
}

void TDBNavigator::SetDataSet(TPgQuery* dataSet) {
  FSource->SetDataSet(dataSet);
  // Recomputed at once so the buttons match the new dataset, or a null one.
  UpdateButtons();
}

void TDBNavigator::Run(const std::function<void(TPgQuery&)>& command) {
  TPgQuery* q = FSource->DataSet();
  // A missing or closed dataset makes every command a no-op, and the buttons are not recomputed in
  // that case.
  if (!q || !q->Active())
    return;
  try {
    // BeforeAction is inside the try so a failure while storing the editor's value is reported the
    // same way as the command's own failure.
    if (BeforeAction)
      BeforeAction();
    command(*q);
  } catch (const EAbort&) {
    // Shown already; the row stays as it is.
  } catch (const Exception& e) {
    // With no OnError set the exception is rethrown, and UpdateButtons below is skipped.
    if (!OnError)
      throw;
    OnError(e.Message());
  }
  // Runs after success, after EAbort and after a reported error, since the dataset's state may
  // have changed partway through.
  UpdateButtons();
}

void TDBNavigator::InsertRecord() {
  // Public commands check their button first, so a direct call does nothing when the button would
  // be disabled.
  if (nbInsert->isEnabled())
    Run([](TPgQuery& q) { q.Insert(); });
}

void TDBNavigator::DeleteRecord() {
  if (!nbDelete->isEnabled())
    return;
  Run([this](TPgQuery& q) {
    // A new row not yet posted is only dropped: there is nothing to lose
    // on the server.
    if (q.State() != dsInsert) {
      // DefaultCancel makes No the default, so Enter does not delete. Returning from the lambda
      // leaves the row in place, and Run still updates the buttons.
      TMsgRequest ask;
      ask.Kind = TMsgKind::Confirmation;
      ask.Text = QStringLiteral("Delete record?");
      ask.Buttons = TMsgButtons::YesNo;
      ask.DefaultCancel = true;
      if (TMessageService::Handler()->Show(window(), ask) != TMsgResult::Yes)
        return;
    }
    q.Delete();
  });
}

void TDBNavigator::EditRecord() {
  if (nbEdit->isEnabled())
    Run([](TPgQuery& q) { q.Edit(); });
}

void TDBNavigator::PostRecord() {
  if (nbPost->isEnabled())
    Run([](TPgQuery& q) { q.Post(); });
}

// Cancel is called directly, not through Run: BeforeAction is not called, so the editor's value is
// not stored first, and an exception from Cancel is not caught here.
void TDBNavigator::CancelRecord() {
  // The cell editor's own value is dropped with the row's.
  if (nbCancel->isEnabled())
    if (TPgQuery* q = FSource->DataSet())
      q->Cancel();
  UpdateButtons();
}

void TDBNavigator::RefreshRecords() {
  if (nbRefresh->isEnabled())
    Run([](TPgQuery& q) { q.Refresh(); });
}

void TDBNavigator::UpdateButtons() {
  TPgQuery* q = FSource->DataSet();
  const bool active = q && q->Active();
  const bool rows = active && !q->IsEmpty();
  // Example: an active dataset on row 1 of 3, not editing, gives canBack false, so First and Prior
  // are disabled while Next and Last stay enabled.
  const bool canBack = rows && q->RecNo() > 1;
  const bool canForward = rows && !q->Eof();
  const bool editing = active && q->Editing();
  const bool canModify = active && q->CanModify();
  nbFirst->setEnabled(canBack);
  nbPrior->setEnabled(canBack);
  nbNext->setEnabled(canForward);
  nbLast->setEnabled(canForward);
  nbInsert->setEnabled(canModify);
  nbDelete->setEnabled(canModify && rows);
  // Edit is off while a row is being edited; Post and Cancel are on only then.
  nbEdit->setEnabled(canModify && rows && !editing);
  nbPost->setEnabled(canModify && editing);
  nbCancel->setEnabled(canModify && editing);
  nbRefresh->setEnabled(active && q->CanRefresh() && !editing);
  // Only the four keyed commands have actions, and each copies its button's state.
  for (auto [action, button] : {std::pair{actInsert, nbInsert}, std::pair{actDelete, nbDelete},
                                std::pair{actPost, nbPost}, std::pair{actCancel, nbCancel}})
    action->setEnabled(button->isEnabled());
}
