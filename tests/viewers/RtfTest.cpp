/*
 * Tests TRtfReader and TRtfWriter against hand-written RTF and against each other. The reader
 * fills a QTextDocument and returns the names of the kinds of content it skipped; the writer turns
 * a document back into RTF bytes. Round trips are checked twice: the text read back must equal the
 * source, and a second write must equal the first, so the pair settles on one form.
 */
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "URtfReader.h"
#include "URtfWriter.h"

namespace {

// A cursor's charFormat is that of the character before the position, so FormatAt(doc, 2) reports
// the second character.
QTextCharFormat FormatAt(QTextDocument& doc, int position) {
  QTextCursor c(&doc);
  c.setPosition(position);
  return c.charFormat();
}

} // namespace

// What WordPad and word processors write: the text and the formatting the
// reader knows, everything else skipped.
TEST(RtfReader, ReadsTheCommonSubset) {
  const QByteArray rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman Times New Roman;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
      "{\\*\\generator Riched20 10.0;}{\\stylesheet{\\s1 heading;}}\\viewkind4\\uc1\r\n"
      "\\pard\\f0\\fs24 N\\i i\\i0 \\ul u\\ulnone \\strike s\\strike0 "
      "\\cf1 r\\cf0 \\f1\\fs40 T\\f0\\fs24 \\par\r\n"
      "caf\\'e9 \\u8364? \\u-10179?\\u-8704? x\\unknownword42 y{\\pict\\pngblip 89504e47}z\\par\r\n"
      "}";
  QTextDocument doc;
  TRtfReader::Read(rtf, &doc);
  EXPECT_EQ(doc.toPlainText(), QString::fromUtf8("NiusrT\ncafé € \xF0\x9F\x98\x80 xyz"));
  EXPECT_EQ(doc.blockCount(), 2) << "the final \\par adds no empty paragraph";
  // In "NiusrT", positions 2 to 6 land on i, u, s, r and T, each carrying the control set just
  // before it.
  EXPECT_TRUE(FormatAt(doc, 2).fontItalic());
  EXPECT_FALSE(FormatAt(doc, 3).fontItalic());
  EXPECT_TRUE(FormatAt(doc, 3).fontUnderline());
  EXPECT_TRUE(FormatAt(doc, 4).fontStrikeOut());
  EXPECT_EQ(FormatAt(doc, 5).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(doc, 6).fontFamilies().toStringList().value(0), "Times New Roman");
  EXPECT_EQ(FormatAt(doc, 6).fontPointSize(), 20);
  EXPECT_EQ(FormatAt(doc, 1).fontFamilies().toStringList().value(0), "Arial");
  EXPECT_EQ(FormatAt(doc, 1).fontPointSize(), 12);
  // A {\rtf1 later in the text does not make a value RTF, and neither do the letters rtf inside a
  // word.
  EXPECT_FALSE(TRtfReader::IsRtf("plain {\\rtf1"));
  EXPECT_FALSE(TRtfReader::IsRtf("Heartfelt thanks"));

  // Blanks and a byte-order mark before the group are no text of the document.
  QTextDocument led;
  TRtfReader::Read("\xEF\xBB\xBF \r\n" + rtf, &led);
  EXPECT_EQ(led.toPlainText(), doc.toPlainText());
}

// What the writer writes reads back the same, and is 7-bit text.
TEST(RtfWriter, WritesWhatTheReaderReadsBack) {
  QTextDocument doc;
  QTextCursor c(&doc);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  bold.setFontFamilies({QStringLiteral("Courier New")});
  bold.setFontPointSize(14);
  QTextCharFormat colored;
  colored.setForeground(QColor(0, 128, 255));
  colored.setFontItalic(true);
  colored.setFontUnderline(true);
  colored.setFontStrikeOut(true);
  // The braces and backslash must be escaped by the writer; this text is 17 characters long, so
  // position 18 falls on the b of bold.
  c.insertText(QStringLiteral("plain {braces} \\ "));
  c.insertText(QStringLiteral("bold"), bold);
  c.insertBlock();
  // Two block breaks leave an empty paragraph in between, so the coloured text is block 2, and +2
  // lands on its second character.
  c.insertBlock();
  c.insertText(QString::fromUtf8("Grüße ночь \t tab"), colored);
  const QByteArray rtf = TRtfWriter::Write(&doc);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
  // Every byte must be 7-bit, so the non-ASCII letters have to come out as escapes.
  for (char ch : rtf)
    ASSERT_LT(static_cast<unsigned char>(ch), 0x80) << rtf.constData();

  QTextDocument back;
  TRtfReader::Read(rtf, &back);
  EXPECT_EQ(back.toPlainText(), doc.toPlainText());
  const int boldAt = 18;
  EXPECT_EQ(FormatAt(back, boldAt).fontWeight(), QFont::Bold);
  EXPECT_EQ(FormatAt(back, boldAt).fontFamilies().toStringList().value(0), "Courier New");
  EXPECT_EQ(FormatAt(back, boldAt).fontPointSize(), 14);
  const int coloredAt = back.findBlockByNumber(2).position() + 2;
  const QTextCharFormat f = FormatAt(back, coloredAt);
  EXPECT_EQ(f.foreground().color(), QColor(0, 128, 255));
  EXPECT_TRUE(f.fontItalic() && f.fontUnderline() && f.fontStrikeOut());
  EXPECT_EQ(TRtfWriter::Write(&back), rtf) << "a second round trip changes nothing";
}

