/*
 * A find and replace bar that searches a plain text editor's document through QTextDocument::find,
 * with the options of its check boxes. ShowFind fills and shows the bar, FindNext moves the
 * editor's selection to the next match, and ReplaceOne and ReplaceAll change the text only when
 * the editor is writable. The editor's selection is the state these methods share: ReplaceOne
 * replaces it only when it is a match, then searches on from the end of the inserted text. An
 * event filter on the bar's child widgets catches key presses, so Enter and Esc act on the bar.
 */
#include "UFindBar.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "UGuardedSlot.h"

namespace {

// Sets the object name and returns the widget itself, so a widget can be created, named and stored
// in one expression.
template <class T> T* Named(T* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

} // namespace

TFindBar::TFindBar(QPlainTextEdit* editor, QWidget* parent) : QWidget(parent), FEditor(editor) {
  setObjectName(QStringLiteral("pnlFind"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 2, 4, 2);
  edtFind = Named(new QLineEdit(this), "edtFind");
  edtFind->setPlaceholderText(QStringLiteral("Find"));
  edtFind->setClearButtonEnabled(true);
  btnFindNext = Named(new QPushButton(QStringLiteral("Find &Next"), this), "btnFindNext");
  chkMatchCase = Named(new QCheckBox(QStringLiteral("Match &case"), this), "chkMatchCase");
  chkWholeWord = Named(new QCheckBox(QStringLiteral("&Whole word"), this), "chkWholeWord");
  chkBackwards = Named(new QCheckBox(QStringLiteral("&Backwards"), this), "chkBackwards");
  chkWrapAround = Named(new QCheckBox(QStringLiteral("Wra&p around"), this), "chkWrapAround");
  // Wrap around starts checked, so a search begun in the middle still reaches matches above the
  // cursor.
  chkWrapAround->setChecked(true);
  btnClose = Named(new QToolButton(this), "btnFindClose");
  btnClose->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  btnClose->setToolTip(QStringLiteral("Close (Esc)"));
  btnClose->setAutoRaise(true);
  lblFindStatus = Named(new QLabel(this), "lblFindStatus");

  auto* findRow = new QHBoxLayout;
  findRow->addWidget(new QLabel(QStringLiteral("Find:"), this));
  findRow->addWidget(edtFind, 1);
  findRow->addWidget(btnFindNext);
  for (QCheckBox* c : {chkMatchCase, chkWholeWord, chkBackwards, chkWrapAround})
    findRow->addWidget(c);
  findRow->addWidget(lblFindStatus);
  findRow->addWidget(btnClose);
  grid->addLayout(findRow, 0, 0);

  // The replace line sits in a widget of its own, so ShowFind can show or hide it as a whole.
  FReplaceRow = new QWidget(this);
  auto* replaceRow = new QHBoxLayout(FReplaceRow);
  replaceRow->setContentsMargins(0, 0, 0, 0);
  edtReplace = Named(new QLineEdit(FReplaceRow), "edtReplace");
  edtReplace->setPlaceholderText(QStringLiteral("Replace with"));
  btnReplace = Named(new QPushButton(QStringLiteral("&Replace"), FReplaceRow), "btnReplace");
  btnReplaceAll =
      Named(new QPushButton(QStringLiteral("Replace &All"), FReplaceRow), "btnReplaceAll");
  replaceRow->addWidget(new QLabel(QStringLiteral("Replace with:"), FReplaceRow));
  replaceRow->addWidget(edtReplace, 1);
  replaceRow->addWidget(btnReplace);
  replaceRow->addWidget(btnReplaceAll);
  grid->addWidget(FReplaceRow, 1, 0);

  ConnectGuarded(btnFindNext, &QPushButton::clicked, this, [this] { FindNext(); });
  ConnectGuarded(btnReplace, &QPushButton::clicked, this, &TFindBar::ReplaceOne);
  ConnectGuarded(btnReplaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
  ConnectGuarded(btnClose, &QToolButton::clicked, this, &TFindBar::Close);
  // Editing the search text clears an old "not found" or wrap message, which no longer fits the
  // new text.
  ConnectGuarded(edtFind, &QLineEdit::textEdited, this, [this] { SetStatus(QString()); });
  // Enter searches and Esc closes the bar; neither reaches the window,
  // whose buttons they would press.
  for (QPushButton* b : findChildren<QPushButton*>())
    b->setAutoDefault(false);
  // The filter goes on every widget that exists at this point, including those in the replace
  // line, so eventFilter sees their key presses before they do.
  for (QWidget* w : findChildren<QWidget*>())
    w->installEventFilter(this);
  // The bar stays hidden until ShowFind.
  hide();
}

void TFindBar::ShowFind(bool replace) {
  // QTextCursor::selectedText marks line breaks with the paragraph separator, so a selection over
  // several lines is not copied in and the earlier search text stays.
  const QString selected = FEditor->textCursor().selectedText();
  if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
    edtFind->setText(selected);
  FReplaceRow->setVisible(replace);
  // This runs on each show, so a change in the editor's read-only state since the last show is
  // picked up.
  UpdateReplace();
  SetStatus(QString());
  show();
  // The search text is focused and selected, so typing replaces it and Enter searches at once.
  edtFind->setFocus();
  edtFind->selectAll();
}

void TFindBar::UpdateReplace() {
  // A read-only text is searched, never changed.
  const bool writable = !FEditor->isReadOnly();
  edtReplace->setEnabled(writable);
  btnReplace->setEnabled(writable);
  btnReplaceAll->setEnabled(writable);
}

void TFindBar::Close() {
  hide();
  FEditor->setFocus();
}

void TFindBar::SetStatus(const QString& text) {
  lblFindStatus->setText(text);
}

// Backwards comes in as a parameter rather than from the check box, so SelectionMatches can check
// forward whatever the box says.
QTextDocument::FindFlags TFindBar::Flags(bool backwards) const {
  QTextDocument::FindFlags flags;
  if (chkMatchCase->isChecked())
    flags |= QTextDocument::FindCaseSensitively;
  if (chkWholeWord->isChecked())
    flags |= QTextDocument::FindWholeWords;
  if (backwards)
    flags |= QTextDocument::FindBackward;
  return flags;
}

bool TFindBar::FindNext() {
  const QString text = edtFind->text();
  // An empty search shows the bar and leaves the replace line as it is, so the user can type
  // something to find.
  if (text.isEmpty()) {
    ShowFind(FReplaceRow->isVisible());
    return false;
  }
  const bool backwards = chkBackwards->isChecked();
  QTextDocument* document = FEditor->document();
  // The search starts from the editor's cursor, which holds the last match as its selection, so it
  // goes on past that match instead of finding it again.
  QTextCursor found = document->find(text, FEditor->textCursor(), Flags(backwards));
  QString status;
  // The second search, from the start or from the end when backwards, runs only when the first
  // found nothing; the status then tells the user the search went round.
  if (found.isNull() && chkWrapAround->isChecked()) {
    QTextCursor from(document);
    from.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    found = document->find(text, from, Flags(backwards));
    if (!found.isNull())
      status = backwards ? QStringLiteral("Passed the top, went on from the bottom")
                         : QStringLiteral("Passed the end, went on from the top");
  }
  if (found.isNull()) {
    SetStatus(QStringLiteral("\"%1\" not found").arg(text));
    return false;
  }
  FEditor->setTextCursor(found);
  FEditor->ensureCursorVisible();
  // After a plain match the status is empty, which clears the label.
  SetStatus(status);
  return true;
}

bool TFindBar::SelectionMatches() const {
  const QTextCursor selection = FEditor->textCursor();
  if (!selection.hasSelection())
    return false;
  // The selection matches when a search from its start finds exactly it.
  QTextCursor from(FEditor->document());
  // Example: with "abc" selected at 10..13 and "abc" as the search text, a forward search from 10
  // finds 10..13 and the selection matches; with "abcd" selected it still finds 10..13, so it does
  // not.
  from.setPosition(selection.selectionStart());
  const QTextCursor found = FEditor->document()->find(edtFind->text(), from, Flags(false));
  return !found.isNull() && found.selectionStart() == selection.selectionStart() &&
         found.selectionEnd() == selection.selectionEnd();
}

void TFindBar::ReplaceOne() {
  if (FEditor->isReadOnly() || edtFind->text().isEmpty())
    return;
  // The match on show is replaced first; the next one is shown after it.
  if (SelectionMatches()) {
    QTextCursor c = FEditor->textCursor();
    // insertText replaces the selected match and leaves the cursor after the new text, so the
    // FindNext below starts past it.
    c.insertText(edtReplace->text());
    FEditor->setTextCursor(c);
  }
  FindNext();
}

int TFindBar::ReplaceAll() {
  const QString text = edtFind->text();
  if (FEditor->isReadOnly() || text.isEmpty())
    return 0;
  QTextDocument* document = FEditor->document();
  // A separate cursor opens the edit block around all the inserts, so they become one undo step.
  QTextCursor edit(document);
  edit.beginEditBlock();
  int count = 0;
  // The search always starts at the beginning of the document and runs forward, whatever the
  // cursor position and the Backwards and Wrap around boxes say.
  QTextCursor at = document->find(text, 0, Flags(false));
  while (!at.isNull()) {
    at.insertText(edtReplace->text());
    ++count;
    // The next search starts at the end of the inserted text, so text inside a replacement is not
    // matched again. Example: replacing "a" with "aa" in "aa" gives "aaaa" and a count of 2.
    at = document->find(text, at, Flags(false));
  }
  edit.endEditBlock();
  SetStatus(count ? QStringLiteral("%1 replaced").arg(count)
                  : QStringLiteral("\"%1\" not found").arg(text));
  return count;
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress)
    return QWidget::eventFilter(watched, event);
  // Esc closes the bar from any of its widgets and is consumed. Enter acts only in the two text
  // fields: it replaces in the replace field and searches in the find field, and returning true
  // keeps any default button of the window from being pressed.
  switch (static_cast<QKeyEvent*>(event)->key()) {
  case Qt::Key_Escape:
    Close();
    return true;
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (watched == edtReplace)
      ReplaceOne();
    else if (watched == edtFind)
      FindNext();
    else
      return QWidget::eventFilter(watched, event);
    return true;
  default:
    return QWidget::eventFilter(watched, event);
  }
}
