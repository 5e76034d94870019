/*
 * Shows a field's RTF in a text edit and writes edits back. The link's data-change callback loads
 * the value through the RTF reader. The edit's textChanged puts the link into edit mode and marks
 * it modified. The update-data callback writes the document back through the RTF writer. FLoading
 * hides text changes made while loading from RichChanged, and FKeepValue stops a value that cannot
 * be written back whole from being edited or overwritten.
 */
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
  FLinkReadOnly = link->ReadOnly();
  LoadRich();
}

void TSimpleRichDBViewForm::Detach() {
  // A change still held by the control goes into the field before the
  // control lets go of it.
  FRichLink.UpdateRecord();
  FRichLink.SetDataSource(nullptr);
  // Clearing fires textChanged; FLoading keeps that from starting an edit.
  FLoading = true;
  DBRichEdit->clear();
  FLoading = false;
  SetNotice(QString());
}

void TSimpleRichDBViewForm::LoadRich() {
  TPgField* field = FRichLink.Field();
  QString notice;
  FLoading = true;
  if (!field || field->IsNull()) {
    DBRichEdit->clear();
  } else {
    const QByteArrayView raw = field->RawData();
    // When the field has no bytes in place, a copy is taken, and it lives in copy for as long as
    // the view over it is read.
    const QByteArray copy = raw.data() ? QByteArray() : field->AsBytes();
    const QByteArrayView bytes = raw.data() ? raw : QByteArrayView(copy);
    if (TRtfReader::IsRtf(bytes)) {
      const QStringList skipped = TRtfReader::Read(bytes, DBRichEdit->document());
      if (!skipped.isEmpty())
        notice = QStringLiteral("This tab cannot edit the %1 of this document; it is shown "
                                "read-only, so that saving never drops them.")
                     .arg(skipped.join(QLatin1String(", ")));
    } else {
      DBRichEdit->setPlainText(field->AsString());
      // Written back, it would become RTF.
      if (field->DataSize() > 0)
        notice = QStringLiteral("The value is not RTF; it is shown read-only here. Edit it on "
                                "the Text tab.");
    }
  }
  // The modified flag is cleared before FLoading drops, so only changes the user makes from here
  // on reach RichChanged.
  DBRichEdit->document()->setModified(false);
  FLoading = false;
  // Any notice means the value must stay as stored: the edit becomes read-only and WriteRich
  // writes nothing.
  FKeepValue = !notice.isEmpty();
  DBRichEdit->setReadOnly(FLinkReadOnly || FKeepValue);
  SetNotice(notice);
}

void TSimpleRichDBViewForm::RichChanged() {
  if (FLoading || FKeepValue || !FRichLink.Field())
    return;
  // The first change puts the link into edit mode; later ones only mark it modified.
  if (!FRichLink.Editing())
    FRichLink.Edit();
  FRichLink.Modified();
}

void TSimpleRichDBViewForm::WriteRich() {
  if (FKeepValue)
    return;
  if (TPgField* field = FRichLink.Field())
    field->SetAsBytes(TRtfWriter::Write(DBRichEdit->document()));
}
