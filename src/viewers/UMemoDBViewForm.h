#pragma once

#include <QColor>

#include "UDBViewForm.h"
#include "UPgDataLink.h"

class QFontDialog;
class QPlainTextEdit;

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
  void SearchFindExecute();
  void SearchFindNextExecute();
  void SearchReplaceExecute();
  bool FindNext();

  TPgDataLink FMemoLink;
  bool FLoading = false;
  QColor FFontColor;
  QString FLineBreak = QStringLiteral("\r\n");
  QString FFindText;
};
