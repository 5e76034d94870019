#include "UMimeMagic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstring>
#include <mutex>

namespace {

quint32 U32(const uchar* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// A string of the cache at offset, NUL-terminated inside the file.
bool CString(const uchar* base, qint64 size, quint32 offset, QByteArray& out) {
  if (offset >= size)
    return false;
  const void* end = std::memchr(base + offset, 0, size_t(size - offset));
  if (!end)
    return false;
  out = QByteArray(reinterpret_cast<const char*>(base + offset),
                   static_cast<const uchar*>(end) - (base + offset));
  return true;
}

} // namespace

TMimeMagic::TMimeMagic() = default;
TMimeMagic::~TMimeMagic() = default;

bool TMimeMagic::ReadMatchlets(const uchar* base, qint64 size, quint32 count, quint32 offset,
                               int depth, std::vector<TMatchlet>& out) {
  // A broken cache must not send the reader round in circles.
  if (depth > 32 || qint64(offset) + qint64(count) * 32 > size)
    return false;
  out.resize(count);
  for (quint32 i = 0; i < count; ++i) {
    const uchar* p = base + offset + i * 32;
    TMatchlet& m = out[i];
    m.RangeStart = U32(p);
    m.RangeLength = U32(p + 4);
    const quint32 valueLength = U32(p + 12);
    const quint32 valueOffset = U32(p + 16);
    const quint32 maskOffset = U32(p + 20);
    if (qint64(valueOffset) + valueLength > size ||
        (maskOffset && qint64(maskOffset) + valueLength > size))
      return false;
    m.Value = QByteArray(reinterpret_cast<const char*>(base + valueOffset), valueLength);
    if (maskOffset)
      m.Mask = QByteArray(reinterpret_cast<const char*>(base + maskOffset), valueLength);
    if (!ReadMatchlets(base, size, U32(p + 24), U32(p + 28), depth + 1, m.Children))
      return false;
  }
  return true;
}

bool TMimeMagic::Load(const QString& cachePath) {
  FMatches.clear();
  QFile f(cachePath);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray all = f.readAll();
  const auto* base = reinterpret_cast<const uchar*>(all.constData());
  const qint64 size = all.size();
  // Versions 1.1 and 1.2 share the layout of the magic list.
  if (size < 40 || base[0] != 0 || base[1] != 1 || base[2] != 0 || base[3] < 1 || base[3] > 2)
    return false;
  const quint32 list = U32(base + 24);
  if (qint64(list) + 12 > size)
    return false;
  const quint32 count = U32(base + list);
  const quint32 first = U32(base + list + 8);
  if (qint64(first) + qint64(count) * 16 > size)
    return false;
  std::vector<TMatch> matches(count);
  for (quint32 i = 0; i < count; ++i) {
    const uchar* p = base + first + i * 16;
    QByteArray type;
    if (!CString(base, size, U32(p + 4), type) ||
        !ReadMatchlets(base, size, U32(p + 8), U32(p + 12), 0, matches[i].Matchlets))
      return false;
    matches[i].Type = QString::fromLatin1(type);
  }
  FMatches = std::move(matches);
  return true;
}

bool TMimeMagic::MatchOne(const TMatchlet& m, QByteArrayView data) {
  const qint64 length = m.Value.size();
  const char* value = m.Value.constData();
  // Most rules look at one offset: the first byte decides nearly always.
  if (m.RangeLength == 1 && m.Mask.isEmpty()) {
    if (m.RangeStart + length > data.size())
      return false;
    const char* at = data.data() + m.RangeStart;
    return length == 0 || (at[0] == value[0] && std::memcmp(at, value, size_t(length)) == 0);
  }
  // The value may start at any of RangeLength offsets from RangeStart.
  const qint64 end = qMin<qint64>(data.size(), m.RangeStart + m.RangeLength - 1 + length);
  if (m.RangeLength < 1 || m.RangeStart + length > end)
    return false;
  if (length == 0)
    return true;
  const char* from = data.data() + m.RangeStart;
  const qint64 window = end - m.RangeStart;
  if (m.Mask.isEmpty())
    return ::memmem(from, size_t(window), value, size_t(length)) != nullptr;
  const char* mask = m.Mask.constData();
  for (qint64 at = 0; at + length <= window; ++at) {
    qint64 k = 0;
    while (k < length && ((from[at + k] & mask[k]) == (value[k] & mask[k])))
      ++k;
    if (k == length)
      return true;
  }
  return false;
}

bool TMimeMagic::MatchAny(const std::vector<TMatchlet>& matchlets, QByteArrayView data) {
  // One matchlet of a level must match, and then one of its children.
  for (const TMatchlet& m : matchlets)
    if (MatchOne(m, data) && (m.Children.empty() || MatchAny(m.Children, data)))
      return true;
  return false;
}

QString TMimeMagic::Match(QByteArrayView data) const {
  for (const TMatch& match : FMatches)
    if (MatchAny(match.Matchlets, data))
      return match.Type;
  return QString();
}

void TMimeMagic::Place(const TMatchlet& m, bool atEnd, QByteArray& data) {
  const qint64 at = m.RangeStart + (atEnd ? m.RangeLength - 1 : 0);
  if (data.size() < at + m.Value.size())
    data.append(QByteArray(at + m.Value.size() - data.size(), '\0'));
  for (qint64 k = 0; k < m.Value.size(); ++k) {
    const char mask = m.Mask.isEmpty() ? char(0xFF) : m.Mask[k];
    data[at + k] = char((m.Value[k] & mask) | (data[at + k] & ~mask));
  }
  if (!m.Children.empty())
    Place(m.Children.front(), atEnd, data);
}

std::vector<QByteArray> TMimeMagic::Examples() const {
  std::vector<QByteArray> examples;
  for (const TMatch& match : FMatches)
    for (const TMatchlet& m : match.Matchlets)
      for (bool atEnd : {false, true}) {
        QByteArray data;
        Place(m, atEnd, data);
        examples.push_back(data);
      }
  return examples;
}

const TMimeMagic* TMimeMagic::System() {
  // Found once per process, as QMimeDatabase finds its folders.
  static std::unique_ptr<TMimeMagic> system;
  static std::once_flag once;
  std::call_once(once, [] {
    if (!qEnvironmentVariableIsEmpty("QT_NO_MIME_CACHE"))
      return;
    const QStringList dirs =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime"),
                                  QStandardPaths::LocateDirectory);
    // Without the freedesktop package Qt adds a database of its own.
    if (dirs.size() != 1 ||
        !QFileInfo::exists(dirs[0] + QStringLiteral("/packages/freedesktop.org.xml")))
      return;
    auto magic = std::make_unique<TMimeMagic>();
    if (magic->Load(dirs[0] + QStringLiteral("/mime.cache")))
      system = std::move(magic);
  });
  return system.get();
}
