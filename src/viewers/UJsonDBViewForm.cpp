#include "UJsonDBViewForm.h"

#include <QVBoxLayout>

// QScintilla's headers use the bare signal and slot keywords, which this
// program switches off; they are lent to these headers only.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

#include "UPgField.h"

TJsonDBViewForm::TJsonDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "JsonDBViewForm", QStringLiteral("JSON")) {
  edtFileContent = new QsciScintilla(this);
  edtFileContent->setObjectName(QStringLiteral("edtFileContent"));
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::Monospace);
  auto* lexer = new QsciLexerJavaScript(edtFileContent);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  edtFileContent->setLexer(lexer);
  edtFileContent->setUtf8(true);
  edtFileContent->setReadOnly(true);
  edtFileContent->setMarginWidth(0, QStringLiteral("00000"));
  edtFileContent->setMarginLineNumbers(0, true);
  Layout()->addWidget(edtFileContent);
}

QString TJsonDBViewForm::GetFileFilter() const {
  return QStringLiteral(
      "Json file (*.js;*.json)|*.js;*.json|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

void TJsonDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  TPgField* field = Field();
  // The program's single-byte code page is UTF-8.
  QString text;
  if (field && !field->IsNull()) {
    const QByteArrayView raw = field->RawData();
    text = raw.data() ? QString::fromUtf8(raw) : QString::fromUtf8(field->AsBytes());
  }
  // The editor is read-only to the user, not to the program.
  edtFileContent->setReadOnly(false);
  edtFileContent->setText(text);
  edtFileContent->setReadOnly(true);
}
