#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include "URtfReader.h"
#include "URtfWriter.h"

namespace {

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
  EXPECT_TRUE(FormatAt(doc, 2).fontItalic());
  EXPECT_FALSE(FormatAt(doc, 3).fontItalic());
  EXPECT_TRUE(FormatAt(doc, 3).fontUnderline());
  EXPECT_TRUE(FormatAt(doc, 4).fontStrikeOut());
  EXPECT_EQ(FormatAt(doc, 5).foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(FormatAt(doc, 6).fontFamilies().toStringList().value(0), "Times New Roman");
  EXPECT_EQ(FormatAt(doc, 6).fontPointSize(), 20);
  EXPECT_EQ(FormatAt(doc, 1).fontFamilies().toStringList().value(0), "Arial");
  EXPECT_EQ(FormatAt(doc, 1).fontPointSize(), 12);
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
  c.insertText(QStringLiteral("plain {braces} \\ "));
  c.insertText(QStringLiteral("bold"), bold);
  c.insertBlock();
  c.insertBlock();
  c.insertText(QString::fromUtf8("Grüße ночь \t tab"), colored);
  const QByteArray rtf = TRtfWriter::Write(&doc);
  EXPECT_TRUE(rtf.startsWith("{\\rtf1")) << rtf.constData();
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
