/*
 * Shows a field's value as an XML tree in a TDBXmlEdit placed in the TDBViewForm layout, and
 * routes the editor's File menu Open, Save As and Exit to this window's loading, saving and
 * closing. Attach binds the editor to a link's field and read-only state; Detach calls
 * UpdateRecord, then unbinds the editor.
 */
#include "UXmlDBViewForm.h"

#include <QVBoxLayout>

#include "UDBXmlEdit.h"
#include "UPgDataLink.h"
#include "UXmlForm.h"

TXmlDBViewForm::TXmlDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "XmlDBViewForm", QStringLiteral("Xml")) {
  FormCreate();
}

void TXmlDBViewForm::FormCreate() {
  FXmlEdit = new TDBXmlEdit(this);
  Layout()->addWidget(FXmlEdit);
  // The editor's File menu does what the window's commands do.
  TXmlForm* form = FXmlEdit->Form();
  form->OnOpen = [this] { LoadValueFromFile(); };
  form->OnSaveAs = [this] {
    FXmlEdit->WriteBack();
    SaveValueToFile();
  };
  form->OnExit = [this] { window()->close(); };
}

QString TXmlDBViewForm::GetFileFilter() const {
  return QStringLiteral("Xml file (*.xml)|*.xml");
}

void TXmlDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  // The source is unset first and set again last, so the new field and read-only state are in
  // place before the editor is bound to the new link's source.
  FXmlEdit->SetDataSource(nullptr);
  FXmlEdit->SetReadOnly(link->ReadOnly());
  FXmlEdit->SetDataField(link->FieldName());
  FXmlEdit->SetDataSource(link->DataSource());
}

void TXmlDBViewForm::Detach() {
  FXmlEdit->DataLink()->UpdateRecord();
  FXmlEdit->SetDataSource(nullptr);
}
