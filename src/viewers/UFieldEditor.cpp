#include "UFieldEditor.h"

#include "UDBViewFormSelector.h"
#include "UFieldEditForm.h"

TFieldEditor::TFieldEditor(QWidget* owner) : FOwner(owner) {}

// The window and its viewers go first: their own links still point at the
// data source, which the editor's link may name.
TFieldEditor::~TFieldEditor() {
  FForm.reset();
  FSelector.reset();
}

void TFieldEditor::Init() {
  CreateSelector();
  FSelector->SetDataLink(&FDataLink);
  CreateForm();
  // The owner widget frees its children when it goes; then the editor
  // must not free the window again.
  QObject::connect(FForm.get(), &QObject::destroyed, [this] { (void)FForm.release(); });
  FForm->SetDataLink(&FDataLink);
  FForm->SetSelector(FSelector.get());
}

bool TFieldEditor::Execute() {
  return FForm && FForm->Execute();
}
