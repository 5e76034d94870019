#pragma once

#include <QByteArrayView>

class QTextDocument;

// Reads the common part of RTF into a text document: paragraphs and line
// breaks, bold, italic, underline, strike-out, font face and size, text
// colour, \uN and \'hh characters. Pictures, tables, style sheets and every
// other control word or destination it does not know are skipped.
class TRtfReader {
public:
  // Where "{\rtf" starts after optional blanks and a UTF-8 byte-order
  // mark; -1 when the data is no RTF.
  static qsizetype RtfStart(QByteArrayView data);
  static bool IsRtf(QByteArrayView data) { return RtfStart(data) >= 0; }
  // Replaces the document's content.
  static void Read(QByteArrayView data, QTextDocument* document);
};
