/*
 * Moves a byte column's value between a QVariant and a QBuffer, with an empty buffer and NULL
 * standing for each other.
 */
#include "UStreamUtil.h"

#include <QBuffer>

QVariant StreamToVariant(QBuffer* stream) {
  Q_ASSERT_X(stream, "UStreamUtil", "no stream");
  if (stream->size() == 0)
    return QVariant();
  return QVariant(stream->data());
}

void VariantToStream(const QVariant& value, QBuffer* stream) {
  Q_ASSERT_X(stream, "UStreamUtil", "no stream");
  // QBuffer does not replace the data of an open buffer, so the buffer is closed first.
  if (stream->isOpen())
    stream->close();
  stream->setData(value.isNull() ? QByteArray() : value.toByteArray());
  stream->open(QIODevice::ReadWrite);
  stream->seek(0);
}
