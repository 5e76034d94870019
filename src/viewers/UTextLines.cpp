/*
 * Splits text into lines, joins lines with CR LF, and decodes a file's bytes into text for the
 * Text viewer.
 */
#include "UTextLines.h"

#include <QStringDecoder>

QStringList SplitLines(const QString& text) {
  QStringList lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n')
      continue;
    // The text before a break is kept even when empty, so "a\n\nb" gives "a", "", "b".
    lines << text.mid(start, i - start);
    // CR followed by LF counts as one break, so "a\r\nb" gives two lines, not three.
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
      ++i;
    start = i + 1;
  }
  if (start < text.size())
    lines << text.mid(start);
  return lines;
}

QString JoinLines(const QStringList& lines) {
  QString text;
  for (const QString& line : lines)
    text += line + QStringLiteral("\r\n");
  return text;
}

QString DecodeFileText(const QByteArray& bytes) {
  if (auto encoding = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*encoding);
    return decoder.decode(bytes);
  }
  // When encodingForData finds no known mark, the bytes are read as UTF-8.
  return QString::fromUtf8(bytes);
}
