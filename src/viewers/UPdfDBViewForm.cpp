/*
 * Shows a field's PDF value as a multi-page document fitted to the view's width. The document is
 * loaded from a QBuffer that holds the field's bytes. Attach loads the value after first clearing
 * the previous one; Detach closes the document and empties the buffer, and LoadValueFromFile shows
 * the chosen file instead.
 */
#include "UPdfDBViewForm.h"

#include <QPdfDocument>
#include <QPdfView>
#include <QVBoxLayout>

#include "UBlobTypeUtil.h"
#include "UPgField.h"

TPdfDBViewForm::TPdfDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "PdfDBViewForm", QStringLiteral("PDF")) {
  FDocument = new QPdfDocument(this);
  PdfView = new QPdfView(this);
  PdfView->setObjectName(QStringLiteral("PdfView"));
  PdfView->setPageMode(QPdfView::PageMode::MultiPage);
  PdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
  PdfView->setDocument(FDocument);
  Layout()->addWidget(PdfView);
}

TPdfDBViewForm::~TPdfDBViewForm() {
  // The view lets go of the document before the document is closed.
  PdfView->setDocument(nullptr);
  FDocument->close();
}

QString TPdfDBViewForm::GetFileFilter() const {
  return QStringLiteral("Pdf file (*.pdf)|*.pdf|All (*.*)|*.*");
}

void TPdfDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  // Clears the previous document first, so a value that fails IsPdfValue leaves the view empty
  // rather than showing the last PDF.
  Detach();
  TPgField* field = Field();
  if (!IsPdfValue(field))
    return;
  // The document reads from the buffer as it renders, so the buffer holds
  // its own reference to the bytes.
  FBuffer.setData(field->AsBytes());
  // The buffer is opened read-only before the document is given it to load.
  FBuffer.open(QIODevice::ReadOnly);
  FDocument->load(&FBuffer);
}

void TPdfDBViewForm::Detach() {
  FDocument->close();
  if (FBuffer.isOpen())
    FBuffer.close();
  FBuffer.setData(QByteArray());
}

void TPdfDBViewForm::LoadValueFromFile() {
  const QString file = LoadFieldFromFile();
  if (file.isEmpty())
    return;
  // After a file is loaded into the field, the document is read straight from that file, and the
  // buffer is released first.
  Detach();
  FDocument->load(file);
}
