#pragma once

#include <QByteArray>

class QTextDocument;

// Writes a text document as RTF with what the reader understands:
// paragraphs with their alignment, indents and spacing, line breaks, bold, italic, underline,
// strike-out, font face and size, text colour. Characters beyond ASCII are written as \uN, so the
// result is plain 7-bit text.
class TRtfWriter {
public:
  static QByteArray Write(const QTextDocument* document);
};
