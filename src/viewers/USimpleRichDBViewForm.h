#pragma once

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class QTextEdit;

// The Rich tab: an RTF value as formatted text, edited in place and written
// back as RTF. A value the tab cannot write back whole (RTF with pictures,
// tables and the like, or a value that is not RTF) is shown read-only,
// with a notice saying why.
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
  bool FLinkReadOnly = false;
  bool FKeepValue = false;
};
