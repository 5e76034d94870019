#pragma once

#include <QTextDocument>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The find and replace bar under a text editor, as editors have it: match
// case, whole words, backwards, wrap around, Replace and Replace All. It
// says "not found" and how many were replaced in a line of its own, so a
// search never stops the user with a box.
class TFindBar : public QWidget {
  Q_OBJECT
public:
  TFindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

  // Shows the bar with the replace line or without it, the selected text
  // (or the last one searched) ready to be searched for.
  void ShowFind(bool replace);
  // Finds the next match with the bar's options; shows the bar first when
  // there is nothing to search for yet.
  bool FindNext();
  void ReplaceOne();
  // Every match in the text as one step the user can undo; returns how many.
  int ReplaceAll();
  void Close();

  QLineEdit* edtFind;
  QLineEdit* edtReplace;
  QCheckBox* chkMatchCase;
  QCheckBox* chkWholeWord;
  QCheckBox* chkBackwards;
  QCheckBox* chkWrapAround;
  QPushButton* btnFindNext;
  QPushButton* btnReplace;
  QPushButton* btnReplaceAll;
  QToolButton* btnClose;
  QLabel* lblFindStatus;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QTextDocument::FindFlags Flags(bool backwards) const;
  // The editor's selection is a match of the search text.
  bool SelectionMatches() const;
  void SetStatus(const QString& text);
  void UpdateReplace();

  QPlainTextEdit* FEditor;
  QWidget* FReplaceRow;
};
