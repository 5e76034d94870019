/*
 * Converts a font and its colour to one line of text and back, and a colour to a name or a "$"
 * hexadecimal number and back. FontToText writes the character set, the quoted family, the point
 * size, the bracketed styles and, when asked, the bracketed colour. TextToFont reads the same
 * parts back in that order, cutting each off the front of the text. ColorToString and
 * StringToColor handle the colour part, mapping an invalid colour to clWindowText and back.
 */
#include "UFontUtil.h"

#include <QApplication>
#include <QPalette>

namespace {

// The character set number of the stored form. Fonts here carry no
// character set; 1 is "the default one" and is read back without effect.
constexpr int DefaultCharset = 1;

struct TNamedColor {
  const char* Name;
  QRgb Rgb;
};

constexpr TNamedColor NamedColors[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x800000},  {"clGreen", 0x008000}, {"clOlive", 0x808000},
    {"clNavy", 0x000080},   {"clPurple", 0x800080},  {"clTeal", 0x008080},  {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0xFF0000},     {"clLime", 0x00FF00},  {"clYellow", 0xFFFF00},
    {"clBlue", 0x0000FF},   {"clFuchsia", 0xFF00FF}, {"clAqua", 0x00FFFF},  {"clWhite", 0xFFFFFF}};

const char* const WindowTextName = "clWindowText";

// Integer text as the design reads it: decimal, or "$" / "0x" hexadecimal.
bool ParseInt(const QString& text, qlonglong& value) {
  // Spaces around the text are ignored, so " 8" parses as 8, and "$1A" and "0x1a" both give 26.
  const QString t = text.trimmed();
  bool ok = false;
  if (t.startsWith(u'$'))
    value = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
    value = t.mid(2).toLongLong(&ok, 16);
  else
    value = t.toLongLong(&ok, 10);
  return ok;
}

} // namespace

QString ColorToString(const QColor& color) {
  if (!color.isValid())
    return QLatin1String(WindowTextName);
  // rgb() always carries an opaque alpha, so each table entry gets one too before the comparison;
  // only an exact match gives a name.
  for (const TNamedColor& c : NamedColors)
    if (color.rgb() == (c.Rgb | 0xFF000000u))
      return QLatin1String(c.Name);
  // Stored as the design's colour number: 00BBGGRR.
  const quint32 number =
      quint32(color.red()) | quint32(color.green()) << 8 | quint32(color.blue()) << 16;
  // Example: red 0x12, green 0x34 and blue 0x56 give the number 0x563412 and the text "$00563412".
  return u'$' + QStringLiteral("%1").arg(number, 8, 16, QLatin1Char('0')).toUpper();
}

bool StringToColor(const QString& text, QColor& color) {
  const QString t = text.trimmed();
  // Names are matched without regard to case.
  if (t.compare(QLatin1String(WindowTextName), Qt::CaseInsensitive) == 0) {
    color = QColor();
    return true;
  }
  for (const TNamedColor& c : NamedColors)
    if (t.compare(QLatin1String(c.Name), Qt::CaseInsensitive) == 0) {
      color = QColor::fromRgb(c.Rgb);
      return true;
    }
  qlonglong number = 0;
  // A negative number or one above 32 bits is rejected; within that range the top byte is ignored.
  if (!ParseInt(t, number) || number < 0 || number > 0xFFFFFFFFll)
    return false;
  // The low byte is red, then green, then blue: "$00563412" gives red 0x12, green 0x34 and blue
  // 0x56.
  color = QColor(int(number & 0xFF), int(number >> 8 & 0xFF), int(number >> 16 & 0xFF));
  return true;
}

QString FontToText(const QFont& font, const QColor& color, bool withColor) {
  QString styles;
  if (font.bold())
    styles += QLatin1String("|Bold");
  if (font.italic())
    styles += QLatin1String("|Italic");
  if (font.underline())
    styles += QLatin1String("|Underline");
  if (font.strikeOut())
    styles += QLatin1String("|Strikeout");
  // Each style was added with a "|" in front; dropping the first one writes "Bold|Italic".
  if (styles.startsWith(u'|'))
    styles.remove(0, 1);
  QString text =
      QString::asprintf("%d, \"%s\", %d, [%s]", DefaultCharset, qUtf8Printable(font.family()),
                        font.pointSize(), qUtf8Printable(styles));
  if (withColor)
    text += QString::asprintf(", [%s]", qUtf8Printable(ColorToString(color)));
  return text;
}

void TextToFont(const QString& text, QFont& font, QColor& color, bool withColor) {
  QString s = text;
  qlonglong number = 0;
  // Positions below are 0-based; the stored form is fixed, so each step
  // cuts its part off the front.
  qsizetype p = s.indexOf(u',');
  // Example: "1, "Tahoma", 8, [Bold], [clWindowText]" loses "1," here and goes on as " "Tahoma",
  // 8, [Bold], [clWindowText]".
  if (p < 0 || !ParseInt(s.left(p), number))
    return; // the character set is not used
  s.remove(0, p + 1);

  p = s.indexOf(u',');
  if (p < 0 || p < 3)
    return;
  // The part is a space, a quote, the family and a quote: in " "Tahoma"" the comma is at 9, and
  // mid(2, 6) gives Tahoma.
  font.setFamily(s.mid(2, p - 3));
  s.remove(0, p + 1);

  p = s.indexOf(u',');
  // The size follows one space, so " 8" gives 8; a size of zero or less stops the reading, and the
  // family set above is kept.
  if (p < 0 || !ParseInt(s.mid(1, p - 1), number) || number <= 0)
    return;
  font.setPointSize(int(number));
  s.remove(0, p + 1);

  p = s.indexOf(u',');
  QString styles;
  if (p < 0) {
    // The last part when there is no colour: " [styles]".
    if (withColor || s.size() < 3)
      return;
    // A "|" goes in front so that every style name is found with a "|" before it, matching how
    // FontToText separates them.
    styles = u'|' + s.mid(2, s.size() - 3);
    s.clear();
  } else {
    if (p < 3)
      return;
    // Example: " [Bold]" with its comma at 7 gives mid(2, 4), which is "Bold".
    styles = u'|' + s.mid(2, p - 3);
    s.remove(0, p + 1);
  }
  font.setBold(styles.contains(QLatin1String("|Bold")));
  font.setItalic(styles.contains(QLatin1String("|Italic")));
  font.setUnderline(styles.contains(QLatin1String("|Underline")));
  font.setStrikeOut(styles.contains(QLatin1String("|Strikeout")));

  // What remains is the colour, such as " [clWindowText]"; color changes only when StringToColor
  // accepts it, so an unknown name keeps the caller's colour.
  if (withColor && s.size() >= 3) {
    QColor c;
    if (StringToColor(s.mid(2, s.size() - 3), c))
      color = c;
  }
}
