#pragma once

#include <QVariant>

class QBuffer;

// A byte column's value and the memory stream the hex viewer shows.

// An empty stream gives NULL; otherwise the stream's bytes from position 0.
QVariant StreamToVariant(QBuffer* stream);
// NULL empties the stream; otherwise the stream holds the value's bytes
// and stands at position 0.
void VariantToStream(const QVariant& value, QBuffer* stream);
