/*
 * Reads the magic section of a shared-mime-info mime.cache and names the MIME type of a byte head
 * by its rules. Load copies every match and its matchlet tree into flat arrays (FMatches and
 * FMatchlets, with values and masks in FBytes). Index then builds a prefilter: per-offset byte
 * tables, first-byte range groups, and a bitset of rules that cannot be indexed. Match marks the
 * rules the data's bytes let through, runs the full recursive test on them in cache order, and
 * returns the first type found. Examples builds sample heads from the rules, and System loads the
 * system cache once per process.
 */
#include "UMimeMagic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Cache numbers are big-endian: bytes 00 00 01 02 read as 258.
quint32 U32(const uchar* p) {
  return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// A string of the cache at offset, NUL-terminated inside the file.
bool CString(const uchar* base, qint64 size, quint32 offset, QByteArray& out) {
  // An offset at or past the end, or a string with no NUL before the end, fails instead of reading
  // outside the buffer.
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

// Reads count 32-byte records from offset into the slots FMatchlets[at, at + count), which the
// caller reserved. Each record reserves slots for its children at the end of FMatchlets and
// recurses to fill them, so each level's siblings stay contiguous.
bool TMimeMagic::ReadMatchlets(const uchar* base, qint64 size, quint32 count, quint32 offset,
                               int depth, qint32 at) {
  // A broken cache must not send the reader round in circles.
  if (depth > 32 || qint64(offset) + qint64(count) * 32 > size || FMatchlets.size() > 1000000)
    return false;
  for (quint32 i = 0; i < count; ++i) {
    const uchar* p = base + offset + i * 32;
    const quint32 rangeStart = U32(p);
    const quint32 rangeLength = U32(p + 4);
    const quint32 length = U32(p + 12);
    const quint32 value = U32(p + 16);
    const quint32 mask = U32(p + 20);
    // The caps keep ranges and child counts within qint32, and value and mask must lie inside the
    // file; bytes 8 to 11 of the record are not read.
    if (rangeStart > 1u << 30 || rangeLength > 1u << 30 || U32(p + 24) > 65536 ||
        qint64(value) + length > size || (mask && qint64(mask) + length > size))
      return false;
    TMatchlet m;
    m.RangeStart = qint32(rangeStart);
    m.RangeLength = qint32(rangeLength);
    m.Length = qint32(length);
    // Value and Mask are indices into FBytes, which holds copies, so matching does not need the
    // file buffer after Load.
    m.Value = qint32(FBytes.size());
    FBytes.append(reinterpret_cast<const char*>(base + value), length);
    // Mask is set only when the record has one; MatchOne and Index read a negative Mask as none.
    if (mask) {
      m.Mask = qint32(FBytes.size());
      FBytes.append(reinterpret_cast<const char*>(base + mask), length);
    }
    m.ChildCount = qint32(U32(p + 24));
    m.FirstChild = qint32(FMatchlets.size());
    // The resize may move FMatchlets, so the record is stored by index after it and not through a
    // reference.
    FMatchlets.resize(FMatchlets.size() + m.ChildCount);
    FMatchlets[at + i] = m;
    if (!ReadMatchlets(base, size, U32(p + 24), U32(p + 28), depth + 1, m.FirstChild))
      return false;
  }
  return true;
}

// Replaces the loaded rules with those of the cache at cachePath; returns false when the file
// cannot be read or any bound check fails.
bool TMimeMagic::Load(const QString& cachePath) {
  FMatches.clear();
  FMatchlets.clear();
  FBytes.clear();
  QFile f(cachePath);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray all = f.readAll();
  const auto* base = reinterpret_cast<const uchar*>(all.constData());
  const qint64 size = all.size();
  // Versions 1.1 and 1.2 share the layout of the magic list.
  if (size < 40 || base[0] != 0 || base[1] != 1 || base[2] != 0 || base[3] < 1 || base[3] > 2)
    return false;
  // Header offset 24 holds the magic list's offset. The list starts with its match count, and 8
  // bytes further on holds the offset of its first 16-byte match record.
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
    TMatch& match = matches[i];
    // A match record holds its type name's offset at 4, its matchlet count at 8 and its first
    // matchlet's offset at 12; bytes 0 to 3 are not read.
    match.Count = qint32(U32(p + 8));
    match.First = qint32(FMatchlets.size());
    if (U32(p + 8) > 65536 || !CString(base, size, U32(p + 4), type))
      return false;
    FMatchlets.resize(FMatchlets.size() + match.Count);
    if (!ReadMatchlets(base, size, U32(p + 8), U32(p + 12), 0, match.First)) {
      FMatchlets.clear();
      FBytes.clear();
      return false;
    }
    match.Type = QString::fromLatin1(type);
  }
  // FMatches is set only after every match has loaded.
  FMatches = std::move(matches);
  Index();
  return true;
}

// Builds the prefilter Match uses. A rule matches when any top-level matchlet does, so every such
// matchlet must be indexed; otherwise the whole rule goes into FAlways and is tried on all data.
void TMimeMagic::Index() {
  // A value at one offset is indexed by the bytes its first one lets
  // through there (one byte, or all those its mask allows).
  const auto simple = [](const TMatchlet& m) { return m.RangeLength == 1 && m.Length > 0; };
  const auto ranged = [](const TMatchlet& m) {
    return m.RangeLength > 1 && m.Mask < 0 && m.Length > 0;
  };
  // rule index by offset and first byte
  std::vector<std::vector<std::vector<qint32>>> byOffset;
  FOffsets.clear();
  FRangeGroups.clear();
  FAlways.assign((FMatches.size() + 63) / 64, 0);
  for (qint32 i = 0; i < qint32(FMatches.size()); ++i) {
    const TMatch& match = FMatches[i];
    bool always = false;
    for (qint32 k = match.First; k < match.First + match.Count; ++k)
      always = always || !(simple(FMatchlets[k]) || ranged(FMatchlets[k]));
    if (always) {
      FAlways[i / 64] |= quint64(1) << (i % 64);
      continue;
    }
    for (qint32 k = match.First; k < match.First + match.Count; ++k) {
      const TMatchlet& m = FMatchlets[k];
      const char first = FBytes[m.Value];
      if (ranged(m)) {
        auto group = std::find_if(FRangeGroups.begin(), FRangeGroups.end(),
                                  [&](const TRangeGroup& g) { return g.Byte == first; });
        if (group == FRangeGroups.end()) {
          FRangeGroups.push_back({first, m.RangeStart, m.RangeStart, {}, {}});
          group = FRangeGroups.end() - 1;
        }
        group->From = qMin(group->From, m.RangeStart);
        // To is one past the last start offset of any member: a member starting at 2 over 3
        // offsets and another at 10 over 4 give From 2 and To 14.
        group->To = qMax(group->To, m.RangeStart + m.RangeLength);
        group->Members.emplace_back(k, i);
        continue;
      }
      auto at = std::find(FOffsets.begin(), FOffsets.end(), m.RangeStart);
      if (at == FOffsets.end()) {
        FOffsets.push_back(m.RangeStart);
        byOffset.emplace_back(256);
        at = FOffsets.end() - 1;
      }
      // Every byte that passes the mask is listed: mask 0xF0 with first byte 0x50 puts the rule
      // under 0x50 through 0x5F.
      const uchar mask = m.Mask < 0 ? 0xFF : uchar(FBytes[m.Mask]);
      for (int byte = 0; byte < 256; ++byte) {
        if ((byte & mask) != (uchar(first) & mask))
          continue;
        std::vector<qint32>& rules = byOffset[at - FOffsets.begin()][byte];
        // Rules are visited in rising order, so checking the last entry keeps each list sorted and
        // free of repeats.
        if (rules.empty() || rules.back() != i)
          rules.push_back(i);
      }
    }
  }
  // The tables are flattened. Offset k's 256 byte slots start at FFirst[k] in FByByte, and slot s
  // lists its rules in FCandidates[FByByte[s], FByByte[s + 1]).
  FFirst.clear();
  FByByte.clear();
  FCandidates.clear();
  for (const auto& bytes : byOffset) {
    FFirst.push_back(qint32(FByByte.size()));
    for (const std::vector<qint32>& rules : bytes) {
      FByByte.push_back(qint32(FCandidates.size()));
      FCandidates.insert(FCandidates.end(), rules.begin(), rules.end());
    }
  }
  // A closing entry gives the last slot its end; with 2 offsets, FByByte has 513 entries.
  FByByte.push_back(qint32(FCandidates.size()));
  // Each group's values of one byte first, then the others by their second
  // byte.
  for (TRangeGroup& group : FRangeGroups) {
    // One-byte values get -1, so they sort before every second byte.
    const auto second = [&](const std::pair<qint32, qint32>& member) {
      const TMatchlet& m = FMatchlets[member.first];
      return m.Length < 2 ? -1 : qint32(uchar(FBytes[m.Value + 1]));
    };
    std::stable_sort(group.Members.begin(), group.Members.end(),
                     [&](const auto& a, const auto& b) { return second(a) < second(b); });
    // BySecond[b + 1] counts the members whose key is at most b. The members with second byte s
    // are [BySecond[s], BySecond[s + 1]), and the one-byte values are [0, BySecond[0]).
    group.BySecond.assign(257, 0);
    qint32 at = 0;
    for (qint32 b = -1; b < 256; ++b) {
      while (at < qint32(group.Members.size()) && second(group.Members[at]) == b)
        ++at;
      group.BySecond[b + 1] = at;
    }
  }
}

// Tests one matchlet alone, without its children.
bool TMimeMagic::MatchOne(const TMatchlet& m, QByteArrayView data) const {
  const qint64 length = m.Length;
  const char* value = FBytes.constData() + m.Value;
  // Most rules look at one offset: the first byte decides nearly always.
  if (m.RangeLength == 1 && m.Mask < 0) {
    // An empty value matches whenever its offset is at most the data size.
    if (m.RangeStart + length > data.size())
      return false;
    const char* at = data.data() + m.RangeStart;
    return length == 0 || (at[0] == value[0] && std::memcmp(at, value, size_t(length)) == 0);
  }
  // The value may start at any of RangeLength offsets from RangeStart.
  const qint64 end = qMin<qint64>(data.size(), qint64(m.RangeStart) + m.RangeLength - 1 + length);
  // RangeStart 0, RangeLength 3 and Length 2 over 10 bytes give end 4, so the value may start at
  // 0, 1 or 2.
  if (m.RangeLength < 1 || m.RangeStart + length > end)
    return false;
  if (length == 0)
    return true;
  const char* from = data.data() + m.RangeStart;
  const qint64 window = end - m.RangeStart;
  if (m.Mask < 0) {
    // The first byte by memchr, the rest compared where it is: values are
    // short, and memmem's set-up costs more than its search saves.
    const char* last = from + window - length + 1;
    for (const char* at = from; at < last; ++at) {
      at = static_cast<const char*>(std::memchr(at, value[0], size_t(last - at)));
      if (!at)
        return false;
      // When the rest differs, the loop's ++at resumes the search after this byte.
      if ((length == 1 || at[1] == value[1]) && std::memcmp(at, value, size_t(length)) == 0)
        return true;
    }
    return false;
  }
  const char* mask = FBytes.constData() + m.Mask;
  // With a mask, every start offset is compared byte by byte, each byte through its mask.
  for (qint64 at = 0; at + length <= window; ++at) {
    qint64 k = 0;
    while (k < length && ((from[at + k] & mask[k]) == (value[k] & mask[k])))
      ++k;
    if (k == length)
      return true;
  }
  return false;
}

// Recursion depth is bounded by the 32 levels Load accepts.
bool TMimeMagic::MatchAny(qint32 first, qint32 count, QByteArrayView data) const {
  // One matchlet of a level must match, and then one of its children.
  for (qint32 i = first; i < first + count; ++i) {
    const TMatchlet& m = FMatchlets[i];
    if (MatchOne(m, data) && (m.ChildCount == 0 || MatchAny(m.FirstChild, m.ChildCount, data)))
      return true;
  }
  return false;
}

QString TMimeMagic::Match(QByteArrayView data) const {
  // The rules the data's bytes at the indexed offsets let through, and the
  // others, tried in the cache's order: the first that matches wins.
  QVarLengthArray<quint64, 32> candidates(FAlways.begin(), FAlways.end());
  const auto mark = [&](qint32 rule) { candidates[rule / 64] |= quint64(1) << (rule % 64); };
  for (size_t k = 0; k < FOffsets.size(); ++k) {
    // A simple rule whose offset lies past the data cannot match, so marking nothing there loses
    // no rule.
    if (FOffsets[k] >= data.size())
      continue;
    // Picks the slot for the data's byte at this offset among that offset's 256 slots.
    const qint32 slot = FFirst[k] + uchar(data[FOffsets[k]]);
    for (qint32 c = FByByte[slot]; c < FByByte[slot + 1]; ++c)
      mark(FCandidates[c]);
  }
  const char* begin = data.data();
  for (const TRangeGroup& group : FRangeGroups) {
    // Start offsets in [From, min(size, To)) are searched for the group's first byte.
    const char* end = begin + qMin<qsizetype>(data.size(), group.To);
    for (const char* at = begin + group.From; at < end; ++at) {
      at = static_cast<const char*>(std::memchr(at, group.Byte, size_t(end - at)));
      if (!at)
        break;
      const qint32 p = qint32(at - begin);
      // Only the values of one byte and those whose second byte follows
      // are compared.
      const auto check = [&](qint32 from, qint32 to) {
        for (qint32 i = from; i < to; ++i) {
          const auto [matchlet, rule] = group.Members[i];
          const quint64 bit = quint64(1) << (rule % 64);
          if (candidates[rule / 64] & bit)
            continue;
          const TMatchlet& m = FMatchlets[matchlet];
          // Each member keeps its own range; the group's span is only their union.
          if (p < m.RangeStart || p >= m.RangeStart + m.RangeLength || p + m.Length > data.size())
            continue;
          // A hit only marks the rule; MatchAny below still tests it fully, children included.
          if (std::memcmp(at, FBytes.constData() + m.Value, size_t(m.Length)) == 0)
            candidates[rule / 64] |= bit;
        }
      };
      check(0, group.BySecond[0]);
      // At the last byte there is no second byte, and longer values could not fit there.
      if (p + 1 < data.size()) {
        const uchar second = uchar(at[1]);
        check(group.BySecond[second], group.BySecond[second + 1]);
      }
    }
  }
  // Set bits are taken lowest first, so rules are tried in cache order; bits &= bits - 1 clears
  // the bit just used.
  for (qsizetype word = 0; word < candidates.size(); ++word)
    for (quint64 bits = candidates[word]; bits; bits &= bits - 1) {
      const TMatch& match = FMatches[word * 64 + qCountTrailingZeroBits(bits)];
      if (MatchAny(match.First, match.Count, data))
        return match.Type;
    }
  return QString();
}

// Writes a head that satisfies the matchlet and its chain of first children. The value goes at
// RangeStart, or at the range's last offset when atEnd, with zeros as padding: RangeStart 4,
// RangeLength 3, Length 2 with atEnd fills bytes 6 and 7 of an 8-byte head.
void TMimeMagic::Place(const TMatchlet& m, bool atEnd, QByteArray& data) const {
  const qint64 at = m.RangeStart + (atEnd ? m.RangeLength - 1 : 0);
  if (data.size() < at + m.Length)
    data.append(QByteArray(at + m.Length - data.size(), '\0'));
  for (qint64 k = 0; k < m.Length; ++k) {
    const char value = FBytes[m.Value + k];
    const char mask = m.Mask < 0 ? char(0xFF) : FBytes[m.Mask + k];
    // Masked-out bits keep what was already there.
    data[at + k] = char((value & mask) | (data[at + k] & ~mask));
  }
  if (m.ChildCount > 0)
    Place(FMatchlets[m.FirstChild], atEnd, data);
}

// Two heads per top-level matchlet, the range's first and last offsets, in cache order.
std::vector<QByteArray> TMimeMagic::Examples() const {
  std::vector<QByteArray> examples;
  for (const TMatch& match : FMatches)
    for (qint32 i = match.First; i < match.First + match.Count; ++i)
      for (bool atEnd : {false, true}) {
        QByteArray data;
        Place(FMatchlets[i], atEnd, data);
        examples.push_back(data);
      }
  return examples;
}

// Returns nullptr when QT_NO_MIME_CACHE is non-empty, when there is not exactly one mime folder,
// when that folder lacks the freedesktop package, or when its cache fails to load. call_once makes
// the first call's result hold for every thread.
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
