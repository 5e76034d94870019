#pragma once

#include "UFieldEditor.h"

// The field editor for large-object columns (binary and text).
class TDrumlett : public TFieldEditor {
public:
  explicit TDrumlett(QWidget* owner);

protected:
  void CreateForm() override;
  void CreateSelector() override;
};
