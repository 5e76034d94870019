#include "USimpleRichDBViewForm.h"

#include <QTextEdit>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "UPgField.h"
#include "URtfReader.h"
#include "URtfWriter.h"

TSimpleRichDBViewForm::TSimpleRichDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "SimpleRichDBViewForm", QStringLiteral("Rich")) {
  DBRichEdit = new QTextEdit(this);
  DBRichEdit->setObjectName(QStringLiteral("DBRichEdit"));
  DBRichEdit->setAcceptRichText(false);
  Layout()->addWidget(DBRichEdit);
  ConnectGuarded(DBRichEdit, &QTextEdit::textChanged, this, &TSimpleRichDBViewForm::RichChanged);
  FRichLink.OnDataChange = [this] { LoadRich(); };
  FRichLink.OnUpdateData = [this] { WriteRich(); };
}

TSimpleRichDBViewForm::~TSimpleRichDBViewForm() {
  FRichLink.OnDataChange = nullptr;
  FRichLink.SetDataSource(nullptr);
}

QString TSimpleRichDBViewForm::GetFileFilter() const {
  return QStringLiteral("Rich text file (*.rtf)|*.rtf|Txet file (*.txt)|*.txt|All (*.*)|*.*");
}

void TSimpleRichDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  BindControlLink(FRichLink, link);
  DBRichEdit->setReadOnly(link->ReadOnly());
  LoadRich();
}

void TSimpleRichDBViewForm::Detach() {
  // A change still held by the control goes into the field before the
  // control lets go of it.
  FRichLink.UpdateRecord();
  FRichLink.SetDataSource(nullptr);
  FLoading = true;
  DBRichEdit->clear();
  FLoading = false;
}

void TSimpleRichDBViewForm::LoadRich() {
  TPgField* field = FRichLink.Field();
  FLoading = true;
  if (!field || field->IsNull()) {
    DBRichEdit->clear();
  } else {
    const QByteArrayView raw = field->RawData();
    const QByteArray copy = raw.data() ? QByteArray() : field->AsBytes();
    const QByteArrayView bytes = raw.data() ? raw : QByteArrayView(copy);
    if (TRtfReader::IsRtf(bytes))
      TRtfReader::Read(bytes, DBRichEdit->document());
    else
      DBRichEdit->setPlainText(field->AsString());
  }
  DBRichEdit->document()->setModified(false);
  FLoading = false;
}

void TSimpleRichDBViewForm::RichChanged() {
  if (FLoading || !FRichLink.Field())
    return;
  if (!FRichLink.Editing())
    FRichLink.Edit();
  FRichLink.Modified();
}

void TSimpleRichDBViewForm::WriteRich() {
  if (TPgField* field = FRichLink.Field())
    field->SetAsBytes(TRtfWriter::Write(DBRichEdit->document()));
}
