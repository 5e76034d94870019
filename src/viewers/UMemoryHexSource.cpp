#include "UMemoryHexSource.h"

QByteArray TMemoryHexSource::Read(qint64 offset, qint64 length) {
  if (offset < 0 || length <= 0 || offset >= FData.size())
    return QByteArray();
  // A window on the held bytes; the source outlives the pages read from it.
  return QByteArray::fromRawData(FData.constData() + offset, qMin(length, FData.size() - offset));
}
