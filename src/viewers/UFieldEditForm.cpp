/*
 * A modal dialog that shows one field of the current row through tabbed viewers created by a
 * selector. Execute cancels any pending edit and attaches the selected viewer. It fills in caption
 * and navigation, runs the dialog, then posts the viewer's edits and settles a pending edit.
 * MoveTo does the same around a Prior or Next step. FShownPage names the tab whose viewer is
 * attached, so PageChanged can let the old viewer go and restore it when the new tab cannot take
 * the value.
 */
#include "UFieldEditForm.h"

#include <QAction>
#include <QLocale>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <utility>

#include "UCaption.h"
#include "UDBViewForm.h"
#include "UDBViewFormSelector.h"
#include "UException.h"
#include "UGuardedSlot.h"
#include "ULog.h"
#include "ULogger.h"
#include "UMessageService.h"
#include "UPgDataLink.h"
#include "UPgDataSource.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UValueReadProgress.h"

TFieldEditForm::TFieldEditForm(QWidget* owner) : QDialog(owner) {}

TFieldEditForm::~TFieldEditForm() = default;

void TFieldEditForm::SetDataLink(TPgDataLink* link) {
  FDataLink = link;
}

void TFieldEditForm::SetSelector(TDBViewFormSelector* selector) {
  // The page control must exist before this: the selector creates its tabs in it.
  FSelector = selector;
  FSelector->SetPageControl(FPageControl);
  FSelector->CreateViewers();
  FShownPage = FPageControl->currentIndex();
}

TDBViewForm* TFieldEditForm::CurrentViewer() const {
  return FSelector ? FSelector->CurrentViewer() : nullptr;
}

bool TFieldEditForm::Execute() {
  if (!FDataLink || !FDataLink->DataSource())
    return false;
  // A pending edit of the dataset is dropped, so the window starts from the stored value.
  if (TPgQuery* q = FDataLink->DataSet(); q && q->Active())
    q->Cancel();
  if (!AttachSelectedViewer())
    return false;
  UpdateCaption();
  UpdateLoadAction();
  UpdateNavigation();
  if (parentWidget()) {
    // Centred on the window that opened it.
    const QRect owner = parentWidget()->window()->frameGeometry();
    move(owner.center() - rect().center());
  }
  exec();
  // Whatever happens below, the viewer lets go of the record.
  struct TDetach {
    TFieldEditForm* Form;
    ~TDetach() {
      if (TDBViewForm* viewer = Form->CurrentViewer())
        viewer->Detach();
    }
  } detach{this};
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->PostEdits();
  // Posts without asking again when done recorded Save.
  AskSaveChanges();
  return true;
}

void TFieldEditForm::UpdateCaption() {
  QString caption = QStringLiteral("Column: ") + FDataLink->FieldName();
  if (FDataLink->ReadOnly())
    caption += QStringLiteral("  (ReadOnly)");
  // Which row, and what the value is, without reading it.
  TPgQuery* q = FDataLink->DataSet();
  if (q && q->Active()) {
    const QString key = q->RowKeyText();
    if (!key.isEmpty())
      caption += QStringLiteral("  [") + key + u']';
  }
  // For example a 1234-byte value in an English locale adds "  1,234 bytes", and a single byte "
  // 1 byte".
  if (const TPgField* field = FDataLink->Field())
    caption += field->IsNull() ? QStringLiteral("  NULL")
                               : QStringLiteral("  ") + QLocale().toString(field->DataSize()) +
                                     (field->DataSize() == 1 ? QStringLiteral(" byte")
                                                             : QStringLiteral(" bytes"));
  SetCaption(this, caption);
}

bool TFieldEditForm::ReadValue(TDBViewForm* viewer) {
  if (!FDataLink)
    return true;
  // Before exec the dialog is not visible, so progress shows over the window that opened it.
  QWidget* over = isVisible() ? this : parentWidget();
  return TValueReadProgress::Read(FDataLink->Field(), viewer && viewer->ReadsWholeValue(), over);
}

bool TFieldEditForm::AttachSelectedViewer() {
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->Detach();
  // Choosing the tab looks at the value: one the rows carry only the
  // length of is read first.
  if (!ReadValue(nullptr))
    return false;
  FSelector->SelectViewer();
  FShownPage = FPageControl->currentIndex();
  // Read again for the chosen viewer, which may need the whole large object; the first read, with
  // no viewer, never asks for it.
  if (!ReadValue(CurrentViewer()))
    return false;
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->Attach(FDataLink);
  RebindSearchActions();
  return true;
}

