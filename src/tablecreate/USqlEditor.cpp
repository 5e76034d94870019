/*
 * Gives a QScintilla editor SQL highlighting in a 10-point monospaced font, read-only or editable.
 */
#include "USqlEditor.h"

void SetupSqlEditor(QsciScintilla* editor, bool readOnly) {
  QFont font(QStringLiteral("Courier New"), 10);
  font.setStyleHint(QFont::TypeWriter);
  // The lexer is parented to the editor, so Qt deletes it with the editor.
  auto* lexer = new QsciLexerSQL(editor);
  lexer->setDefaultFont(font);
  lexer->setFont(font);
  editor->setLexer(lexer);
  editor->setUtf8(true);
  editor->setReadOnly(readOnly);
}
