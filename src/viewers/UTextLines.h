#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Text as a list of lines, the way the Text viewer loads and saves files.

// The lines of a text: each ends at CR LF, LF or CR; a final line break
// does not start another line.
QStringList SplitLines(const QString& text);
// Every line followed by CR LF.
QString JoinLines(const QStringList& lines);
// A file's bytes as text: by its byte-order mark UTF-8 or UTF-16, else
// UTF-8 (the program's single-byte code page).
QString DecodeFileText(const QByteArray& bytes);
