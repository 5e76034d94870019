#pragma once

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class QTextEdit;

// The Rich tab: an RTF value as formatted text, edited in place and written
// back as RTF. A value that is not RTF shows as plain text.
class TSimpleRichDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TSimpleRichDBViewForm(QWidget* parent = nullptr);
  ~TSimpleRichDBViewForm() override;

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;
  void Detach() override;

  QTextEdit* DBRichEdit;

private:
  void LoadRich();
  void RichChanged();
  void WriteRich();

  TPgDataLink FRichLink;
  bool FLoading = false;
};
