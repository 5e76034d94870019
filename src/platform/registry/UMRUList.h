#pragma once

#include <QString>
#include <QStringList>

class TRegistry;

// A most-recently-used list of paths under a registry key: newest first, at
// most Capacity entries, kept as string values "1" ... "10".
class TMRUList {
public:
  explicit TMRUList(const QString& key = QString(), int capacity = 10)
      : FKey(key), FCapacity(capacity) {}

  void SetKey(const QString& key) { FKey = key; }
  const QString& Key() const { return FKey; }
  int Capacity() const { return FCapacity; }

  // Both throw Exception when the key cannot be opened.
  QStringList Items() const;
  // Puts the path first; an entry already listed moves to the front. Other
  // processes adding at the same time each keep their entry.
  void Add(const QString& path);

private:
  QStringList ReadItems(TRegistry& reg) const;
  // Whether the list's values hold exactly these items, in order.
  bool IsStoredAs(TRegistry& reg, const QStringList& items) const;

  QString FKey;
  int FCapacity;
};
