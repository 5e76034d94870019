#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Reads the keys of one task-file section and refuses a value that does
// not fit its key: a task that says "update" must never run as an insert.
// An empty or missing key gives the default. Every failure is an Exception
// whose message names the file and, for a value, the key and the value.
class TTaskFileReader {
public:
  // Throws when the file is missing, is no regular file, cannot be read or
  // has no such section.
  TTaskFileReader(const QString& path, const QString& section);

  QString Text(const QString& key) const;
  // True when the key is there with a value that is not empty.
  bool HasValue(const QString& key) const { return !Text(key).isEmpty(); }
  // 1/0 (any whole number, 0 false), true/false, yes/no.
  bool Boolean(const QString& key, bool def = false) const;
  // Decimal, or hexadecimal written "0x..." or "$...".
  int Integer(const QString& key, int def = 0) const;
  // One of 0 .. meanings.size() - 1; the meanings name the values in the
  // message ("insert", "update").
  int Choice(const QString& key, const QStringList& meanings, int def = 0) const;

  // A folder or file key as it is written and as a run uses it: a Windows
  // path through config.ini [PathMap] (refused without a mapping), a
  // relative one taken from the task file's own folder, so the task does
  // the same wherever it is started from. Note says which path is used
  // when that is not the text; empty otherwise.
  struct TPath {
    QString Written, Used, Note;
  };
  TPath Path(const QString& key, bool folder) const;

  // Refuses the key's value, saying what it should be.
  [[noreturn]] void RefuseValue(const QString& key, const QString& expected) const;

  // The keys of the section, in their order and spelling, that no reading
  // asked for: a mistyped key would otherwise go unnoticed.
  QStringList UnknownKeys() const;

private:
  [[noreturn]] static void Fail(const QString& path, const QString& reason);

  QString FPath;
  // Lower-case key -> value; the first of repeated keys wins.
  QHash<QString, QString> FValues;
  QStringList FKeys; // as written, in order
  mutable QSet<QString> FAsked;
};
