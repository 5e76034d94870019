#include "UMyIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "UException.h"
#include "UFileUtils.h"
#include "UStringList.h"
#include "UStringUtils.h"

namespace {

bool IsSectionHeader(const QString& line, QString* name) {
  QString t = Trim(line);
  if (!t.startsWith(u'[') || !t.endsWith(u']'))
    return false;
  if (name)
    *name = Trim(t.mid(1, t.size() - 2));
  return true;
}

// Values are read without surrounding blanks, as the system's profile
// functions do.
QString TrimBlanks(const QString& s) {
  int b = 0, e = s.size();
  while (b < e && (s[b] == u' ' || s[b] == u'\t'))
    ++b;
  while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
    --e;
  return s.mid(b, e - b);
}

} // namespace

TMyIniFile::TMyIniFile(const QString& fileName) : FFileName(fileName) {}

QStringList TMyIniFile::LoadLines() const {
  QFile f(FFileName);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  TStringList l;
  l.SetText(DecodeText(f.readAll()));
  return l.Lines();
}

void TMyIniFile::SaveLines(const QStringList& lines) {
  QString dir = QFileInfo(FFileName).absolutePath();
  QDir().mkpath(dir);
  QFile::Permissions keep = QFileInfo::exists(FFileName)
                                ? QFile::permissions(FFileName)
                                : (QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                   QFileDevice::ReadGroup | QFileDevice::ReadOther);
  if (FPrivate)
    keep = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly))
    throw Exception(
        QStringLiteral("Cannot create file \"%1\". %2").arg(FFileName, f.errorString()));
  f.setPermissions(keep);
  TStringList l(lines);
  QByteArray data = l.Text().toUtf8();
  if (f.write(data) != data.size() || !f.commit())
    throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(FFileName, f.errorString()));
  QFile::setPermissions(FFileName, keep);
}

int TMyIniFile::FindSection(const QStringList& lines, const QString& section, int* end) {
  int start = -1;
  for (int i = 0; i < lines.size(); ++i) {
    QString name;
    if (!IsSectionHeader(lines[i], &name))
      continue;
    if (start >= 0) {
      if (end)
        *end = i;
      return start;
    }
    if (name.compare(Trim(section), Qt::CaseInsensitive) == 0)
      start = i;
  }
  if (end)
    *end = lines.size();
  return start;
}

bool TMyIniFile::SplitKey(const QString& line, QString* key, QString* value) {
  QString t = TrimLeft(line);
  if (t.isEmpty() || t.startsWith(u';'))
    return false;
  int eq = t.indexOf(u'=');
  if (eq < 0)
    return false;
  if (key)
    *key = TrimBlanks(t.left(eq));
  if (value)
    *value = TrimBlanks(t.mid(eq + 1));
  return true;
}

int TMyIniFile::FindKey(const QStringList& lines, int start, int end, const QString& key) {
  for (int i = start; i < end; ++i) {
    QString k;
    if (SplitKey(lines[i], &k, nullptr) && k.compare(TrimBlanks(key), Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QString TMyIniFile::ReadString(const QString& section, const QString& key,
                               const QString& def) const {
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  if (s < 0)
    return def;
  int k = FindKey(lines, s + 1, end, key);
  if (k < 0)
    return def;
  QString value;
  SplitKey(lines[k], nullptr, &value);
  return value;
}

int TMyIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
  QString v = ReadString(section, key, QString());
  return v.isEmpty() ? def : StrToIntDef(v, def);
}

bool TMyIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void TMyIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  QString entry = TrimBlanks(key) + u'=' + value;
  if (s < 0) {
    if (!lines.isEmpty() && !Trim(lines.last()).isEmpty())
      lines.append(QString());
    lines.append(u'[' + Trim(section) + u']');
    lines.append(entry);
  } else {
    int k = FindKey(lines, s + 1, end, key);
    if (k >= 0) {
      lines[k] = entry;
    } else {
      // After the section's last key, before the blank lines that part it
      // from the next section.
      int at = end;
      while (at > s + 1 && Trim(lines[at - 1]).isEmpty())
        --at;
      lines.insert(at, entry);
    }
  }
  SaveLines(lines);
}

void TMyIniFile::WriteInteger(const QString& section, const QString& key, int value) {
  WriteString(section, key, QString::number(value));
}

void TMyIniFile::WriteBool(const QString& section, const QString& key, bool value) {
  WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TMyIniFile::SectionExists(const QString& section) const {
  return FindSection(LoadLines(), section, nullptr) >= 0;
}

bool TMyIniFile::ValueExists(const QString& section, const QString& key) const {
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  return s >= 0 && FindKey(lines, s + 1, end, key) >= 0;
}

QStringList TMyIniFile::ReadSections() const {
  QStringList result;
  for (const QString& l : LoadLines()) {
    QString name;
    if (IsSectionHeader(l, &name))
      result << name;
  }
  return result;
}

QStringList TMyIniFile::ReadSection(const QString& section) const {
  QStringList result;
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  for (int i = s < 0 ? end : s + 1; i < end; ++i) {
    QString k;
    if (SplitKey(lines[i], &k, nullptr))
      result << k;
  }
  return result;
}

QStringList TMyIniFile::ReadSectionValues(const QString& section) const {
  QStringList result;
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  for (int i = s < 0 ? end : s + 1; i < end; ++i) {
    QString k, v;
    if (SplitKey(lines[i], &k, &v))
      result << k + u'=' + v;
  }
  return result;
}

void TMyIniFile::EraseSection(const QString& section) {
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  if (s < 0)
    return;
  lines.erase(lines.begin() + s, lines.begin() + end);
  SaveLines(lines);
}

void TMyIniFile::DeleteKey(const QString& section, const QString& key) {
  QStringList lines = LoadLines();
  int end = 0;
  int s = FindSection(lines, section, &end);
  if (s < 0)
    return;
  int k = FindKey(lines, s + 1, end, key);
  if (k < 0)
    return;
  lines.removeAt(k);
  SaveLines(lines);
}
