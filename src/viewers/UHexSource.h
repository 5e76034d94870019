#pragma once

#include <QByteArray>
#include <QtGlobal>

// The bytes a hex view shows, read in ranges, so a value need not be in
// memory to be shown: a large object stays on the server.
class THexSource {
public:
  virtual ~THexSource() = default;
  virtual qint64 Size() const = 0;
  // Up to length bytes from offset; fewer only at the end. Throws when the
  // bytes cannot be read.
  virtual QByteArray Read(qint64 offset, qint64 length) = 0;
};
