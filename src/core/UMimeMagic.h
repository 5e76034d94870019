#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

class QFile;

// The magic rules of a shared-mime-info cache ("mime.cache"), matched as
// QMimeDatabase matches them (the first rule, in the cache's order of
// priority, that the data satisfies) but with each ranged search done by
// memmem instead of a compare per offset: QMimeDatabase spends 50 to 250
// microseconds on a value, more than exporting a small value costs.
class TMimeMagic {
public:
  TMimeMagic();
  ~TMimeMagic();

  // Reads the rules; false (and no rules) for a file that is missing or no
  // cache of a version this reader knows.
  bool Load(const QString& cachePath);
  bool IsLoaded() const { return !FMatches.empty(); }

  // The type of the first rule the data satisfies; empty when none does.
  QString Match(QByteArrayView data) const;

  // Heads that satisfy the rules (each level's first matchlet placed at the
  // start and at the end of its range), to hold this matcher against
  // another.
  std::vector<QByteArray> Examples() const;

  // The one rule set the system's database consists of, as QMimeDatabase
  // would find it now; null when the database is made of anything else
  // (several folders, no cache, Qt's own copy), where only QMimeDatabase
  // itself gives its answers.
  static const TMimeMagic* System();

private:
  // The rules live in flat arrays, so matching walks memory in order: each
  // level's matchlets side by side, values and masks in one block.
  struct TMatchlet {
    qint32 RangeStart = 0;
    qint32 RangeLength = 0;
    qint32 Value = 0; // in FBytes
    qint32 Mask = -1; // in FBytes; -1: none
    qint32 Length = 0;
    qint32 FirstChild = 0; // in FMatchlets
    qint32 ChildCount = 0;
  };
  struct TMatch {
    QString Type;
    qint32 First = 0;
    qint32 Count = 0;
  };

  void Place(const TMatchlet& m, bool atEnd, QByteArray& data) const;
  bool MatchAny(qint32 first, qint32 count, QByteArrayView data) const;
  bool MatchOne(const TMatchlet& m, QByteArrayView data) const;
  // Reads count matchlets at offset into a block of FMatchlets from at on.
  bool ReadMatchlets(const uchar* base, qint64 size, quint32 count, quint32 offset, int depth,
                     qint32 at);

  // Builds the first-byte index below.
  void Index();

  QByteArray FBytes;
  std::vector<TMatchlet> FMatchlets;
  std::vector<TMatch> FMatches;
  // Most rules test bytes at fixed offsets: a rule can match only when the
  // data holds the first byte of one of its values there (under the value's
  // mask). For each such offset, FByByte[FFirst[k] + byte] ..
  // FByByte[FFirst[k] + byte + 1] are the positions in FCandidates of the
  // rules it lets through. Values searched for in a range are grouped by
  // their first byte, whose places in the data are found once for the
  // group. Rules with masked values searched for in a range are always
  // tried (FAlways, a bit per rule).
  struct TRangeGroup {
    char Byte = 0;
    qint32 From = 0, To = 0;                        // where the group's values may start
    std::vector<std::pair<qint32, qint32>> Members; // matchlet, rule
    // Members[0 .. BySecond[0]) are values of one byte; those whose second
    // byte is b are Members[BySecond[b] .. BySecond[b + 1]).
    std::vector<qint32> BySecond;
  };
  std::vector<qint32> FOffsets;
  std::vector<qint32> FFirst;
  std::vector<qint32> FByByte;
  std::vector<qint32> FCandidates;
  std::vector<TRangeGroup> FRangeGroups;
  std::vector<quint64> FAlways;
};
