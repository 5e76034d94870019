/*
 * Turns a text document into 7-bit RTF in one pass: the body is built first, block by block and
 * fragment by fragment, while the font and colour tables grow as new faces and colours are met.
 * Only then is the header with both tables put in front of the body. The \f and \cf numbers handed
 * out in the body are positions in those tables, so each table is written in the order it was
 * filled.
 */
#include "URtfWriter.h"

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextDocument>
#include <QTextFragment>
#include <cmath>
#include <vector>

namespace {

QByteArray EscapeText(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u == '\\' || u == '{' || u == '}') {
      out += '\\';
      out += char(u);
    } else if (u == '\t') {
      out += "\\tab ";
    } else if (u == QChar::LineSeparator) {
      out += "\\line ";
    } else if (u == 0xA0) {
      out += "\\~";
    } else if (u >= 0x20 && u < 0x80) {
      out += char(u);
    } else if (u < 0x20) {
      continue;
    } else {
      // Signed 16-bit, with '?' for readers without Unicode.
      out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
  }
  return out;
}

// Rounds pixels to twips, 15 per pixel, and leaves the word out when the result is zero: a 10 px
// left margin gives \li150, while 0.03 px rounds to 0 and writes nothing.
QByteArray Twips(const char* word, double pixels) {
  const long twips = std::lround(pixels * 15);
  return twips ? QByteArray("\\") + word + QByteArray::number(qint64(twips)) : QByteArray();
}

// The paragraph's alignment, indents and spacing, as the reader reads them.
QByteArray ParagraphWords(const QTextBlockFormat& f) {
  // Each paragraph starts with \pard, so no paragraph setting carries over from the one before;
  // left alignment is the default and writes no word.
  QByteArray out = "\\pard";
  const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
  if (align & Qt::AlignHCenter)
    out += "\\qc";
  else if (align & Qt::AlignRight)
    out += "\\qr";
  else if (align & Qt::AlignJustify)
    out += "\\qj";
  out += Twips("li", f.leftMargin()) + Twips("ri", f.rightMargin()) + Twips("fi", f.textIndent()) +
         Twips("sb", f.topMargin()) + Twips("sa", f.bottomMargin());
  switch (f.lineHeightType()) {
  case QTextBlockFormat::ProportionalHeight:
    // Proportional height is a percentage, and with \slmult1 RTF counts 240ths of a single line,
    // so 150 % gives \sl360. Exactly 100 % is single spacing and writes nothing.
    if (f.lineHeight() != 100)
      out += "\\sl" + QByteArray::number(qint64(std::lround(f.lineHeight() * 2.4))) + "\\slmult1";
    break;
  case QTextBlockFormat::MinimumHeight:
    out += Twips("sl", f.lineHeight()) + "\\slmult0";
    break;
  case QTextBlockFormat::FixedHeight:
    // A fixed height is written as a negative \sl, RTF's mark for an exact line height: 20 px
    // gives \sl-300.
    out += Twips("sl", -f.lineHeight()) + "\\slmult0";
    break;
  default:
    break;
  }
  return out;
}

// The first family the fragment names, else the fallback face.
QString FaceOf(const QTextCharFormat& f, const QString& fallback) {
  const QStringList families = f.fontFamilies().toStringList();
  return families.isEmpty() ? fallback : families.first();
}

} // namespace

QByteArray TRtfWriter::Write(const QTextDocument* document) {
  const QString defaultFace = document->defaultFont().family();
  // The document's default face is always font 0, matching \deff0 in the header.
  QStringList fonts{defaultFace};
  std::vector<QColor> colors;
  const auto fontIndex = [&](const QString& face) {
    qsizetype i = fonts.indexOf(face);
    if (i < 0) {
      fonts << face;
      i = fonts.size() - 1;
    }
    return int(i);
  };
  // 0 means no \cf word. The table written later opens with an empty ";" entry for the automatic
  // colour, so a colour's number is its vector position plus one.
  const auto colorIndex = [&](const QTextCharFormat& f) {
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
      return 0;
    const QColor c = f.foreground().color();
    for (size_t i = 0; i < colors.size(); ++i)
      if (colors[i] == c)
        return int(i) + 1;
    colors.push_back(c);
    return int(colors.size());
  };

  QByteArray body;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    body += ParagraphWords(block.blockFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid())
        continue;
      const QTextCharFormat f = fragment.charFormat();
      double points = f.fontPointSize();
      // A fragment without its own size takes the document's, or 12 pt when that is unset too. \fs
      // counts half-points, so 10.5 pt gives \fs21.
      if (points <= 0)
        points =
            document->defaultFont().pointSizeF() > 0 ? document->defaultFont().pointSizeF() : 12;
      // \plain resets the character format for every fragment, so bold or colour from the previous
      // fragment cannot leak into this one.
      body += "\\plain\\f" + QByteArray::number(fontIndex(FaceOf(f, defaultFace))) + "\\fs" +
              QByteArray::number(int(std::lround(points * 2)));
      if (const int c = colorIndex(f))
        body += "\\cf" + QByteArray::number(c);
      if (f.fontWeight() >= QFont::Bold)
        body += "\\b";
      if (f.fontItalic())
        body += "\\i";
      if (f.fontUnderline())
        body += "\\ul";
      if (f.fontStrikeOut())
        body += "\\strike";
      // The space ends the last control word, so text starting with a letter or digit is not read
      // as part of it.
      body += ' ' + EscapeText(fragment.text());
    }
    // \par goes only between blocks, so reading the result back adds no empty paragraph at the
    // end.
    if (block.next().isValid())
      body += "\\par\r\n";
  }

  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
  for (int i = 0; i < fonts.size(); ++i)
    rtf += "{\\f" + QByteArray::number(i) + "\\fnil " + EscapeText(fonts[i]) + ";}";
  rtf += "}\r\n";
  if (!colors.empty()) {
    rtf += "{\\colortbl ;";
    for (const QColor& c : colors)
      rtf += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
             "\\blue" + QByteArray::number(c.blue()) + ';';
    rtf += "}\r\n";
  }
  rtf += "\\uc1" + body + "\r\n}\r\n";
  return rtf;
}
