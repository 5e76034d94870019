#include "UAlterBlobHexDBViewForm.h"

#include <QSaveFile>
#include <QVBoxLayout>

#include "UException.h"
#include "UFieldHexSource.h"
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
  // A large object stays on the server; the view reads the lines it shows.
  if (field->IsLargeObject()) {
    HexEditor->SetSource(std::make_shared<TFieldHexSource>(field));
    return;
  }
  const QByteArrayView raw = field->RawData();
  FStream = raw.data() ? QByteArray::fromRawData(raw.data(), raw.size()) : field->AsBytes();
  HexEditor->SetData(FStream);
}

void TAlterBlobHexDBViewForm::LoadValueFromFile() {
  TDBViewForm::LoadValueFromFile();
  // The loaded file is now the field's value.
  ShowValue();
}

void TAlterBlobHexDBViewForm::WriteValueFile(const TPgField* field, const QString& fileName) {
  if (!field->IsLargeObject()) {
    TDBViewForm::WriteValueFile(field, fileName);
    return;
  }
  // Piece by piece from the server; the file gets its name only when the
  // whole object is in it.
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw Exception(QStringLiteral("Cannot create file \"%1\": %2").arg(fileName, f.errorString()));
  field->SaveToStream(&f);
  if (!f.commit())
    throw Exception(QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, f.errorString()));
}
