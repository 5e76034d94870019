#pragma once

#include "UHexSource.h"

class TPgField;

// A field's value read in ranges where it is stored: for a large object,
// from the server, piece by piece as the view needs it.
class TFieldHexSource : public THexSource {
public:
  explicit TFieldHexSource(const TPgField* field);
  qint64 Size() const override { return FSize; }
  QByteArray Read(qint64 offset, qint64 length) override;

private:
  const TPgField* FField;
  qint64 FSize;
};
