#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// Opens a file in the desktop's text editor: the program set up for plain
// text, never the file's own program (a script would be run instead).
class TTextEditorLauncher {
public:
  // Tells the user when the desktop has no text editor.
  static void Open(const QString& fileName, QWidget* parent = nullptr);
  // False when no editor took the file; replaced by tests.
  static std::function<bool(const QString& fileName)> OnOpenFile;

  // The arguments of a desktop entry's Exec line for one file; empty when
  // the line cannot be read.
  static QStringList ExecArguments(const QString& exec, const QString& fileName);
};
