#pragma once

#include "UDBViewFormSelector.h"

// The tabs for character columns: one Text tab.
class TStringDBViewFormSelector : public TDBViewFormSelector {
public:
  int DefaultPageIndex() const override { return 0; }
  void CreateViewers() override;
  void SelectViewer() override {}
  void LeavePage(int index) override;
};