void TFieldEditForm::RebindSearchActions() {
  TDBViewForm* viewer = CurrentViewer();
  // Find, find next and replace of the current viewer; a null slot disables its item and button.
  QAction* offered[3] = {viewer ? viewer->FindAction() : nullptr,
                         viewer ? viewer->FindNextAction() : nullptr,
                         viewer ? viewer->ReplaceAction() : nullptr};
  for (int i = 0; i < 3; ++i) {
    FBound[i] = offered[i];
    if (FSearchItems[i])
      FSearchItems[i]->setEnabled(offered[i] != nullptr);
    if (FSearchButtons[i]) {
      FSearchButtons[i]->setEnabled(offered[i] != nullptr);
      if (offered[i])
        offered[i]->setIcon(FSearchButtons[i]->icon());
    }
  }
  // The items and buttons run whatever action they are bound to now.
  static const char* const bound = "svBoundIndex";
  for (int i = 0; i < 3; ++i) {
    for (QObject* o :
         {static_cast<QObject*>(FSearchItems[i]), static_cast<QObject*>(FSearchButtons[i])}) {
      if (!o || o->property(bound).isValid())
        continue;
      // Each item and button is connected once, marked by the property; later calls only change
      // FBound, which the handler reads when triggered.
      o->setProperty(bound, i);
      const auto run = [this, i] {
        if (FBound[i])
          FBound[i]->trigger();
      };
      if (auto* item = qobject_cast<QAction*>(o))
        ConnectGuarded(item, &QAction::triggered, this, run);
      else
        ConnectGuarded(static_cast<QToolButton*>(o), &QToolButton::clicked, this, run);
    }
  }
}

void TFieldEditForm::UpdateNavigation() {
  TPgQuery* q = FDataLink ? FDataLink->DataSet() : nullptr;
  const bool active = q && q->Active();
  // Prior is off on the first record as well as at Bof.
  if (FPriorAction)
    FPriorAction->setEnabled(active && !q->Bof() && q->RecNo() > 1);
  if (FNextAction)
    FNextAction->setEnabled(active && !q->Eof());
}

TMsgResult TFieldEditForm::SaveQuestion() {
  return TMessageService::AskSaveChanges(QStringLiteral("Save Changes?"), this,
                                         QStringLiteral("Save"));
}

bool TFieldEditForm::AskSaveChanges() {
  // Reads and clears the flag in one step, so a Save given at closing is used once.
  const bool answered = std::exchange(FSaveOnClose, false);
  if (!FDataLink || !FDataLink->Editing())
    return true;
  switch (answered ? TMsgResult::Save : SaveQuestion()) {
  case TMsgResult::Save:
    FDataLink->DataSet()->Post();
    return true;
  case TMsgResult::Discard:
    FDataLink->DataSet()->Cancel();
    return true;
  // Cancel, or any other answer, leaves the edit pending.
  default:
    return false;
  }
}

void TFieldEditForm::done(int result) {
  FSaveOnClose = false;
  if (FDataLink && FDataLink->DataSource()) {
    // The viewer's own edits reach the field first, so Editing reflects them.
    if (TDBViewForm* viewer = CurrentViewer())
      viewer->PostEdits();
    if (FDataLink->Editing()) {
      switch (SaveQuestion()) {
      case TMsgResult::Save:
        FSaveOnClose = true;
        break;
      case TMsgResult::Discard:
        FDataLink->DataSet()->Cancel();
        break;
      default:
        // Cancel: the dialog stays open.
        return;
      }
    }
  }
  QDialog::done(result);
}

void TFieldEditForm::MoveTo(void (*step)(TPgDataLink*)) {
  if (!AskSaveChanges())
    return;
  if (TDBViewForm* viewer = CurrentViewer())
    viewer->Detach();
  step(FDataLink);
  if (!AttachSelectedViewer()) {
    reject();
    return;
  }
  UpdateCaption();
  update();
  UpdateNavigation();
}

void TFieldEditForm::PriorExecute() {
  MoveTo([](TPgDataLink* link) { link->DataSet()->Prior(); });
}

void TFieldEditForm::NextExecute() {
  MoveTo([](TPgDataLink* link) { link->DataSet()->Next(); });
}

void TFieldEditForm::PageChanged(int index) {
  // The tab being left copies its edits into the field first.
  const int left = FShownPage;
  // Nothing is left when no tab was shown yet (-1) or the same tab is reported.
  if (left >= 0 && left != index)
    FSelector->LeavePage(left);
  FShownPage = index;
  // The tab that was shown comes back when the new one cannot show the
  // value.
  const auto back = [&] {
    if (TDBViewForm* viewer = CurrentViewer())
      viewer->Detach();
    if (left >= 0 && left != index) {
      // Blocked so switching back does not run PageChanged again.
      const QSignalBlocker quiet(FPageControl);
      FPageControl->setCurrentIndex(left);
      FShownPage = left;
      if (TDBViewForm* viewer = CurrentViewer())
        viewer->Attach(FDataLink);
    }
    RebindSearchActions();
  };
  try {
    if (TDBViewForm* viewer = CurrentViewer()) {
      if (!ReadValue(viewer)) {
        back();
        return;
      }
      viewer->Attach(FDataLink);
    }
  } catch (const std::exception& e) {
    // A viewer that cannot take the value (a large object too big to hold)
    // lets go of it. That is a limit of the tab, not a fault: a plain
    // message, no error report.
    back();
    const QString message = ExceptionMessage(e);
    TLog::GetGlobalLogger()->Error(message);
    TMessageService::Error(message, this);
    return;
  }
  RebindSearchActions();
}
