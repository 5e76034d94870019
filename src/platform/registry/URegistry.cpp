#include "URegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

#include "UException.h"

namespace {

// Only the characters that would break a line or a section header are
// percent-encoded, so the file stays readable.
bool NeedsEscape(QChar c, bool inValue) {
  ushort u = c.unicode();
  if (u < 0x20 || u == 0x7F || u == '%')
    return true;
  return !inValue && (u == '\\' || u == '[' || u == ']' || u == '=');
}

QString Encode(const QString& s, bool inValue) {
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    if (NeedsEscape(c, inValue))
      r += QString::asprintf("%%%02X", c.unicode());
    else
      r += c;
  }
  return r;
}

QString Decode(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (int i = 0; i < s.size(); ++i) {
    if (s[i] == u'%' && i + 2 < s.size()) {
      bool ok = false;
      ushort v = s.mid(i + 1, 2).toUShort(&ok, 16);
      if (ok) {
        r += QChar(v);
        i += 2;
        continue;
      }
    }
    r += s[i];
  }
  return r;
}

QString EncodePath(const QString& path) {
  QStringList parts = path.split(u'\\');
  for (QString& p : parts)
    p = Encode(p, false);
  return parts.join(u'\\');
}

QString DecodePath(const QString& text) {
  QStringList parts = text.split(u'\\');
  for (QString& p : parts)
    p = Decode(p);
  return parts.join(u'\\');
}

QString ParentOf(const QString& path) {
  int i = path.lastIndexOf(u'\\');
  return i < 0 ? QString() : path.left(i);
}

} // namespace

TRegistry::TRegistry(const QString& fileName) : FFileName(fileName) {}

QString TRegistry::DefaultFileName() {
  QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (base.isEmpty())
    base = QDir::homePath() + QLatin1String("/.config");
  return base + QLatin1String("/Quarnel/registry.ini");
}

QString TRegistry::NormalizePath(const QString& key) {
  QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
  return parts.join(u'\\');
}

void TRegistry::Load() {
  // Inside an update the file cannot change: the lock holder's view is the
  // newest, changes included.
  if (FLockDepth > 0)
    return;
  FKeys.clear();
  QFile f(FFileName);
  if (!f.open(QIODevice::ReadOnly))
    return;
  const QList<QByteArray> lines = f.readAll().split('\n');
  TKey* cur = nullptr;
  for (QByteArray raw : lines) {
    if (raw.endsWith('\r'))
      raw.chop(1);
    QString line = QString::fromUtf8(raw);
    if (line.isEmpty() || line.startsWith(u';'))
      continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      QString path = DecodePath(line.mid(1, line.size() - 2));
      int i = IndexOfKey(path);
      if (i < 0) {
        FKeys.append(TKey{path, {}});
        i = FKeys.size() - 1;
      }
      cur = &FKeys[i];
      continue;
    }
    int eq = line.indexOf(u'=');
    if (!cur || eq < 0)
      continue;
    TValue v;
    v.Name = Decode(line.left(eq));
    QString data = line.mid(eq + 1);
    if (data.startsWith(QLatin1String("dword:"))) {
      v.Kind = TValueKind::DWord;
      v.Number = data.mid(6).toUInt(nullptr, 16);
    } else {
      v.Kind = TValueKind::String;
      v.Text = Decode(data.startsWith(QLatin1String("sz:")) ? data.mid(3) : data);
    }
    cur->Values.append(v);
  }
}

