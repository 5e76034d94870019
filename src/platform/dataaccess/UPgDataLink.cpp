/*
 * Binds a consumer to one named field of a data source's query. The link registers itself with the
 * source, receives its events through DataEvent and turns them into callbacks, firing
 * OnActiveChange and OnEditingChange only when those states flip. FModified marks an edit held by
 * the consumer, which UpdateRecord asks OnUpdateData to write.
 */
#include "UPgDataLink.h"

#include "UPgDataSource.h"

// Consumers may be half gone when their link goes: detach without events.
TPgDataLink::~TPgDataLink() {
  if (FDataSource)
    FDataSource->RemoveLink(this);
}

void TPgDataLink::DataSourceDestroyed() {
  FDataSource = nullptr;
}

void TPgDataLink::SetDataSource(TPgDataSource* source) {
  if (source == FDataSource)
    return;
  if (FDataSource)
    FDataSource->RemoveLink(this);
  FDataSource = source;
  if (FDataSource)
    FDataSource->AddLink(this);
  // Announced even when the new source is null, so the consumer's callbacks reflect the new state
  // at once.
  DataEvent(deDataSetChange, nullptr);
}

void TPgDataLink::SetFieldName(const QString& name) {
  FFieldName = name;
  FModified = false;
  if (OnDataChange)
    OnDataChange();
}

TPgQuery* TPgDataLink::DataSet() const {
  return FDataSource ? FDataSource->DataSet() : nullptr;
}

TPgField* TPgDataLink::Field() const {
  TPgQuery* q = DataSet();
  return q && q->Active() ? q->FindField(FFieldName) : nullptr;
}

bool TPgDataLink::Active() const {
  TPgQuery* q = DataSet();
  return q && q->Active();
}

void TPgDataLink::SetReadOnly(bool value) {
  FReadOnly = value;
  DataEvent(deUpdateState, nullptr);
}

bool TPgDataLink::Editing() const {
  return !FReadOnly && Active() && DataSet()->Editing();
}

bool TPgDataLink::CanModify() const {
  TPgField* f = Field();
  return !FReadOnly && f && !f->ReadOnly();
}

bool TPgDataLink::Edit() {
  if (!FReadOnly && Active())
    DataSet()->Edit();
  return Editing();
}

void TPgDataLink::UpdateRecord() {
  if (FModified && Field() && OnUpdateData)
    OnUpdateData();
  // The flag clears either way, so one edit is offered to OnUpdateData at most once.
  FModified = false;
}

void TPgDataLink::DataEvent(TDataEvent event, TPgField* field) {
  const bool active = Active();
  if (active != FWasActive) {
    FWasActive = active;
    if (OnActiveChange)
      OnActiveChange();
  }
  const bool editing = Editing();
  if (editing != FWasEditing) {
    FWasEditing = editing;
    if (OnEditingChange)
      OnEditingChange();
  }
  switch (event) {
  case deUpdateRecord:
    UpdateRecord();
    break;
  case deUpdateState:
    break;
  case deFieldChange:
    // A change to another field, compared without regard to case, is ignored; a null field means
    // the whole row changed and falls through.
    if (field && field->FieldName().compare(FFieldName, Qt::CaseInsensitive) != 0)
      break;
    [[fallthrough]];
  default:
    // A field change keeps the pending-edit flag; any other event, e.g. deDataSetChange, drops it.
    if (event != deFieldChange)
      FModified = false;
    if (OnDataChange)
      OnDataChange();
    break;
  }
}
