/*
 * Builds the single Hex tab for byte columns and posts its edits before the tab is left.
 */
#include "UBinaryDBViewFormSelector.h"

#include "UAlterBinaryHexDBViewForm.h"

void TBinaryDBViewFormSelector::CreateViewers() {
  AddViewer<TAlterBinaryHexDBViewForm>(5);
  SetActivePage(0);
}

void TBinaryDBViewFormSelector::LeavePage(int index) {
  if (TDBViewForm* viewer = Viewer(index))
    viewer->PostEdits();
}
