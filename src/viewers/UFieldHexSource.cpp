/*
 * Serves a field's bytes in ranges through the field itself; the size is taken once, at
 * construction.
 */
#include "UFieldHexSource.h"

#include "UPgField.h"

TFieldHexSource::TFieldHexSource(const TPgField* field) : FField(field), FSize(field->DataSize()) {}

QByteArray TFieldHexSource::Read(qint64 offset, qint64 length) {
  return FField->ReadRange(offset, length);
}
