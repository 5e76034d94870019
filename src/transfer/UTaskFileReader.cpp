/*
 * Loads one section of an INI task file into a map of lower-case keys, after checking that the
 * file exists, is regular and opens for reading. Every typed read goes through Text, which marks
 * the key as asked, so UnknownKeys lists the written keys that no read has touched so far.
 */
#include "UTaskFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "UException.h"
#include "UMyIniFile.h"
#include "UPathMap.h"
#include "UStringUtils.h"

TTaskFileReader::TTaskFileReader(const QString& path, const QString& section) : FPath(path) {
  const QFileInfo info(path);
  if (!info.exists())
    Fail(path, QStringLiteral("it does not exist"));
  if (info.isDir())
    Fail(path, QStringLiteral("it is a folder"));
  // A pipe or a device would block the read or never end it.
  if (!info.isFile())
    Fail(path, QStringLiteral("it is not a regular file"));
  // The open is tried first so that an unreadable file is refused with the open's own error text.
  QFile probe(path);
  if (!probe.open(QIODevice::ReadOnly))
    Fail(path, QStringLiteral("it cannot be read (%1)").arg(probe.errorString()));
  probe.close();
  const TMyIniFile ini(info.absoluteFilePath());
  if (!ini.SectionExists(section))
    Fail(path, QStringLiteral("it has no [%1] section").arg(section));
  for (const QString& line : ini.ReadSectionValues(section)) {
    const int eq = line.indexOf(u'=');
    const QString key = line.left(eq).toLower();
    // Only the first of repeated keys is kept and listed, so UnknownKeys names it once.
    if (!FValues.contains(key)) {
      FValues.insert(key, line.mid(eq + 1));
      FKeys << line.left(eq);
    }
  }
}

void TTaskFileReader::Fail(const QString& path, const QString& reason) {
  throw Exception(QStringLiteral("Invalid task file \"%1\": %2.").arg(path, reason));
}

void TTaskFileReader::RefuseValue(const QString& key, const QString& expected) const {
  Fail(FPath, QStringLiteral("%1=%2, it must be %3").arg(key, Text(key), expected));
}

QString TTaskFileReader::Text(const QString& key) const {
  FAsked.insert(key.toLower());
  return FValues.value(key.toLower());
}

QStringList TTaskFileReader::UnknownKeys() const {
  QStringList unknown;
  for (const QString& key : FKeys)
    if (!FAsked.contains(key.toLower()))
      unknown << key;
  return unknown;
}

bool TTaskFileReader::Boolean(const QString& key, bool def) const {
  if (!HasValue(key))
    return def;
  bool value = false;
  if (!TryStrToSwitch(Text(key), value))
    RefuseValue(key, QStringLiteral("1 or 0 (or true/false, yes/no)"));
  return value;
}

int TTaskFileReader::Integer(const QString& key, int def) const {
  if (!HasValue(key))
    return def;
  int value = 0;
  if (!TryStrToInt(Text(key), value))
    RefuseValue(key, QStringLiteral("a whole number"));
  return value;
}

int TTaskFileReader::Choice(const QString& key, const QStringList& meanings, int def) const {
  if (!HasValue(key))
    return def;
  int value = -1;
  // With meanings insert and update, a value of 2 is refused with "0 (insert) or 1 (update)": the
  // last meaning follows "or", and the rest are joined by commas.
  if (!TryStrToInt(Text(key), value) || value < 0 || value >= meanings.size()) {
    QStringList named;
    for (int i = 0; i < meanings.size(); ++i)
      named << QStringLiteral("%1 (%2)").arg(i).arg(meanings[i]);
    const QString last = named.takeLast();
    RefuseValue(key, named.join(QLatin1String(", ")) + QStringLiteral(" or ") + last);
  }
  return value;
}

TTaskFileReader::TPath TTaskFileReader::Path(const QString& key, bool folder) const {
  // Text is asked twice, so Written and Used both start as the written value; an empty value
  // returns at once, without mapping.
  TPath p{Text(key), Text(key), QString()};
  if (p.Written.isEmpty())
    return p;
  try {
    p.Used = TPathMap::FromConfig().Local(key, p.Written, folder, &p.Note);
  } catch (const Exception& e) {
    Fail(FPath, e.Message());
  }
  // A path the map leaves relative is resolved against the task file's own folder and cleaned, and
  // Note is replaced to say so.
  if (QDir::isRelativePath(p.Used)) {
    p.Used = QDir::cleanPath(QFileInfo(FPath).absoluteDir().filePath(p.Used));
    p.Note = QStringLiteral("%1=%2 is %3 (relative to the task file's folder).")
                 .arg(key, p.Written, p.Used);
  }
  return p;
}