void TRegistry::Save() {
  QString text;
  for (const TKey& k : FKeys) {
    text += u'[' + EncodePath(k.Path) + QLatin1String("]\n");
    for (const TValue& v : k.Values) {
      text += Encode(v.Name, false) + u'=';
      if (v.Kind == TValueKind::DWord)
        text += QString::asprintf("dword:%08x", v.Number);
      else
        text += QLatin1String("sz:") + Encode(v.Text, true);
      text += u'\n';
    }
    text += u'\n';
  }
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  QSaveFile f(FFileName);
  // Saved logons carry enciphered passwords: keep the file private.
  if (!f.open(QIODevice::WriteOnly))
    return;
  f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  f.write(text.toUtf8());
  if (f.commit())
    QFile::setPermissions(FFileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void TRegistry::Update(const std::function<void()>& work) {
  if (FLockDepth > 0) {
    work();
    return;
  }
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  QLockFile lock(FFileName + QLatin1String(".lock"));
  // A lock left by a process that died is taken over at once; one held by
  // a live process past this time is treated as left behind.
  lock.setStaleLockTime(10000);
  if (!lock.tryLock(15000) && lock.error() == QLockFile::LockFailedError)
    // Changing the file unlocked would undo another process's change.
    throw Exception(
        QStringLiteral("Cannot lock the settings file \"%1\": another process holds it.")
            .arg(FFileName));
  // Without a lock file (a folder we cannot write) the change goes ahead
  // and its save fails as quietly as before.
  Load();
  FLockDepth = 1;
  FChanged = false;
  try {
    work();
  } catch (...) {
    // Nothing of a failed update is written.
    FLockDepth = 0;
    Load();
    throw;
  }
  FLockDepth = 0;
  if (FChanged)
    Save();
}

template <class F> void TRegistry::Change(F&& apply) {
  Update([&] {
    apply();
    FChanged = true;
  });
}

int TRegistry::IndexOfKey(const QString& path) const {
  for (int i = 0; i < FKeys.size(); ++i)
    if (FKeys[i].Path.compare(path, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

TRegistry::TKey* TRegistry::FindKey(const QString& path) {
  int i = IndexOfKey(path);
  return i < 0 ? nullptr : &FKeys[i];
}

TRegistry::TValue* TRegistry::FindValue(const QString& name) {
  TKey* k = FindKey(FCurrentKey);
  if (!k)
    return nullptr;
  for (TValue& v : k->Values)
    if (v.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &v;
  return nullptr;
}

void TRegistry::EnsureKey(const QString& path) {
  if (path.isEmpty() || IndexOfKey(path) >= 0)
    return;
  EnsureKey(ParentOf(path));
  FKeys.append(TKey{path, {}});
}

bool TRegistry::OpenKey(const QString& key, bool canCreate) {
  QString path = NormalizePath(key);
  if (path.isEmpty())
    return false;
  Load();
  if (TKey* k = FindKey(path)) {
    FCurrentKey = k->Path;
    return true;
  }
  if (!canCreate)
    return false;
  Change([&] { EnsureKey(path); });
  FCurrentKey = FindKey(path) ? FindKey(path)->Path : QString();
  return !FCurrentKey.isEmpty();
}

void TRegistry::CloseKey() {
  FCurrentKey.clear();
}

bool TRegistry::KeyExists(const QString& key) {
  Load();
  return IndexOfKey(NormalizePath(key)) >= 0;
}

bool TRegistry::DeleteKey(const QString& key) {
  QString path = NormalizePath(key);
  bool found = false;
  Change([&] {
    QString prefix = path + u'\\';
    for (int i = FKeys.size() - 1; i >= 0; --i) {
      const QString& p = FKeys[i].Path;
      if (p.compare(path, Qt::CaseInsensitive) == 0 || p.startsWith(prefix, Qt::CaseInsensitive)) {
        FKeys.removeAt(i);
        found = true;
      }
    }
  });
  return found;
}

QStringList TRegistry::GetKeyNames() {
  QStringList names;
  if (FCurrentKey.isEmpty())
    return names;
  Load();
  QString prefix = FCurrentKey + u'\\';
  for (const TKey& k : FKeys) {
    if (k.Path.startsWith(prefix, Qt::CaseInsensitive)) {
      QString rest = k.Path.mid(prefix.size());
      if (!rest.contains(u'\\'))
        names << rest;
    }
  }
  return names;
}

QStringList TRegistry::GetValueNames() {
  QStringList names;
  Load();
  if (TKey* k = FindKey(FCurrentKey))
    for (const TValue& v : k->Values)
      names << v.Name;
  return names;
}

bool TRegistry::ValueExists(const QString& name) {
  Load();
  return FindValue(name) != nullptr;
}

bool TRegistry::DeleteValue(const QString& name) {
  bool found = false;
  Change([&] {
    if (TKey* k = FindKey(FCurrentKey))
      for (int i = k->Values.size() - 1; i >= 0; --i)
        if (k->Values[i].Name.compare(name, Qt::CaseInsensitive) == 0) {
          k->Values.removeAt(i);
          found = true;
        }
  });
  return found;
}

QString TRegistry::ReadString(const QString& name) {
  Load();
  TValue* v = FindValue(name);
  if (!v)
    throw Exception(QStringLiteral("Failed to get data for '%1'").arg(name));
  if (v->Kind != TValueKind::String)
    throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
  return v->Text;
}

quint32 TRegistry::ReadInteger(const QString& name) {
  Load();
  TValue* v = FindValue(name);
  if (!v)
    throw Exception(QStringLiteral("Failed to get data for '%1'").arg(name));
  if (v->Kind != TValueKind::DWord)
    throw Exception(QStringLiteral("Invalid data type for '%1'").arg(name));
  return v->Number;
}

void TRegistry::WriteString(const QString& name, const QString& value) {
  if (FCurrentKey.isEmpty())
    return;
  Change([&] {
    EnsureKey(FCurrentKey);
    TValue nv{name, TValueKind::String, value, 0};
    if (TValue* v = FindValue(name)) {
      v->Kind = TValueKind::String;
      v->Text = value;
    } else {
      FindKey(FCurrentKey)->Values.append(nv);
    }
  });
}

void TRegistry::WriteInteger(const QString& name, quint32 value) {
  if (FCurrentKey.isEmpty())
    return;
  Change([&] {
    EnsureKey(FCurrentKey);
    if (TValue* v = FindValue(name)) {
      v->Kind = TValueKind::DWord;
      v->Text.clear();
      v->Number = value;
    } else {
      FindKey(FCurrentKey)->Values.append(TValue{name, TValueKind::DWord, QString(), value});
    }
  });
}
