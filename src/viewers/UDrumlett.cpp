/*
 * Plugs the common field edit form and the blob viewer-form selector into the generic field
 * editor.
 */
#include "UDrumlett.h"

#include "UCommonFieldEditForm.h"
#include "UX64BlobDBViewFormSelector.h"

TDrumlett::TDrumlett(QWidget* owner) : TFieldEditor(owner) {
  Init();
}

void TDrumlett::CreateForm() {
  FForm = std::make_unique<TCommonFieldEditForm>(FOwner);
}

void TDrumlett::CreateSelector() {
  FSelector = std::make_unique<TX64BlobDBViewFormSelector>();
}
