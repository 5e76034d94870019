#pragma once

#include "UDBViewForm.h"

class QsciScintilla;

// The JSON tab: the value's text, highlighted, read-only.
class TJsonDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TJsonDBViewForm(QWidget* parent = nullptr);

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;

  QsciScintilla* edtFileContent;
};
