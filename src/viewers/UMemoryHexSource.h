#pragma once

#include "UHexSource.h"

// Bytes held in memory: shared with the caller and read in place.
class TMemoryHexSource : public THexSource {
public:
  explicit TMemoryHexSource(const QByteArray& data) : FData(data) {}
  const QByteArray& Data() const { return FData; }
  qint64 Size() const override { return FData.size(); }
  QByteArray Read(qint64 offset, qint64 length) override;

private:
  QByteArray FData;
};
