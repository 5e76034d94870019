#include "UMRUList.h"

#include "UException.h"
#include "URegistry.h"

namespace {
void Open(TRegistry& reg, const QString& key) {
  if (!reg.OpenKey(key, true))
    throw Exception(QStringLiteral("Cannot open the registry key \"%1\"").arg(key));
}
} // namespace

QStringList TMRUList::Items() const {
  TRegistry reg;
  Open(reg, FKey);
  return ReadItems(reg);
}

QStringList TMRUList::ReadItems(TRegistry& reg) const {
  QStringList items;
  for (int i = 1; i <= FCapacity; ++i) {
    QString name = QString::number(i);
    if (!reg.ValueExists(name))
      break;
    QString path = reg.ReadString(name);
    if (!path.isEmpty())
      items << path;
  }
  return items;
}

bool TMRUList::IsStoredAs(TRegistry& reg, const QStringList& items) const {
  for (int i = 0; i < FCapacity; ++i) {
    const QString name = QString::number(i + 1);
    const bool stored = reg.ValueExists(name);
    if (i >= items.size() ? stored : !stored || reg.ReadString(name) != items[i])
      return false;
  }
  return true;
}

void TMRUList::Add(const QString& path) {
  TRegistry reg;
  // Read and rewrite as one step: runs started together each keep their
  // entry.
  reg.Update([&] {
    Open(reg, FKey);
    QStringList items = ReadItems(reg);
    items.removeAll(path);
    items.prepend(path);
    while (items.size() > FCapacity)
      items.removeLast();
    // A task run again and again (a nightly job) is first already; the
    // settings file is then left as it is, unwritten.
    if (IsStoredAs(reg, items))
      return;
    for (int i = 0; i < FCapacity; ++i) {
      QString name = QString::number(i + 1);
      if (i < items.size())
        reg.WriteString(name, items[i]);
      else if (reg.ValueExists(name))
        reg.DeleteValue(name);
    }
  });
}
