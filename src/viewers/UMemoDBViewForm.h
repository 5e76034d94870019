#pragma once

#include <QColor>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class QFontDialog;
class QPlainTextEdit;
class TFindBar;

// The Text tab: the value as plain text, edited in place, with find, find
// next and replace, and a font of the user's choice kept across runs.
class TMemoDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit TMemoDBViewForm(QWidget* parent = nullptr);
  ~TMemoDBViewForm() override;

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;
  void Detach() override;
  void PostEdits() override;
  void ChooseFont() override;

  // The registry key and value of the stored font.
  static const char* const FontKey;
  static const char* const FontValue;

  QPlainTextEdit* DBMemo;
  TFindBar* FindBar;
  QFontDialog* dlgFontText;
  QAction* SearchFind1;
  QAction* SearchFindNext1;
  QAction* SearchReplace1;

protected:
  // Lines, each ended by CR LF, in UTF-8; files are read by their
  // byte-order mark.
  void WriteValueFile(const TPgField* field, const QString& fileName) override;
  void ReadValueFile(const QString& fileName) override;

private:
  void FormCreate();
  // The bound control's side of its data link.
  void LoadMemo();
  void MemoChanged();
  void WriteMemo();
  QString MemoValue() const;
  // Why the value cannot be edited as text without changing bytes the user
  // did not touch; empty when it can.
  QString TextBlocker(const TPgField* field, const QString& value) const;
  void ShowNotice(const QString& reason);

  TPgDataLink FMemoLink;
  bool FLoading = false;
  bool FLinkReadOnly = false;
  // The value is not text: the tab shows it read-only and saves its bytes.
  bool FNotText = false;
  QColor FFontColor;
  QString FLineBreak = QStringLiteral("\r\n");
};