// The reader names what it leaves out, once each; what it reads fully, or
// skips without loss (language, generator), leaves the list empty.
TEST(RtfReader, NamesWhatItLeavesOut) {
  // The header holds only what the reader takes, or skips without loss, so each case's expected
  // list comes from its body alone.
  const QByteArray head = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}"
                          "{\\*\\generator Riched20 10.0;}\\viewkind4\\uc1\\pard\\lang9\\f0\\fs20 ";
  const struct {
    const char* What;
    QByteArray Body;
    QStringList Skipped;
  } cases[] = {
      {"text and fonts only", "Plain \\b bold\\b0\\par", {}},
      {"a picture", "A {\\pict\\pngblip 89504e47}\\par", {"pictures"}},
      {"a Word picture",
       "A {\\*\\shppict{\\pict\\pngblip 00}}{\\nonshppict{\\pict 00}}\\par",
       {"pictures"}},
      {"a table", "\\trowd\\cellx1000 A\\cell B\\cell\\row\\pard\\par", {"tables"}},
      {"centred, indented, spaced as WordPad writes",
       "\\pard\\sa200\\sl276\\slmult1\\qc\\li720 A\\par\\ql B\\par",
       {}},
      {"distributed", "\\qd A\\par", {"paragraph alignment"}},
      {"a header", "{\\header Top}A\\par", {"headers and footers"}},
      {"a list", "{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody}\\ls1 A\\par", {"lists"}},
      {"a link", "{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt A}}\\par", {"fields and links"}},
      {"an unknown word", "\\expndtw20 A\\par", {"other content (\\expndtw)"}},
  };
  // The returned list is compared whole, so an extra, missing or repeated name fails the case.
  for (const auto& c : cases) {
    QTextDocument doc;
    EXPECT_EQ(TRtfReader::Read(head + c.Body + "}", &doc), c.Skipped) << c.What;
  }
}

// Alignment, indents and spacing read in and written back as they were.
TEST(RtfWriter, KeepsParagraphFormats) {
  // \sl276\slmult1 is 276/240 of single spacing, read as 115 percent proportional height.
  // \sl-300\slmult0 is an exact 300 twips, and the expected 20 is 300 at 15 twips a pixel.
  const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0"
                         "\\pard\\qc\\sa200\\sl276\\slmult1 Centre\\par"
                         "\\pard\\qr\\li720\\ri360\\fi-360\\sb120 Right\\par"
                         "\\pard\\qj\\sl-300\\slmult0 Justified\\par"
                         "\\pard Left\\par}";
  QTextDocument doc;
  EXPECT_TRUE(TRtfReader::Read(rtf, &doc).isEmpty());
  // Left, Right, First, Before and After hold the twips of \li, \ri, \fi, \sb and \sa.
  const struct {
    Qt::Alignment Align;
    int Left, Right, First, Before, After;
    QTextBlockFormat::LineHeightTypes LineType;
    double Line;
  } blocks[] = {{Qt::AlignHCenter, 0, 0, 0, 0, 200, QTextBlockFormat::ProportionalHeight, 115},
                {Qt::AlignRight, 720, 360, -360, 120, 0, QTextBlockFormat::SingleHeight, 0},
                {Qt::AlignJustify, 0, 0, 0, 0, 0, QTextBlockFormat::FixedHeight, 20},
                {Qt::AlignLeft, 0, 0, 0, 0, 0, QTextBlockFormat::SingleHeight, 0}};
  ASSERT_EQ(doc.blockCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const QTextBlockFormat f = doc.findBlockByNumber(i).blockFormat();
    const auto& b = blocks[i];
    // Masked to the horizontal bits, so vertical flags play no part.
    EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, b.Align) << i;
    EXPECT_EQ(f.leftMargin(), TRtfReader::TwipsToPixels(b.Left)) << i;
    EXPECT_EQ(f.rightMargin(), TRtfReader::TwipsToPixels(b.Right)) << i;
    EXPECT_EQ(f.textIndent(), TRtfReader::TwipsToPixels(b.First)) << i;
    EXPECT_EQ(f.topMargin(), TRtfReader::TwipsToPixels(b.Before)) << i;
    EXPECT_EQ(f.bottomMargin(), TRtfReader::TwipsToPixels(b.After)) << i;
    EXPECT_EQ(f.lineHeightType(), b.LineType) << i;
    // Single spacing carries no height, so lineHeight is checked only for the other types.
    if (b.LineType != QTextBlockFormat::SingleHeight)
      EXPECT_EQ(f.lineHeight(), b.Line) << i;
  }
  const QByteArray written = TRtfWriter::Write(&doc);
  // Substring matches require each paragraph's control words to come out in the same order they
  // went in.
  for (const char* words :
       {"\\pard\\qc\\sa200\\sl276\\slmult1", "\\pard\\qr\\li720\\ri360\\fi-360\\sb120",
        "\\pard\\qj\\sl-300\\slmult0"})
    EXPECT_TRUE(written.contains(words)) << words << "\n" << written.constData();
  QTextDocument back;
  TRtfReader::Read(written, &back);
  EXPECT_EQ(TRtfWriter::Write(&back), written) << "a second round trip changes nothing";
}
