#pragma once

#include "UDBViewForm.h"

class TDBXmlEdit;

// The Xml tab: the value as an element tree, edited in place.
class TXmlDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TXmlDBViewForm(QWidget* parent = nullptr);

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;
  void Detach() override;

  TDBXmlEdit* XmlEdit() const { return FXmlEdit; }

private:
  void FormCreate();

  TDBXmlEdit* FXmlEdit = nullptr;
};
