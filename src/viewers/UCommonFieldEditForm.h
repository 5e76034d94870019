#pragma once

#include <memory>

#include "UFieldEditForm.h"

namespace Ui {
class TCommonFieldEditForm;
}

// The field data editor window as every field editor shows it: menus, tool
// bar, the viewer tabs.
class TCommonFieldEditForm : public TFieldEditForm {
  Q_OBJECT
public:
  explicit TCommonFieldEditForm(QWidget* owner = nullptr);
  ~TCommonFieldEditForm() override;

  // Load is offered only while the link may write.
  void SetDataLink(TPgDataLink* link) override;

  void acLoadExecute();
  void acSaveExecute();
  void mniFontClick();

  std::unique_ptr<Ui::TCommonFieldEditForm> ui;

protected:
  void UpdateLoadAction() override;

private:
  void FormCreate();
  // Cut, copy, paste, select all and undo act on the focused control.
  void EditAction(const char* method);
};
