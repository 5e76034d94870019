/*
 * Shows a field's value as plain text in an editor bound to the record through its own data link,
 * FMemoLink. When the data changes, LoadMemo fills the editor. When the user edits, MemoChanged
 * puts the link into edit state, and WriteMemo or PostEdits write the editor's text back with the
 * line break style the value had. TextBlocker checks whether the value would come back unchanged
 * after a trip through the editor. If it would not, ShowNotice makes the editor read-only and
 * saving to a file writes the stored bytes. FLoading brackets every fill done by the code, so
 * textChanged from those fills never starts an edit.
 */
#include "UMemoDBViewForm.h"

#include <QAction>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UFindBar.h"
#include "UFontUtil.h"
#include "UGuardedSlot.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgSession.h"
#include "UPgTypeMap.h"
#include "UStorage.h"
#include "UTextLines.h"

// The chosen font is kept as text under this key and value. FormCreate reads it and ChooseFont
// writes it after the font box is accepted.
const char* const TMemoDBViewForm::FontKey = "Software\\quarnel\\Sorvanto";
const char* const TMemoDBViewForm::FontValue = "font";

TMemoDBViewForm::TMemoDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "MemoDBViewForm", QStringLiteral("Text")) {
  DBMemo = new QPlainTextEdit(this);
  DBMemo->setObjectName(QStringLiteral("DBMemo"));
  DBMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  DBMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  DBMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Layout()->addWidget(DBMemo);
  FindBar = new TFindBar(DBMemo, this);
  Layout()->addWidget(FindBar);
  dlgFontText = new QFontDialog(this);
  dlgFontText->setObjectName(QStringLiteral("dlgFontText"));

  SearchFind1 = new QAction(QStringLiteral("&Find..."), this);
  SearchFind1->setObjectName(QStringLiteral("SearchFind1"));
  SearchFind1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  SearchFindNext1 = new QAction(QStringLiteral("Find &Next"), this);
  SearchFindNext1->setObjectName(QStringLiteral("SearchFindNext1"));
  SearchFindNext1->setShortcut(QKeySequence(Qt::Key_F3));
  SearchReplace1 = new QAction(QStringLiteral("&Replace"), this);
  SearchReplace1->setObjectName(QStringLiteral("SearchReplace1"));
  // WidgetWithChildrenShortcut makes these shortcuts fire only while focus is inside this form, so
  // Ctrl+F or F3 pressed in another tab does not reach this find bar.
  for (QAction* a : {SearchFind1, SearchFindNext1, SearchReplace1}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  ConnectGuarded(SearchFind1, &QAction::triggered, this, [this] { FindBar->ShowFind(false); });
  ConnectGuarded(SearchFindNext1, &QAction::triggered, this, [this] { FindBar->FindNext(); });
  ConnectGuarded(SearchReplace1, &QAction::triggered, this, [this] { FindBar->ShowFind(true); });
  // textChanged also fires on setPlainText and clear. MemoChanged relies on FLoading to tell those
  // apart from typing.
  ConnectGuarded(DBMemo, &QPlainTextEdit::textChanged, this, &TMemoDBViewForm::MemoChanged);

  // A data change reloads the editor, and a record update writes the editor's text into the field.
  FMemoLink.OnDataChange = [this] { LoadMemo(); };
  FMemoLink.OnUpdateData = [this] { WriteMemo(); };
  // Runs after DBMemo and the font box exist, because it sets their font.
  FormCreate();
}

TMemoDBViewForm::~TMemoDBViewForm() {
  // The callback is cleared before the data source is released, so nothing the release triggers
  // can reach LoadMemo while the form is being destroyed.
  FMemoLink.OnDataChange = nullptr;
  FMemoLink.SetDataSource(nullptr);
}

void TMemoDBViewForm::FormCreate() {
  // An empty string, meaning nothing stored, keeps the editor's default font. The font box is
  // seeded too, so it opens on the stored font.
  const QString text = ReadRegString(QLatin1String(FontKey), QLatin1String(FontValue));
  if (!text.isEmpty()) {
    QFont font = DBMemo->font();
    TextToFont(text, font, FFontColor, true);
    dlgFontText->setCurrentFont(font);
    DBMemo->setFont(font);
  }
  // Hands the base form this tab's find actions.
  FFindAction = SearchFind1;
  FFindNextAction = SearchFindNext1;
  FReplaceAction = SearchReplace1;
}

QString TMemoDBViewForm::GetFileFilter() const {
  return QStringLiteral("Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TMemoDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  BindControlLink(FMemoLink, link);
  // Kept so that ShowNotice can combine the link's read-only state with the not-text state.
  FLinkReadOnly = link->ReadOnly();
  // Loads at once, which also sets FLineBreak and the notice for the new value.
  LoadMemo();
}

void TMemoDBViewForm::Detach() {
  // A change still held by the control goes into the field before the
  // control lets go of it.
  FMemoLink.UpdateRecord();
  FMemoLink.SetDataSource(nullptr);
  // Without FLoading, the textChanged from clear would call MemoChanged and start an edit on a
  // record being let go.
  FLoading = true;
  DBMemo->clear();
  FLoading = false;
  // An empty reason clears FNotText, so the editor is read-only again only if the link was.
  ShowNotice(QString());
}

// Returns an empty string for a null field or a missing field, so such a value is editable. For
// bytea and large objects, the stored bytes must hold no NUL and must equal the value re-encoded
// in the session's client encoding. For every type, the text the editor would write back must
// equal the value.
QString TMemoDBViewForm::TextBlocker(const TPgField* field, const QString& value) const {
  if (!field || field->IsNull())
    return QString();
  if (field->TypeOid() == PgOid::Bytea || field->IsLargeObject()) {
    // Bytes are text only when they decode and encode back to themselves.
    const QByteArrayView raw = field->RawData();
    // When RawData has no pointer, the bytes are copied from AsBytes. The copy is kept in a local
    // so the view built next points into live memory.
    const QByteArray copy = raw.data() ? QByteArray() : field->AsBytes();
    const QByteArrayView bytes = raw.data() ? raw : QByteArrayView(copy);
    if (bytes.contains('\0'))
      return QStringLiteral("The value holds NUL bytes, which text cannot keep.");
    const TPgSession& session = field->DataSet()->Session();
    // Bytes that did not survive the trip to text re-encode differently, so the comparison fails
    // and the value is reported as binary.
    if (QByteArrayView(session.EncodeText(value)) != bytes)
      return QStringLiteral("The value is not valid %1 text (it holds binary data).")
          .arg(session.ClientEncoding);
  }
  // Relies on LoadMemo having already put the value into the editor. For example, "a\r\nb\nc"
  // picks CR LF as FLineBreak, shows "a\nb\nc", and MemoValue gives back "a\r\nb\r\nc", which
  // differs from the value, so it is blocked.
  if (MemoValue() != value)
    return QStringLiteral("The value mixes line break styles or holds characters the text "
                          "editor would change.");
  return QString();
}

void TMemoDBViewForm::ShowNotice(const QString& reason) {
  FNotText = !reason.isEmpty();
  // The editor is read-only when either the link is read-only or the value is not text.
  DBMemo->setReadOnly(FLinkReadOnly || FNotText);
  SetNotice(FNotText ? reason + QStringLiteral(" It is shown read-only, so that no byte of it "
                                               "changes here; replace it with Load, which keeps "
                                               "a file's bytes.")
                     : QString());
}

void TMemoDBViewForm::LoadMemo() {
  TPgField* field = FMemoLink.Field();
  const QString value = field ? field->AsString() : QString();
  // The editor keeps lines, not line breaks; a changed text is written back
  // with the breaks the value had.
  FLineBreak = value.contains(QLatin1String("\r\n")) || !value.contains(u'\n')
                   ? QStringLiteral("\r\n")
                   : QStringLiteral("\n");
  QString shown = value;
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Clearing the modified flag after the fill keeps PostEdits from writing back text the user
  // never changed.
  FLoading = true;
  DBMemo->setPlainText(shown);
  DBMemo->document()->setModified(false);
  FLoading = false;
  // Must come after setPlainText, because TextBlocker compares the value with what the editor now
  // holds.
  ShowNotice(TextBlocker(field, value));
}

void TMemoDBViewForm::MemoChanged() {
  // Fills by the code, values that are not text, and an unbound link never start an edit.
  if (FLoading || FNotText || !FMemoLink.Field())
    return;
  // Edit is called only when the link is not already editing, then the link is flagged as changed.
  if (!FMemoLink.Editing())
    FMemoLink.Edit();
  FMemoLink.Modified();
}

QString TMemoDBViewForm::MemoValue() const {
  QString text = DBMemo->toPlainText();
  // The editor separates lines with LF only. With CR LF chosen, "a\nb" becomes "a\r\nb"; with LF
  // chosen, the text is returned as it is.
  if (FLineBreak != QLatin1String("\n"))
    text.replace(u'\n', FLineBreak);
  return text;
}

void TMemoDBViewForm::WriteMemo() {
  // A value that is not text is never overwritten from the editor.
  if (FNotText)
    return;
  if (TPgField* field = FMemoLink.Field())
    field->SetAsString(MemoValue());
}

void TMemoDBViewForm::PostEdits() {
  // Writes only when the text was changed since the last load or write and the form's main link is
  // editing. Clearing the modified flag afterwards keeps a second call from writing the same text
  // again.
  if (!FNotText && DBMemo->document()->isModified() && FDataLink && FDataLink->Editing())
    if (TPgField* field = Field()) {
      field->SetAsString(MemoValue());
      DBMemo->document()->setModified(false);
    }
}

void TMemoDBViewForm::WriteValueFile(const TPgField* field, const QString& fileName) {
  // A value that is not text goes out as it is stored.
  if (FNotText) {
    TDBViewForm::WriteValueFile(field, fileName);
    return;
  }
  // The text is passed through SplitLines and JoinLines before UTF-8 encoding, so the file's line
  // breaks come from JoinLines and not from the stored value.
  WriteFileBytes(fileName, JoinLines(SplitLines(field->AsString())).toUtf8());
}

void TMemoDBViewForm::ReadValueFile(const QString& fileName) {
  // This path stays open when FNotText is set; it is how the notice's Load replaces a value that
  // is not text.
  const QString text = JoinLines(SplitLines(DecodeFileText(ReadFileBytes(fileName))));
  EditField()->SetAsString(text);
}

void TMemoDBViewForm::ChooseFont() {
  // The box opens on the current font. Cancelling leaves both the font and the stored text
  // untouched.
  dlgFontText->setCurrentFont(DBMemo->font());
  if (dlgFontText->exec() != QDialog::Accepted)
    return;
  DBMemo->setFont(dlgFontText->selectedFont());
  // Stores the font as applied, so that the next FormCreate restores it.
  WriteRegString(QLatin1String(FontKey), QLatin1String(FontValue),
                 FontToText(DBMemo->font(), FFontColor, true));
}
