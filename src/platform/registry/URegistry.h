#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>

// The per-user typed store that stands in for HKEY_CURRENT_USER: string and
// DWORD values under key paths such as "Software\Quarnel\Sorvanto". Key paths
// and value names compare without letter case. Everything lives in one file,
// rewritten atomically with mode 0600 after each change and read afresh when
// a key is opened, so several processes see each other's writes.
class TRegistry {
public:
  enum class TValueKind { String, DWord };

  explicit TRegistry(const QString& fileName = DefaultFileName());

  // $XDG_CONFIG_HOME/Quarnel/registry.ini (XDG default ~/.config).
  static QString DefaultFileName();

  const QString& FileName() const { return FFileName; }

  // Runs a read-modify-write of several calls on this object under the
  // file's cross-process lock, so no other process changes the file in
  // between; work uses this object only (another one would wait for the
  // lock this one holds). Throws Exception when another process keeps the
  // lock.
  void Update(const std::function<void()>& work);

  // Opens a key; with canCreate the key and every missing parent is created.
  bool OpenKey(const QString& key, bool canCreate);
  void CloseKey();
  bool HasCurrentKey() const { return !FCurrentKey.isEmpty(); }
  QString CurrentPath() const { return FCurrentKey; }

  bool KeyExists(const QString& key);
  bool DeleteKey(const QString& key);
  // Names of the direct sub-keys of the open key, in the order they were made.
  QStringList GetKeyNames();
  QStringList GetValueNames();

  bool ValueExists(const QString& name);
  bool DeleteValue(const QString& name);
  // Reads throw Exception "Failed to get data for 'name'" when the value is
  // missing and "Invalid data type for 'name'" when it has the other kind.
  QString ReadString(const QString& name);
  quint32 ReadInteger(const QString& name);
  bool ReadBool(const QString& name) { return ReadInteger(name) != 0; }
  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, quint32 value);
  void WriteBool(const QString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

private:
  struct TValue {
    QString Name;
    TValueKind Kind = TValueKind::String;
    QString Text;
    quint32 Number = 0;
  };
  struct TKey {
    QString Path;
    QList<TValue> Values;
  };

  void Load();
  void Save();
  // Runs a change under the file lock against the newest file content; on
  // its own it is saved at once, inside Update with the update.
  template <class F> void Change(F&& apply);
  int IndexOfKey(const QString& path) const;
  TKey* FindKey(const QString& path);
  TValue* FindValue(const QString& name);
  void EnsureKey(const QString& path);

  static QString NormalizePath(const QString& key);

  QString FFileName;
  QString FCurrentKey;
  QList<TKey> FKeys;
  int FLockDepth = 0;
  bool FChanged = false;
};
