#include "UDBXmlEdit.h"

#include <QVBoxLayout>

#include "UPgField.h"
#include "UXmlForm.h"

TDBXmlEdit::TDBXmlEdit(QWidget* parent) : QWidget(parent), FForm(new TXmlForm(this)) {
  setObjectName(QStringLiteral("DBXmlEdit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FForm);
  FForm->OnChange = [this] { WriteBack(); };
  FDataLink.OnDataChange = [this] {
    if (!FWriting) {
      FLoaded = false;
      LoadValue();
    }
  };
  FDataLink.OnUpdateData = [this] {
    if (FLoaded)
      if (TPgField* field = FDataLink.Field())
        field->SetAsString(DocumentText());
  };
}

TDBXmlEdit::~TDBXmlEdit() {
  FDataLink.OnDataChange = nullptr;
  FDataLink.SetDataSource(nullptr);
}

void TDBXmlEdit::SetDataSource(TPgDataSource* source) {
  FDataLink.SetDataSource(source);
}

void TDBXmlEdit::SetDataField(const QString& name) {
  FDataLink.SetFieldName(name);
}

QString TDBXmlEdit::DocumentText() const {
  return QString::fromUtf8(FForm->Document().Save());
}

void TDBXmlEdit::LoadValue() {
  TPgField* field = FDataLink.Field();
  FForm->Document().Clear();
  if (!field || !field->IsBlob() || field->IsNull() || field->DataSize() == 0) {
    // Nothing to edit: an empty value is never written over.
    FForm->RebuildTree();
    return;
  }
  const QByteArrayView raw = field->RawData();
  const QByteArray bytes = raw.data() ? QByteArray(raw.data(), raw.size()) : field->AsBytes();
  if (FForm->Document().Load(bytes)) {
    FLoaded = true;
    FShownText = DocumentText();
    FForm->RebuildTree();
  } else {
    FForm->RebuildTree();
    FForm->ShowError(FForm->Document().Error());
  }
}

void TDBXmlEdit::WriteBack() {
  FWriting = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FWriting};
  TPgField* field = FDataLink.Field();
  if (!FLoaded || !field || !FDataLink.CanModify())
    return;
  // Only a changed document makes an edit, so browsing the tree never
  // leaves a row to be saved.
  // The document as written may differ from the stored text in its blanks
  // and quotes alone; that is no change of the user's.
  const QString text = DocumentText();
  if (text == field->AsString() || (text == FShownText && !FDataLink.Editing()))
    return;
  if (!FDataLink.Edit())
    return;
  field->SetAsString(text);
  FDataLink.Modified();
}
