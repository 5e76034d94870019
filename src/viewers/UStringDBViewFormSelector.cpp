/*
 * Sets up the one Text tab for character columns and posts its edits when the user leaves that
 * tab.
 */
#include "UStringDBViewFormSelector.h"

#include "UMemoDBViewForm.h"

void TStringDBViewFormSelector::CreateViewers() {
  AddViewer<TMemoDBViewForm>(0);
  SetActivePage(0);
}

void TStringDBViewFormSelector::LeavePage(int index) {
  if (TDBViewForm* viewer = Viewer(index))
    viewer->PostEdits();
}
