#include "UMemoDBViewForm.h"

#include <QAction>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UFontUtil.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UPgField.h"
#include "UStorage.h"
#include "UTextLines.h"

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
  for (QAction* a : {SearchFind1, SearchFindNext1, SearchReplace1}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(a);
  }
  ConnectGuarded(SearchFind1, &QAction::triggered, this, &TMemoDBViewForm::SearchFindExecute);
  ConnectGuarded(SearchFindNext1, &QAction::triggered, this,
                 &TMemoDBViewForm::SearchFindNextExecute);
  ConnectGuarded(SearchReplace1, &QAction::triggered, this, &TMemoDBViewForm::SearchReplaceExecute);
  ConnectGuarded(DBMemo, &QPlainTextEdit::textChanged, this, &TMemoDBViewForm::MemoChanged);

  FMemoLink.OnDataChange = [this] { LoadMemo(); };
  FMemoLink.OnUpdateData = [this] { WriteMemo(); };
  FormCreate();
}

TMemoDBViewForm::~TMemoDBViewForm() {
  FMemoLink.OnDataChange = nullptr;
  FMemoLink.SetDataSource(nullptr);
}

void TMemoDBViewForm::FormCreate() {
  const QString text = ReadRegString(QLatin1String(FontKey), QLatin1String(FontValue));
  if (!text.isEmpty()) {
    QFont font = DBMemo->font();
    TextToFont(text, font, FFontColor, true);
    dlgFontText->setCurrentFont(font);
    DBMemo->setFont(font);
  }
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
  DBMemo->setReadOnly(link->ReadOnly());
  LoadMemo();
}

void TMemoDBViewForm::Detach() {
  // A change still held by the control goes into the field before the
  // control lets go of it.
  FMemoLink.UpdateRecord();
  FMemoLink.SetDataSource(nullptr);
  FLoading = true;
  DBMemo->clear();
  FLoading = false;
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
  FLoading = true;
  DBMemo->setPlainText(shown);
  DBMemo->document()->setModified(false);
  FLoading = false;
}

void TMemoDBViewForm::MemoChanged() {
  if (FLoading || !FMemoLink.Field())
    return;
  if (!FMemoLink.Editing())
    FMemoLink.Edit();
  FMemoLink.Modified();
}

QString TMemoDBViewForm::MemoValue() const {
  QString text = DBMemo->toPlainText();
  if (FLineBreak != QLatin1String("\n"))
    text.replace(u'\n', FLineBreak);
  return text;
}

void TMemoDBViewForm::WriteMemo() {
  if (TPgField* field = FMemoLink.Field())
    field->SetAsString(MemoValue());
}

void TMemoDBViewForm::PostEdits() {
  if (DBMemo->document()->isModified() && FDataLink && FDataLink->Editing())
    if (TPgField* field = Field()) {
      field->SetAsString(MemoValue());
      DBMemo->document()->setModified(false);
    }
}

void TMemoDBViewForm::WriteValueFile(const TPgField* field, const QString& fileName) {
  WriteFileBytes(fileName, JoinLines(SplitLines(field->AsString())).toUtf8());
}

void TMemoDBViewForm::ReadValueFile(const QString& fileName) {
  const QString text = JoinLines(SplitLines(DecodeFileText(ReadFileBytes(fileName))));
  EditField()->SetAsString(text);
}

void TMemoDBViewForm::ChooseFont() {
  dlgFontText->setCurrentFont(DBMemo->font());
  if (dlgFontText->exec() != QDialog::Accepted)
    return;
  DBMemo->setFont(dlgFontText->selectedFont());
  WriteRegString(QLatin1String(FontKey), QLatin1String(FontValue),
                 FontToText(DBMemo->font(), FFontColor, true));
}

bool TMemoDBViewForm::FindNext() {
  if (FFindText.isEmpty())
    return false;
  if (DBMemo->find(FFindText))
    return true;
  TMessageService::Information(QStringLiteral("Search string \"%1\" not found.").arg(FFindText),
                               this);
  return false;
}

void TMemoDBViewForm::SearchFindExecute() {
  QString text = FFindText;
  if (!TMessageService::Input(QStringLiteral("Find"), QStringLiteral("Find what:"), text, this))
    return;
  FFindText = text;
  FindNext();
}

void TMemoDBViewForm::SearchFindNextExecute() {
  if (FFindText.isEmpty())
    SearchFindExecute();
  else
    FindNext();
}

void TMemoDBViewForm::SearchReplaceExecute() {
  QString find = FFindText;
  if (!TMessageService::Input(QStringLiteral("Replace"), QStringLiteral("Find what:"), find,
                              this) ||
      find.isEmpty())
    return;
  QString replacement;
  if (!TMessageService::Input(QStringLiteral("Replace"), QStringLiteral("Replace with:"),
                              replacement, this))
    return;
  FFindText = find;
  if (DBMemo->isReadOnly())
    return;
  // Every occurrence from the start, as one step the user can undo.
  QTextCursor edit(DBMemo->document());
  edit.beginEditBlock();
  int count = 0;
  QTextCursor at = DBMemo->document()->find(find, 0);
  while (!at.isNull()) {
    at.insertText(replacement);
    ++count;
    at = DBMemo->document()->find(find, at.position());
  }
  edit.endEditBlock();
  if (count == 0)
    TMessageService::Information(QStringLiteral("Search string \"%1\" not found.").arg(find), this);
}
