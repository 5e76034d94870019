/*
 * Keeps an XML form in step with one field reached through a data link. A data change clears and
 * reparses the document in LoadValue. Every form edit runs WriteBack, which puts the document into
 * the field through PutDocument and marks the link modified, and the link's update request runs
 * PutDocument too. FLoaded is cleared before each reload and set only by a successful parse or a
 * new document, so nothing is written until a value was read.
 */
#include "UDBXmlEdit.h"

#include <QVBoxLayout>

#include "UMessageService.h"
#include "UPgField.h"
#include "UPgTypeMap.h"
#include "UXmlForm.h"

TDBXmlEdit::TDBXmlEdit(QWidget* parent) : QWidget(parent), FForm(new TXmlForm(this)) {
  setObjectName(QStringLiteral("DBXmlEdit"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FForm);
  FForm->OnChange = [this] { WriteBack(); };
  FForm->OnNew = [this] { NewDocument(); };
  FDataLink.OnDataChange = [this] {
    // Ignored while WriteBack runs, so the field change it makes does not clear and reparse the
    // document being edited.
    if (!FWriting) {
      FLoaded = false;
      LoadValue();
    }
  };
  // Only a document read without error is put back; a value that failed to parse stays as stored.
  FDataLink.OnUpdateData = [this] {
    if (FLoaded)
      if (TPgField* field = FDataLink.Field())
        PutDocument(field);
  };
}

TDBXmlEdit::~TDBXmlEdit() {
  // Cleared first, so detaching the source does not reload the value into the form.
  FDataLink.OnDataChange = nullptr;
  FDataLink.SetDataSource(nullptr);
}

void TDBXmlEdit::SetDataSource(TPgDataSource* source) {
  FDataLink.SetDataSource(source);
}

void TDBXmlEdit::SetDataField(const QString& name) {
  FDataLink.SetFieldName(name);
}

void TDBXmlEdit::SetReadOnly(bool value) {
  FDataLink.SetReadOnly(value);
  FForm->SetReadOnly(value);
}

bool TDBXmlEdit::IsTextField(const TPgField* field) {
  return TPgTypeMap::IsRawText(field->TypeOid());
}

bool TDBXmlEdit::PutDocument(TPgField* field) {
  if (IsTextField(field)) {
    const QString text = FForm->Document().Text();
    if (!field->IsNull() && text == field->AsString())
      return false;
    // Edit mode is entered only once a difference is found; a dataset that refuses it leaves the
    // field unchanged.
    if (!FDataLink.Editing() && !FDataLink.Edit())
      return false;
    field->SetAsString(text);
  } else {
    const QByteArray bytes = FForm->Document().Save();
    if (!field->IsNull() && bytes == field->AsBytes())
      return false;
    if (!FDataLink.Editing() && !FDataLink.Edit())
      return false;
    field->SetAsBytes(bytes);
  }
  return true;
}

void TDBXmlEdit::LoadValue() {
  TPgField* field = FDataLink.Field();
  FForm->Document().Clear();
  if (!field || !field->IsBlob() || field->IsNull() || field->DataSize() == 0) {
    // Nothing to edit: an empty value is never written over.
    FForm->RebuildTree();
    return;
  }
  bool loaded = false;
  if (IsTextField(field)) {
    loaded = FForm->Document().LoadText(field->AsString());
  } else {
    const QByteArrayView raw = field->RawData();
    loaded =
        FForm->Document().Load(raw.data() ? QByteArray(raw.data(), raw.size()) : field->AsBytes());
  }
  FForm->RebuildTree();
  if (loaded)
    FLoaded = true;
  else
    FForm->ShowError(FForm->Document().Error());
}

void TDBXmlEdit::WriteBack() {
  FWriting = true;
  // Resets FWriting on every way out of the method, the early return included.
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } done{FWriting};
  TPgField* field = FDataLink.Field();
  if (!FLoaded || !field || !FDataLink.CanModify())
    return;
  // The document is written as it was read wherever it was not edited, so
  // browsing the tree leaves nothing to be saved.
  if (PutDocument(field))
    FDataLink.Modified();
}

void TDBXmlEdit::NewDocument() {
  TPgField* field = FDataLink.Field();
  if (!field || !FDataLink.CanModify())
    return;
  // A value that was empty or failed to load is replaced without asking.
  if (FLoaded && !TMessageService::ConfirmYesNo(
                     QStringLiteral("Replace the document with a new, empty one?"), this))
    return;
  FForm->Document().LoadText(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                            "<root/>\n"));
  // Set before WriteBack, which writes nothing unless a document is loaded.
  FLoaded = true;
  FForm->RebuildTree();
  WriteBack();
}
