#pragma once

#include <QByteArray>
#include <memory>
#include <vector>

class THexSource;

// The pages of a hex source last read, so painting a screen reads from
// the source once and memory stays the same whatever the source's size.
// The page used longest ago is dropped first.
class THexPageCache {
public:
  static constexpr qint64 PageSize = qint64(64) << 10;
  static constexpr int MaxPages = 16;

  void SetSource(std::shared_ptr<THexSource> source);
  const std::shared_ptr<THexSource>& Source() const { return FSource; }
  qint64 Size() const { return FSize; }
  // Up to length bytes from offset (fewer at the end); throws when the
  // source cannot be read.
  QByteArray Bytes(qint64 offset, qint64 length);
  // Bytes read from the source since SetSource.
  qint64 BytesRead() const { return FBytesRead; }

private:
  struct TPage {
    qint64 Index;
    QByteArray Data;
  };
  const QByteArray& Page(qint64 index);

  std::shared_ptr<THexSource> FSource;
  qint64 FSize = 0;
  qint64 FBytesRead = 0;
  // Most recently used first.
  std::vector<TPage> FPages;
};
