#pragma once

#include "UDBViewFormSelector.h"

// The tabs for byte columns: one Hex tab.
class TBinaryDBViewFormSelector : public TDBViewFormSelector {
public:
  int DefaultPageIndex() const override { return 0; }
  void CreateViewers() override;
  void SelectViewer() override {}
  void LeavePage(int index) override;
};
