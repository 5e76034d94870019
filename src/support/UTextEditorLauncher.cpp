/*
 * Opens a file with the desktop's default plain-text program. xdg-mime names its desktop entry,
 * the entry's Exec line is split into arguments with the file put in, and the program starts
 * detached. Open calls the replaceable OnOpenFile hook and tells the user when the hook is empty
 * or returns false.
 */
#include "UTextEditorLauncher.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include "UMessageService.h"

namespace {

// The desktop entry the desktop opens plain text with.
QString DefaultTextEditorEntry() {
  const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  // Without xdg-mime on the path, there is no default to ask for.
  if (xdgMime.isEmpty())
    return QString();
  QProcess p;
  p.start(xdgMime,
          {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
  // Waits at most ten seconds; a hung or failing query counts as no editor.
  if (!p.waitForFinished(10000) || p.exitCode() != 0)
    return QString();
  const QString id = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
  // The answer is a desktop file id; locate finds its file in the application folders and returns
  // empty when the file is not there.
  return id.isEmpty() ? QString()
                      : QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
}

QString ExecLine(const QString& entryFile) {
  QFile f(entryFile);
  if (!f.open(QIODevice::ReadOnly))
    return QString();
  QTextStream in(&f);
  bool inEntry = false;
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    // Only keys of the [Desktop Entry] group count, and the first Exec= there wins; an Exec= in
    // any other group is skipped.
    if (line.startsWith(u'['))
      inEntry = line == QLatin1String("[Desktop Entry]");
    else if (inEntry && line.startsWith(QLatin1String("Exec=")))
      return line.mid(5);
  }
  return QString();
}

bool OpenWithTextEditor(const QString& fileName) {
  const QString entry = DefaultTextEditorEntry();
  const QStringList args = entry.isEmpty()
                               ? QStringList()
                               : TTextEditorLauncher::ExecArguments(ExecLine(entry), fileName);
  if (args.isEmpty())
    return false;
  // The first argument is the program and the rest are its arguments.
  return QProcess::startDetached(args.first(), args.mid(1));
}

} // namespace

std::function<bool(const QString&)> TTextEditorLauncher::OnOpenFile = OpenWithTextEditor;

void TTextEditorLauncher::Open(const QString& fileName, QWidget* parent) {
  if (!OnOpenFile || !OnOpenFile(fileName))
    TMessageService::Information(
        QStringLiteral("No text editor is set up on this computer to open\n%1").arg(fileName),
        parent);
}

// Traced: "editor --new-window %F" with "/tmp/a b.txt" gives editor, --new-window and "/tmp/a
// b.txt", the blank kept because the file goes in as one word. "editor" alone gets the file
// appended. An unclosed quote returns nothing, "%%" gives a literal "%", and a lone "%" at the end
// stays as a character.
QStringList TTextEditorLauncher::ExecArguments(const QString& exec, const QString& fileName) {
  // Words split at blanks; double quotes group, a backslash inside them
  // escapes the next character; field codes for files become the file.
  QStringList args;
  QString word;
  bool inWord = false, quoted = false, fileGiven = false;
  for (int i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size())
        word += exec[++i];
      else if (c == u'"')
        quoted = false;
      else
        word += c;
    } else if (c == u'"') {
      // An opening quote starts a word, so "" yields an empty argument.
      quoted = inWord = true;
    } else if (c == u' ' || c == u'\t') {
      if (inWord)
        args << word;
      word.clear();
      inWord = false;
    } else if (c == u'%' && i + 1 < exec.size()) {
      const QChar code = exec[++i];
      // Other codes (icon, name, entry file) are dropped.
      if (code == u'%') {
        word += u'%';
        inWord = true;
      } else if (QStringLiteral("fFuU").contains(code)) {
        word += fileName;
        fileGiven = inWord = true;
      }
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted)
    return {};
  if (inWord)
    args << word;
  if (!args.isEmpty() && !fileGiven)
    args << fileName;
  return args;
}
