#pragma once

#include <QString>
#include <QStringList>

// INI file for task files and settings: values of any length, changes made in
// place (other sections, keys, comments and their order are kept), UTF-8 with
// CR LF line ends. Section and key names compare without letter case. Every
// write goes to disk at once, like the system's profile functions.
class TMyIniFile {
public:
  explicit TMyIniFile(const QString& fileName);

  const QString& FileName() const { return FFileName; }

  QString ReadString(const QString& section, const QString& key, const QString& def) const;
  // Decimal, "$" or "0x" hexadecimal; the default for anything else.
  int ReadInteger(const QString& section, const QString& key, int def) const;
  // A whole number read as a Boolean: 0 false, others true.
  bool ReadBool(const QString& section, const QString& key, bool def) const;

  // Throws Exception when the file cannot be written.
  void WriteString(const QString& section, const QString& key, const QString& value);
  void WriteInteger(const QString& section, const QString& key, int value);
  void WriteBool(const QString& section, const QString& key, bool value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& key) const;
  QStringList ReadSections() const;
  QStringList ReadSection(const QString& section) const;
  // "key=value" lines of a section.
  QStringList ReadSectionValues(const QString& section) const;
  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& key);

  // Files that hold passwords are written for their owner only.
  void SetPrivate(bool value) { FPrivate = value; }

private:
  QStringList LoadLines() const;
  void SaveLines(const QStringList& lines);
  // Index of the section header line, or -1; end is set to the line after
  // the section's last line.
  static int FindSection(const QStringList& lines, const QString& section, int* end);
  static int FindKey(const QStringList& lines, int start, int end, const QString& key);
  static bool SplitKey(const QString& line, QString* key, QString* value);

  QString FFileName;
  bool FPrivate = false;
};
