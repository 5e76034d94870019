#include "UAlterBlobHexDBViewForm.h"

#include <QVBoxLayout>

#include "UHexView.h"
#include "UPgField.h"

TAlterBlobHexDBViewForm::TAlterBlobHexDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "AlterBlobHexDBViewForm", QStringLiteral("Hex")) {
  HexEditor = new THexView(this);
  HexEditor->setObjectName(QStringLiteral("HexEditor"));
  Layout()->addWidget(HexEditor);
  FHexLink.OnDataChange = [this] { ShowValue(); };
}

TAlterBlobHexDBViewForm::~TAlterBlobHexDBViewForm() {
  FHexLink.OnDataChange = nullptr;
  FHexLink.SetDataSource(nullptr);
}

void TAlterBlobHexDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  BindControlLink(FHexLink, link);
  ShowValue();
}

void TAlterBlobHexDBViewForm::Detach() {
  FHexLink.SetDataSource(nullptr);
  HexEditor->SetData(QByteArray());
  FStream.clear();
}

void TAlterBlobHexDBViewForm::ShowValue() {
  HexEditor->SetData(QByteArray());
  FStream.clear();
  TPgField* field = FHexLink.Field();
  if (!field || field->IsNull())
    return;
  const QByteArrayView raw = field->RawData();
  FStream = raw.data() ? QByteArray::fromRawData(raw.data(), raw.size()) : field->AsBytes();
  HexEditor->SetData(FStream);
}

void TAlterBlobHexDBViewForm::LoadValueFromFile() {
  TDBViewForm::LoadValueFromFile();
  // The loaded file is now the field's value.
  ShowValue();
}
