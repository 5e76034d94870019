#include "UCronTable.h"

#include <QProcess>
#include <QRegularExpression>

#include "UBatchOptions.h"
#include "UCronSchedule.h"
#include "UException.h"

QString TCronTable::Command = QStringLiteral("crontab");

namespace {

const QByteArray MarkerPrefix = "# Sorvanto task: ";

// cron ends the command at an unescaped % and hands the rest to sh. It
// turns \% into %; Debian's cron also turns \\ into \, while the manual
// and other crons leave that pair alone. So every % is escaped, and a
// backslash of the sh word is never followed by a % or a backslash: the
// single quote around it is closed and reopened ('') in between. Both
// readings then give sh the same word.
QByteArray CronEscape(const QByteArray& word) {
  QByteArray out;
  for (qsizetype i = 0; i < word.size(); ++i) {
    const char c = word[i];
    if (c == '%')
      out += '\\';
    out += c;
    // Inside quotes here: the only backslash outside them is the one of
    // '\'', which a quote follows.
    if (c == '\\' && i + 1 < word.size() && (word[i + 1] == '%' || word[i + 1] == '\\'))
      out += "''";
  }
  return out;
}

// The program named by a command we wrote: one single-quoted sh word
// (with '\'' for a quote), cron-escaped as Debian's cron reads it; lines
// of earlier versions, which doubled every backslash, read the same way.
// False for anything else.
bool ProgramOfCommand(const QString& command, QString* program) {
  QString text;
  for (int i = 0; i < command.size(); ++i) {
    if (command[i] == u'\\' && i + 1 < command.size() &&
        (command[i + 1] == u'%' || command[i + 1] == u'\\'))
      ++i;
    else if (command[i] == u'%')
      return false;
    text += command[i];
  }
  QString word;
  int i = 0;
  while (i < text.size()) {
    if (text[i] == u'\'') {
      const int close = text.indexOf(u'\'', i + 1);
      if (close < 0)
        return false;
      word += text.mid(i + 1, close - i - 1);
      i = close + 1;
    } else if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'\'') {
      word += u'\'';
      i += 2;
    } else {
      return false;
    }
  }
  if (word.isEmpty())
    return false;
  *program = word;
  return true;
}

// The schedule and the command of a job line.
bool SplitJobLine(const QString& line, QString* schedule, QString* command) {
  static const QRegularExpression job(
      QStringLiteral(R"(^\s*(@\w+|\S+\s+\S+\s+\S+\s+\S+\s+\S+)\s+(\S.*)$)"));
  const QRegularExpressionMatch m = job.match(line);
  if (!m.hasMatch() || line.trimmed().startsWith(u'#'))
    return false;
  *schedule = m.captured(1).simplified();
  *command = m.captured(2);
  return true;
}

} // namespace

QByteArray TCronTable::Run(const QStringList& args, const QByteArray& input, bool reading) {
  const QString what = reading ? QStringLiteral("Cannot read the crontab")
                               : QStringLiteral("Cannot write the crontab");
  QProcess p;
  p.start(Command, args);
  if (!p.waitForStarted(10000))
    throw Exception(what + QStringLiteral(": the command \"%1\" could not be started (%2).")
                               .arg(Command, p.errorString()));
  p.write(input);
  p.closeWriteChannel();
  if (!p.waitForFinished(30000)) {
    p.kill();
    p.waitForFinished();
    throw Exception(what + QStringLiteral(": \"%1\" did not finish.").arg(Command));
  }
  const QByteArray out = p.readAllStandardOutput();
  const QString err = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
    return out;
  // A user without a crontab has an empty one.
  if (reading && err.contains(QLatin1String("no crontab for")))
    return QByteArray();
  throw Exception(
      what + QStringLiteral(": ") +
      (err.isEmpty()
           ? QStringLiteral("\"%1\" failed with exit code %2.").arg(Command).arg(p.exitCode())
           : err));
}

void TCronTable::Load() {
  FText = Run({QStringLiteral("-l")}, QByteArray(), true);
  Parse();
}

QList<QByteArray> TCronTable::Lines() const {
  return FText.split('\n');
}

void TCronTable::Parse() {
  FEntries.clear();
  const QList<QByteArray> lines = Lines();
  for (int i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].startsWith(MarkerPrefix))
      continue;
    TCronEntry e;
    QString command;
    if (!SplitJobLine(QString::fromUtf8(lines[i + 1]), &e.Schedule, &command) ||
        !ProgramOfCommand(command, &e.Program))
      continue;
    e.Name = QString::fromUtf8(lines[i].mid(MarkerPrefix.size()));
    e.MarkerLine = lines[i];
    e.JobLine = lines[i + 1];
    FEntries << e;
    ++i;
  }
}

QString TCronTable::Check(const TCronEntry& entry) {
  QString why;
  if (entry.Name.trimmed().isEmpty())
    return QStringLiteral("enter a name for the task");
  if (entry.Program.isEmpty())
    return QStringLiteral("enter the program to run");
  for (const QString& text : {entry.Name, entry.Program})
    if (text.contains(u'\n') || text.contains(u'\r'))
      return QStringLiteral("a task name or program cannot hold a line break");
  if (!entry.Program.startsWith(u'/'))
    return QStringLiteral("enter the program with its full path");
  if (!TCronSchedule::IsValid(entry.Schedule, &why))
    return QStringLiteral("invalid cron expression \"%1\": %2").arg(entry.Schedule, why);
  return QString();
}

QByteArray TCronTable::MarkerLine(const QString& name) {
  return MarkerPrefix + name.toUtf8();
}

QByteArray TCronTable::JobLine(const QString& schedule, const QString& program) {
  return schedule.simplified().toUtf8() + ' ' +
         CronEscape(TBatchOptions::ShellQuote(program).toUtf8());
}

int TCronTable::IndexOf(const TCronEntry& entry) const {
  const QList<QByteArray> lines = Lines();
  for (int i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == entry.MarkerLine && lines[i + 1] == entry.JobLine)
      return i;
  throw Exception(QStringLiteral("The task \"%1\" was changed or removed outside this window.")
                      .arg(entry.Name));
}

void TCronTable::Save(QByteArray text) {
  Run({QStringLiteral("-")}, text, false);
  FText = std::move(text);
  Parse();
}

void TCronTable::Add(const TCronEntry& entry) {
  if (const QString why = Check(entry); !why.isEmpty())
    throw Exception(why);
  Load();
  QByteArray text = FText;
  if (!text.isEmpty() && !text.endsWith('\n'))
    text += '\n';
  text += MarkerLine(entry.Name) + '\n' + JobLine(entry.Schedule, entry.Program) + '\n';
  Save(text);
}

void TCronTable::Replace(const TCronEntry& old, const TCronEntry& entry) {
  if (const QString why = Check(entry); !why.isEmpty())
    throw Exception(why);
  Load();
  QList<QByteArray> lines = Lines();
  const int at = IndexOf(old);
  lines[at] = MarkerLine(entry.Name);
  lines[at + 1] = JobLine(entry.Schedule, entry.Program);
  Save(lines.join('\n'));
}

void TCronTable::Remove(const TCronEntry& entry) {
  Load();
  QList<QByteArray> lines = Lines();
  const int at = IndexOf(entry);
  lines.remove(at, 2);
  Save(lines.join('\n'));
}
