#include "UTaskSession.h"

#include "UTaskFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UException.h"
#include "UMyIniFile.h"
#include "UStringUtils.h"

const char* const TTaskSession::FolderPlaceholder = "select a directory";

void TTaskSession::SaveToFile(const QString& path) {
  FileName = path;
  if (QFile::exists(path)) {
    // A failed backup must not stop the save.
    QFile::remove(path + QLatin1String(".bak"));
    QFile::copy(path, path + QLatin1String(".bak"));
  }
  RecentList.Add(RecentPath(path));
  WriteToFile(path);
}

void TTaskSession::LoadFromFile(const QString& path) {
  // A file that cannot be read as this kind of task changes nothing.
  ReadFromFile(path);
  FileName = path;
  RecentList.Add(RecentPath(path));
}

bool TTaskSession::IsModified() const {
  if (FileName.isEmpty())
    return true;
  std::unique_ptr<TTaskSession> saved = CreateSameKind();
  try {
    saved->LoadFromFile(FileName);
  } catch (const Exception&) {
    // The file no longer holds a task of this kind, so it does not hold
    // these settings.
    return true;
  }
  return !SameAs(*saved);
}

QString TTaskSession::GetTitle() const {
  return FileName.isEmpty() ? GetDescription() : FileName;
}

bool TTaskSession::IsBlankFolder(const QString& folder) {
  return folder.isEmpty() || folder == QLatin1String(FolderPlaceholder);
}

TMyIniFile TTaskSession::IniOf(const QString& path) {
  TMyIniFile ini(QFileInfo(path).absoluteFilePath());
  // A task file that carries a logon carries its password too.
  ini.SetPrivate(ini.SectionExists(QStringLiteral("SourceDB")) ||
                 ini.SectionExists(QStringLiteral("TargetDB")));
  return ini;
}

QString TTaskSession::RecentPath(const QString& path) {
  // The start-task dialog opens these from any working folder.
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString TTaskSession::OneLine(const QString& text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String(" "));
  // A lone line feed or carriage return (what editors on this platform
  // give) would end the value early and turn the rest into a stray line.
  t.replace(u'\n', u' ');
  t.replace(u'\r', u' ');
  return t;
}

void TTaskSession::WriteOptionalString(TMyIniFile& ini, const QString& section, const QString& key,
                                       const QString& value) {
  if (!value.isEmpty())
    ini.WriteString(section, key, value);
  else if (ini.ValueExists(section, key))
    ini.DeleteKey(section, key);
}

void TTaskSession::WriteOptionalBool(TMyIniFile& ini, const QString& section, const QString& key,
                                     bool value) {
  WriteOptionalString(ini, section, key, value ? QStringLiteral("1") : QString());
}

void TTaskSession::WriteOptionalInteger(TMyIniFile& ini, const QString& section, const QString& key,
                                        int value, int def) {
  WriteOptionalString(ini, section, key, value != def ? QString::number(value) : QString());
}

void TTaskSession::WriteOptionalText(TMyIniFile& ini, const QString& section, const QString& key,
                                     const QString& value) {
  if (!value.isEmpty())
    ini.WriteString(section, key, value);
  else if (ini.ValueExists(section, key))
    ini.DeleteKey(section, key);
}

int TTaskSession::ReadLargeObject(const TTaskFileReader& reader) {
  const QString key = QStringLiteral("LargeObject");
  if (!reader.HasValue(key))
    return LargeObjectDetect;
  // There are two choices: a number other than 1 and 0 means something the
  // program does not do.
  int number = 0;
  if (TryStrToInt(reader.Text(key), number) && number != 0 && number != 1)
    reader.RefuseValue(key, QStringLiteral("1 or 0 (or true/false, yes/no)"));
  return int(reader.Boolean(key));
}

void TTaskSession::RefuseTask(const QString& reason) const {
  throw Exception(QStringLiteral("Invalid task file \"%1\": %2.").arg(FileName, reason));
}

void TTaskSession::RequireValue(const QString& key, const QString& value,
                                const QString& why) const {
  if (value.trimmed().isEmpty())
    RefuseTask(QStringLiteral("%1 is empty; %2").arg(key, why));
}

void TTaskSession::SetLoadedPaths(const QString& file, const QList<TLoadedPath>& paths) {
  FLoadedFrom = RecentPath(file);
  FLoadedPaths = paths;
}

QString TTaskSession::StoredPath(const QString& file, const QString& key,
                                 const QString& value) const {
  if (RecentPath(file) != FLoadedFrom)
    return value;
  for (const TLoadedPath& p : FLoadedPaths)
    if (p.Key == key && p.Used == value)
      return p.Written;
  return value;
}

QStringList TTaskSession::PathNote(const QString& key, const QString& value) const {
  for (const TLoadedPath& p : FLoadedPaths)
    if (p.Key == key && p.Used == value && !p.Note.isEmpty())
      return {p.Note};
  return {};
}
