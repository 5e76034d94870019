#pragma once

#include "UFieldEditor.h"

// The field editor for fixed and variable byte columns.
class TBinaryEditor : public TFieldEditor {
public:
  explicit TBinaryEditor(QWidget* owner);

protected:
  void CreateForm() override;
  void CreateSelector() override;
};
