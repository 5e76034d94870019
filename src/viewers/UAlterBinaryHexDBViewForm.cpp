/*
 * Shows a byte column's value in a hex view and moves it to and from files. The constructor routes
 * FHexLink's change callback to ShowValue. Attach binds FHexLink to the caller's field and shows
 * the value at once. The destructor clears the callback before unbinding, so no change reaches a
 * form being destroyed. File reads and writes pass through VariantToStream and StreamToVariant,
 * the same conversion the view uses through FStream.
 */
#include "UAlterBinaryHexDBViewForm.h"

#include <QVBoxLayout>

#include "UHexView.h"
#include "UPgField.h"
#include "UStreamUtil.h"

TAlterBinaryHexDBViewForm::TAlterBinaryHexDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "AlterBinaryHexDBViewForm", QStringLiteral("Hex")) {
  HexEditor = new THexView(this);
  HexEditor->setObjectName(QStringLiteral("HexEditor"));
  Layout()->addWidget(HexEditor);
  FHexLink.OnDataChange = [this] { ShowValue(); };
}

TAlterBinaryHexDBViewForm::~TAlterBinaryHexDBViewForm() {
  FHexLink.OnDataChange = nullptr;
  FHexLink.SetDataSource(nullptr);
}

void TAlterBinaryHexDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  BindControlLink(FHexLink, link);
  ShowValue();
}

void TAlterBinaryHexDBViewForm::Detach() {
  FHexLink.SetDataSource(nullptr);
  HexEditor->SetData(QByteArray());
  VariantToStream(QVariant(), &FStream);
}

void TAlterBinaryHexDBViewForm::ShowValue() {
  TPgField* field = FHexLink.Field();
  VariantToStream(field ? field->Value() : QVariant(), &FStream);
  HexEditor->SetData(FStream.data());
}

void TAlterBinaryHexDBViewForm::WriteValueFile(const TPgField* field, const QString& fileName) {
  QBuffer stream;
  VariantToStream(field->Value(), &stream);
  WriteFileBytes(fileName, stream.data());
}

void TAlterBinaryHexDBViewForm::ReadValueFile(const QString& fileName) {
  // EditField comes first: a closed query or a field that cannot be edited throws before the file
  // is opened.
  TPgField* field = EditField();
  QBuffer stream;
  stream.setData(ReadFileBytes(fileName));
  field->SetValue(StreamToVariant(&stream));
}

void TAlterBinaryHexDBViewForm::LoadValueFromFile() {
  // LoadFieldFromFile returns an empty name when the box is cancelled or the query is closed; only
  // a loaded file refreshes the view.
  if (!LoadFieldFromFile().isEmpty())
    ShowValue();
}
