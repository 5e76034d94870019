#pragma once

#include "UFieldEditor.h"

// The field editor for character columns.
class TStringEditor : public TFieldEditor {
public:
  explicit TStringEditor(QWidget* owner);

protected:
  void CreateForm() override;
  void CreateSelector() override;
};
