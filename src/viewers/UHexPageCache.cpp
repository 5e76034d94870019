/*
 * Keeps up to MaxPages pages of PageSize bytes read from a hex source, most recently used first,
 * and serves byte ranges from them. SetSource drops every page and resets the count of bytes read.
 */
#include "UHexPageCache.h"

#include <algorithm>

#include "UHexSource.h"

void THexPageCache::SetSource(std::shared_ptr<THexSource> source) {
  FPages.clear();
  FSource = std::move(source);
  FSize = FSource ? FSource->Size() : 0;
  FBytesRead = 0;
}

const QByteArray& THexPageCache::Page(qint64 index) {
  for (size_t i = 0; i < FPages.size(); ++i)
    if (FPages[i].Index == index) {
      // A hit moves the page to the front, so the last page is the one dropped on a miss.
      if (i > 0)
        std::rotate(FPages.begin(), FPages.begin() + i, FPages.begin() + i + 1);
      return FPages.front().Data;
    }
  const qint64 at = index * PageSize;
  QByteArray data = FSource->Read(at, qMin(PageSize, FSize - at));
  FBytesRead += data.size();
  if (int(FPages.size()) >= MaxPages)
    FPages.pop_back();
  FPages.insert(FPages.begin(), TPage{index, std::move(data)});
  return FPages.front().Data;
}

QByteArray THexPageCache::Bytes(qint64 offset, qint64 length) {
  if (!FSource || offset < 0 || offset >= FSize || length <= 0)
    return QByteArray();
  length = qMin(length, FSize - offset);
  QByteArray out;
  out.reserve(length);
  while (length > 0) {
    // Example: offset 65530 with length 10 takes 6 bytes from page 0 and 4 from page 1.
    const QByteArray& page = Page(offset / PageSize);
    const qint64 from = offset % PageSize;
    const qint64 n = qMin(length, qint64(page.size()) - from);
    // A source that gives less than its size said ends the bytes there.
    if (n <= 0)
      break;
    out.append(page.constData() + from, n);
    offset += n;
    length -= n;
  }
  return out;
}
