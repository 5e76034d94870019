#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "UMRUList.h"
#include "UObject.h"

class TMyIniFile;
class TTaskFileReader;

// The complete settings of one export or import job and its task file.
class TTaskSession : public TObject {
public:
  TMRUList RecentList;
  QString FileFilter;
  QString DefaultExt;
  QString FileName;

  // Keeps a ".bak" copy of an existing file, adds the path to the recent
  // list and writes the task's section (other sections stay).
  virtual void SaveToFile(const QString& path);
  // Reads the keys, then sets FileName and adds the path to the recent
  // list. A file that is missing, is a folder, lacks the section or holds a
  // value that does not fit its key throws Exception and changes nothing.
  virtual void LoadFromFile(const QString& path);
  virtual bool SameAs(const TTaskSession& other) const = 0;
  // The settings section only: no backup, no FileName, no recent entry.
  virtual void WriteToFile(const QString& path) const = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> CreateSameKind() const = 0;
  // "From : ..." CR LF "To : ...".
  virtual QString GetDescription() const = 0;

  bool IsModified() const;
  QString GetTitle() const;
  // For the run's log: the folders the task file names another way (a
  // relative folder, a mapped Windows path) with the path they stand for,
  // as long as they still hold what the file gave.
  virtual QStringList PathNotes() const { return {}; }

  // Throws, naming the key, when the loaded task lacks what a run needs (a
  // table, a column, a folder ...). A task may be saved unfinished from a
  // dialog; a run from the command line checks it as it loads.
  virtual void CheckRunnable() const = 0;
  // Keys of the task's own section, as the file spells them, that the last
  // load did not know.
  QStringList UnknownKeys;

  // The large-object setting of a task that does not say: found out when
  // the run starts.
  static constexpr int LargeObjectDetect = -1;

  // The dialogs' placeholder for an unset folder.
  static const char* const FolderPlaceholder;

protected:
  // A folder or file key of the file last read: its text and the path used.
  struct TLoadedPath {
    QString Key, Written, Used, Note;
  };
  void SetLoadedPaths(const QString& file, const QList<TLoadedPath>& paths);
  // What to write for such a key: its text as the file had it while the
  // value is still the one it gave and the task goes back to that file
  // (a relative folder stays relative), else the value.
  QString StoredPath(const QString& file, const QString& key, const QString& value) const;
  QStringList PathNote(const QString& key, const QString& value) const;

  // Refuses the task as CheckRunnable does.
  [[noreturn]] void RefuseTask(const QString& reason) const;
  // Refuses an empty value of a key the task needs, saying what for.
  void RequireValue(const QString& key, const QString& value, const QString& why) const;
  // Reads every key before it changes a field, so a failure changes none.
  virtual void ReadFromFile(const QString& path) = 0;
  static bool IsBlankFolder(const QString& folder);
  // The task file through the INI reader, on the absolute path.
  static TMyIniFile IniOf(const QString& path);
  // Recent lists keep absolute paths.
  static QString RecentPath(const QString& path);
  // Multi-line texts are stored on one line: each line break becomes a blank.
  static QString OneLine(const QString& text);
  // Keys of options that are off by default appear only when set, so a
  // task that uses none of them is written with the classic keys alone.
  static void WriteOptionalString(TMyIniFile& ini, const QString& section, const QString& key,
                                  const QString& value);
  static void WriteOptionalBool(TMyIniFile& ini, const QString& section, const QString& key,
                                bool value);
  // The "LargeObject" key: 1 or 0 as a Boolean, LargeObjectDetect when
  // missing or empty.
  static int ReadLargeObject(const TTaskFileReader& reader);
  static void WriteOptionalInteger(TMyIniFile& ini, const QString& section, const QString& key,
                                   int value, int def);
  static void WriteOptionalText(TMyIniFile& ini, const QString& section, const QString& key,
                                const QString& value);

private:
  QString FLoadedFrom;
  QList<TLoadedPath> FLoadedPaths;
};
