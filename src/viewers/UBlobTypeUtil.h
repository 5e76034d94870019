#pragma once

#include <QByteArray>
#include <QString>

class TPgField;

// Tests on the start of a field's value, used to choose a viewer.

// The first chars characters of the value read as text; only the head of
// the value is read, so a value of any size answers at once.
QString ValueHead(const TPgField* field, int chars);
// The value starts with "{\rtf", after optional blanks or a byte-order
// mark; false for NULL.
bool IsRtfValue(const TPgField* field);
// The value begins with "%PDF"; false for NULL.
bool IsPdfValue(const TPgField* field);
// The first bytes of the value (at most bytes of them), as a file of it
// would begin; only the head of a large object is read. Empty for NULL.
QByteArray ValueHeadBytes(const TPgField* field, int bytes);
