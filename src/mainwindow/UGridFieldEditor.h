#pragma once

#include "UFieldEditor.h"

// The three editors the query window opens from its grid: one for character
// columns, one for byte columns, one for large objects.
enum class TGridFieldEditorKind { String, Binary, Lob };

using TGridFieldEditor = TFieldEditor;
