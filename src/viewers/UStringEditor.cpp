/*
 * Supplies the common edit form, parented to the owner widget, and the character-column tab
 * selector through the field editor's two creation hooks.
 */
#include "UStringEditor.h"

#include "UCommonFieldEditForm.h"
#include "UStringDBViewFormSelector.h"

TStringEditor::TStringEditor(QWidget* owner) : TFieldEditor(owner) {
  Init();
}

void TStringEditor::CreateForm() {
  FForm = std::make_unique<TCommonFieldEditForm>(FOwner);
}

void TStringEditor::CreateSelector() {
  FSelector = std::make_unique<TStringDBViewFormSelector>();
}
