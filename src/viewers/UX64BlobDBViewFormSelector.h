#pragma once

#include "UDBViewFormSelector.h"

class TPgField;

// The tabs for large-object columns, chosen by the column's kind and the
// start of the value.
class TX64BlobDBViewFormSelector : public TDBViewFormSelector {
public:
  // The Hex tab.
  int DefaultPageIndex() const override;
  void CreateViewers() override;
  void SelectViewer() override;
  void LeavePage(int index) override;
  // The tab the content rules choose for the current value.
  int ChoosePageIndex();
  // The tab of the value's type from its first bytes: PDF (bytes only),
  // XML, JSON or HTML; -1 for any other type or when the option is off.
  int ContentPageIndex(const TPgField* field, bool bytes) const;
};
