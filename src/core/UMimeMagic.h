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
  struct TMatchlet {
    qint64 RangeStart = 0;
    qint64 RangeLength = 0;
    QByteArray Value;
    QByteArray Mask; // empty: none
    std::vector<TMatchlet> Children;
  };
  struct TMatch {
    QString Type;
    std::vector<TMatchlet> Matchlets;
  };

  static void Place(const TMatchlet& m, bool atEnd, QByteArray& data);
  static bool MatchAny(const std::vector<TMatchlet>& matchlets, QByteArrayView data);
  static bool MatchOne(const TMatchlet& m, QByteArrayView data);
  bool ReadMatchlets(const uchar* base, qint64 size, quint32 count, quint32 offset, int depth,
                     std::vector<TMatchlet>& out);

  std::vector<TMatch> FMatches;
};
