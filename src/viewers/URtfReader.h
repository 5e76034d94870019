#pragma once

#include <QByteArrayView>
#include <QStringList>

class QTextDocument;

// Reads the common part of RTF into a text document: paragraphs with their
// alignment, indents and spacing, line breaks, bold, italic, underline, strike-out, font face and
// size, text colour, \uN and \'hh characters. Pictures, tables, style sheets and every other
// control word or destination it does not know are skipped, and named.
class TRtfReader {
public:
  // Where "{\rtf" starts after optional blanks and a UTF-8 byte-order
  // mark; -1 when the data is no RTF.
  static qsizetype RtfStart(QByteArrayView data);
  static bool IsRtf(QByteArrayView data) { return RtfStart(data) >= 0; }
  // Replaces the document's content; returns what was left out (pictures,
  // tables, ...), each named once, so a caller can tell whether writing the
  // document back would lose anything.
  static QStringList Read(QByteArrayView data, QTextDocument* document);
  // Indents and spacing: RTF counts twips, the text layout pixels (at
  // 96 per inch, 15 twips each).
  static double TwipsToPixels(int twips) { return twips / 15.0; }
};
