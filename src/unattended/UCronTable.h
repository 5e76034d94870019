#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One of our lines in the crontab: a marker comment naming the task and,
// right after it, the line that runs the program.
struct TCronEntry {
  QString Name;
  QString Schedule; // the cron expression
  QString Program;  // absolute path of the script
  // The two lines as read, so a change finds the entry again.
  QByteArray MarkerLine, JobLine;
};

// The user's crontab, read with "crontab -l" and written with "crontab -".
// Only our entries are touched; every other line goes back byte for byte.
// Each change reads the table afresh and writes it whole, or changes
// nothing and raises an error that says why.
class TCronTable {
public:
  // The crontab command, looked up on the PATH.
  static QString Command;

  void Load();
  const QList<TCronEntry>& Entries() const { return FEntries; }
  const QByteArray& Text() const { return FText; }

  void Add(const TCronEntry& entry);
  void Replace(const TCronEntry& old, const TCronEntry& entry);
  void Remove(const TCronEntry& entry);

  // An entry's two lines; raises when it cannot be one.
  static QByteArray MarkerLine(const QString& name);
  static QByteArray JobLine(const QString& schedule, const QString& program);
  // Why the entry cannot be written; empty when it can.
  static QString Check(const TCronEntry& entry);

private:
  QByteArray Run(const QStringList& args, const QByteArray& input, bool reading);
  void Parse();
  void Save(QByteArray text);
  int IndexOf(const TCronEntry& entry) const;
  QList<QByteArray> Lines() const;

  QByteArray FText;
  QList<TCronEntry> FEntries;
};
