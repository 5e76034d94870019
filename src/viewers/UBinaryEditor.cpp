/*
 * Gives byte-column editing the common editor window and a selector holding the one Hex tab; Init
 * runs from the constructor.
 */
#include "UBinaryEditor.h"

#include "UBinaryDBViewFormSelector.h"
#include "UCommonFieldEditForm.h"

TBinaryEditor::TBinaryEditor(QWidget* owner) : TFieldEditor(owner) {
  Init();
}

void TBinaryEditor::CreateForm() {
  FForm = std::make_unique<TCommonFieldEditForm>(FOwner);
}

void TBinaryEditor::CreateSelector() {
  FSelector = std::make_unique<TBinaryDBViewFormSelector>();
}
