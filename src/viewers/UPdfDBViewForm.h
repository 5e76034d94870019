#pragma once

#include <QBuffer>

#include "UDBViewForm.h"

class QPdfDocument;
class QPdfView;

// The PDF tab: a value that begins with "%PDF" shown as a document. The
// document is read from memory, so no copy of it is left on disk.
class TPdfDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TPdfDBViewForm(QWidget* parent = nullptr);
  ~TPdfDBViewForm() override;

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void LoadValueFromFile() override;

  QPdfView* PdfView;
  QPdfDocument* Document() const { return FDocument; }

private:
  QPdfDocument* FDocument;
  QBuffer FBuffer;
};
