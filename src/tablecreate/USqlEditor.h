#pragma once

// QScintilla's headers use the bare signal and slot keywords, which this
// program switches off; they are lent to these headers only.
#define signals Q_SIGNALS
#define slots Q_SLOTS
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#undef signals
#undef slots

// SQL highlighting in "Courier New" for the editors of table creation.
void SetupSqlEditor(QsciScintilla* editor, bool readOnly);
