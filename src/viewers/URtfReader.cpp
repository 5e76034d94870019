/*
 * Reads RTF bytes into a QTextDocument and returns a list of what it left out. Read finds the
 * opening group with RtfStart and runs a TParser over the bytes once. Braces push and pop a
 * TState, backslashes lead to ControlSymbol and ControlWord, and other bytes become text. Text
 * gathers in FText, and Flush writes it with the character format in force whenever the format
 * changes, a group closes or the input ends. Paragraph breaks wait as FPendingBlocks until the
 * next text arrives. The font and color tables fill FFonts and FColors, while skipped groups drop
 * their content and name it in Skipped.
 */
#include "URtfReader.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

// Where the characters of the current group go.
enum class TDest { Text, FontTable, ColorTable, Skip };

// Paragraph properties, in twips as RTF has them.
struct TPara {
  Qt::Alignment Align = Qt::AlignLeft;
  // Line keeps its sign from RTF; BlockFormat treats positive, negative and multiple values
  // differently.
  int Left = 0, Right = 0, First = 0, Before = 0, After = 0, Line = 0;
  bool LineMultiple = false;
};

struct TState {
  TPara Para;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  // -1 matches no entry in FFonts, because FlushFontName stores only numbers of 0 or more, so no
  // family is set.
  int Font = -1;
  // 24 half-points is 12 points, the size used until \fs says otherwise.
  int HalfPoints = 24;
  // Index 0 means the default color; Flush applies only indices above 0.
  int Color = 0;
  int Uc = 1;
  TDest Dest = TDest::Text;
};

// Destinations whose content is not text of the document.
bool IsSkippedDestination(QByteArrayView word) {
  static const char* const skipped[] = {"stylesheet",   "info",
                                        "pict",         "header",
                                        "footer",       "headerl",
                                        "headerr",      "footerl",
                                        "footerr",      "object",
                                        "listtable",    "listoverridetable",
                                        "themedata",    "colorschememapping",
                                        "latentstyles", "rsidtbl",
                                        "generator",    "xmlnstbl",
                                        "datastore",    "fldinst",
                                        "filetbl",      "revtbl",
                                        "pgdsctbl",     "footnote",
                                        "annotation",   "bkmkstart",
                                        "bkmkend",      "private",
                                        "nonshppict",   "shppict",
                                        "mmathPr",      "wgrffmtfilter",
                                        "falt",         "panose"};
  // A group opened by any of these words is skipped whole.
  for (const char* s : skipped)
    if (word == QByteArrayView(s))
      return true;
  return false;
}

// What the reader leaves out, by the control word that carries it. Words
// that are neither read nor listed here change nothing that shows (the
// language of a text, the generating program, revision marks).
const char* SkippedWhat(QByteArrayView word) {
  // Maps words to the name of what is lost, so several words report one name, such as "tables".
  static const struct {
    const char* Word;
    const char* What;
  } known[] = {{"pict", "pictures"},
               {"shppict", "pictures"},
               {"nonshppict", "pictures"},
               {"shp", "pictures"},
               {"object", "embedded objects"},
               {"trowd", "tables"},
               {"cell", "tables"},
               {"cellx", "tables"},
               {"row", "tables"},
               {"intbl", "tables"},
               {"nestcell", "tables"},
               {"header", "headers and footers"},
               {"footer", "headers and footers"},
               {"headerl", "headers and footers"},
               {"headerr", "headers and footers"},
               {"headerf", "headers and footers"},
               {"footerl", "headers and footers"},
               {"footerr", "headers and footers"},
               {"footerf", "headers and footers"},
               {"listtable", "lists"},
               {"listoverridetable", "lists"},
               {"listtext", "lists"},
               {"pn", "lists"},
               {"pntext", "lists"},
               {"ls", "lists"},
               {"ilvl", "lists"},
               {"qd", "paragraph alignment"},
               {"tx", "tab stops"},
               {"tqr", "tab stops"},
               {"tqc", "tab stops"},
               {"tqdec", "tab stops"},
               {"stylesheet", "styles"},
               {"s", "styles"},
               {"cs", "styles"},
               {"field", "fields and links"},
               {"fldinst", "fields and links"},
               {"footnote", "footnotes"},
               {"annotation", "comments"},
               {"info", "document information"},
               {"bkmkstart", "bookmarks"},
               {"super", "raised and lowered text"},
               {"sub", "raised and lowered text"},
               {"up", "raised and lowered text"},
               {"dn", "raised and lowered text"},
               {"highlight", "highlighting"},
               {"cb", "highlighting"},
               {"chcbpat", "highlighting"},
               {"page", "page breaks"},
               {"sect", "sections and page layout"},
               {"paperw", "sections and page layout"},
               {"paperh", "sections and page layout"},
               {"margl", "sections and page layout"},
               {"margr", "sections and page layout"},
               {"margt", "sections and page layout"},
               {"margb", "sections and page layout"},
               {"landscape", "sections and page layout"},
               {"cols", "sections and page layout"}};
  // Words that lose nothing visible; SkippedWhat returns nullptr for them, so nothing is reported.
  static const char* const harmless[] = {
      "rtf",      "ansi",      "mac",      "pc",        "pca",        "deff",
      "deflang",  "deflangfe", "adeflang", "lang",      "langfe",     "langnp",
      "langfenp", "alang",     "viewkind", "viewscale", "nouicompat", "pard",
      "ql",       "ltrpar",    "ltrch",    "rtlch",     "hich",       "loch",
      "dbch",     "af",        "afs",      "noproof",   "widctlpar",  "nowidctlpar",
      "insrsid",  "charrsid",  "pararsid", "sectrsid",  "rsid",       "generator",
      "rsidtbl",  "xmlnstbl",  "htmautsp", "cf",        "slmult",     "sectd",
      "fet",      "ftnbj",     "aenddoc",  "bkmkend",   "itap",       "nofeaturethrottle",
      "falt",     "panose",    "fldrslt"};
  for (const auto& k : known)
    if (word == QByteArrayView(k.Word))
      return k.What;
  // Row and cell properties.
  if (word.startsWith("tr") || word.startsWith("cl"))
    return "tables";
  for (const char* h : harmless)
    if (word == QByteArrayView(h))
      return nullptr;
  // An empty string means unknown; Skip reports such a word by its own name.
  return "";
}

class TParser {
public:
  TParser(QByteArrayView data, QTextDocument* document)
      : FData(data), FDocument(document), FCursor(document) {}

  // What was left out, each named once.
  QStringList Skipped;

  void Run() {
    // Each run starts on an empty document. Text is decoded as windows-1252 until \ansicpg names a
    // code page.
    FDocument->clear();
    FCursor = QTextCursor(FDocument);
    FDecoder = QStringDecoder("windows-1252");
    while (FPos < FData.size()) {
      const char c = FData[FPos++];
      switch (c) {
      case '{':
        // A copy of the state is pushed, so everything set inside the group is undone by its
        // closing brace.
        FStack.push_back(FState);
        break;
      case '}':
        // Text gathered inside the group is written before the state is restored, so it keeps the
        // group's format. An unmatched closing brace leaves the state as it is.
        Flush();
        if (!FStack.empty()) {
          FState = FStack.back();
          FStack.pop_back();
        }
        break;
      case '\\':
        ControlSymbol();
        break;
      case '\r':
      case '\n':
        // Raw line breaks carry no meaning in RTF; only \par or a backslash before a newline ends
        // a paragraph.
        break;
      default:
        Char(QChar::fromLatin1(c), true);
        break;
      }
    }
    // Writes any text left after the last brace.
    Flush();
  }

private:
  void ControlSymbol() {
    if (FPos >= FData.size())
      return;
    const char c = FData[FPos];
    // A letter starts a control word. Any other character is a one-character symbol, and the
    // backslash before it is consumed.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      ControlWord();
      return;
    }
    ++FPos;
    switch (c) {
    case '\\':
    case '{':
    case '}':
      Char(QChar::fromLatin1(c), false);
      break;
    case '\'': {
      // Takes up to two hex digits, fewer at the end of input. A byte that does not parse is
      // dropped.
      const QByteArrayView hex = FData.sliced(FPos, qMin<qsizetype>(2, FData.size() - FPos));
      FPos += hex.size();
      bool ok = false;
      const int code = QByteArray(hex.data(), hex.size()).toInt(&ok, 16);
      if (!ok)
        break;
      if (FSkipChars > 0) {
        --FSkipChars;
        break;
      }
      const char byte = char(code);
      // One byte is decoded through the current code page.
      AppendText(FDecoder.decode(QByteArrayView(&byte, 1)));
      break;
    }
    case '~':
      Char(QChar(0xA0), false);
      break;
    case '_':
      Char(QChar(0x2011), false);
      break;
    case '*':
      // An optional destination: skipped unless it is known, and none of
      // the ones read here is optional.
      if (FState.Dest != TDest::Skip)
        FOptionalStarts = true;
      FState.Dest = TDest::Skip;
      break;
    case '\r':
    case '\n':
      // A backslash before a newline counts as \par.
      Paragraph();
      break;
    default:
      break;
    }
  }

  void ControlWord() {
    const qsizetype start = FPos;
    while (FPos < FData.size() && std::isalpha(static_cast<unsigned char>(FData[FPos])))
      ++FPos;
    const QByteArrayView word = FData.sliced(start, FPos - start);
    bool hasParam = false;
    int param = 0;
    const qsizetype numStart = FPos;
    // The parameter is an optional sign and digits. If toInt fails, for example on a lone "-" or
    // on overflow, hasParam stays false and param stays 0.
    if (FPos < FData.size() && (FData[FPos] == '-' || std::isdigit(uchar(FData[FPos])))) {
      ++FPos;
      while (FPos < FData.size() && std::isdigit(static_cast<unsigned char>(FData[FPos])))
        ++FPos;
      param = QByteArray(FData.data() + numStart, FPos - numStart).toInt(&hasParam);
    }
    // One space after the word is its delimiter and is not text. For example, "\fs20 Hi" gives the
    // word fs, the parameter 20 and the text "Hi".
    if (FPos < FData.size() && FData[FPos] == ' ')
      ++FPos;
    Word(word, hasParam, param);
  }

  void Word(QByteArrayView w, bool hasParam, int param) {
    // A toggle without a parameter, or with a non-zero one, turns on: \b turns bold on and \b0
    // turns it off.
    const bool on = !hasParam || param != 0;
    if (FOptionalStarts) {
      // The word names the optional destination being skipped.
      FOptionalStarts = false;
      Skip(w);
      return;
    }
    if (w == "bin") {
      // \bin is followed by that many raw bytes, which are stepped over without being read. A
      // negative count moves nothing.
      FPos += qMax(0, param);
      return;
    }
    if (w == "fonttbl") {
      FState.Dest = TDest::FontTable;
      return;
    }
    if (w == "colortbl") {
      FState.Dest = TDest::ColorTable;
      // A new color table discards any earlier one and starts with no components set.
      FColors.clear();
      FRed = FGreen = FBlue = 0;
      FColorSet = false;
      return;
    }
    if (IsSkippedDestination(w)) {
      // Nested skipped groups report only the outermost one.
      if (FState.Dest != TDest::Skip)
        Skip(w);
      FState.Dest = TDest::Skip;
      return;
    }
    // Inside the color table only components count; a ';' handled in Char ends each entry.
    if (FState.Dest == TDest::ColorTable) {
      if (w == "red")
        FRed = param, FColorSet = true;
      else if (w == "green")
        FGreen = param, FColorSet = true;
      else if (w == "blue")
        FBlue = param, FColorSet = true;
      return;
    }
    if (FState.Dest == TDest::FontTable) {
      // Each \f in the font table stores the previous name and starts a new entry under the new
      // number.
      if (w == "f") {
        FlushFontName();
        FFontNumber = param;
      }
      return;
    }
    if (w == "ansicpg") {
      // A code page with no decoder keeps the previous one. This check comes before the Skip
      // check, so it takes effect even inside skipped groups.
      if (auto d = QStringDecoder(QByteArray("windows-") + QByteArray::number(param)); d.isValid())
        FDecoder = std::move(d);
      return;
    }
    if (FState.Dest == TDest::Skip)
      return;
    if (w == "par")
      Paragraph();
    else if (w == "line")
      Char(QChar(QChar::LineSeparator), false);
    else if (w == "tab")
      Char(u'\t', false);
    else if (w == "emdash")
      Char(QChar(0x2014), false);
    else if (w == "endash")
      Char(QChar(0x2013), false);
    else if (w == "bullet")
      Char(QChar(0x2022), false);
    else if (w == "lquote")
      Char(QChar(0x2018), false);
    else if (w == "rquote")
      Char(QChar(0x2019), false);
    else if (w == "ldblquote")
      Char(QChar(0x201C), false);
    else if (w == "rdblquote")
      Char(QChar(0x201D), false);
    else if (w == "b")
      Format([&] { FState.Bold = on; });
    else if (w == "i")
      Format([&] { FState.Italic = on; });
    else if (w == "ul")
      Format([&] { FState.Underline = on; });
    else if (w == "ulnone")
      Format([&] { FState.Underline = false; });
    else if (w == "strike")
      Format([&] { FState.Strike = on; });
    else if (w == "f")
      Format([&] { FState.Font = param; });
    else if (w == "fs")
      Format([&] { FState.HalfPoints = hasParam && param > 0 ? param : 24; });
    else if (w == "cf")
      Format([&] { FState.Color = param; });
    else if (w == "plain")
      Format([&] {
        // \plain resets the character properties and keeps the paragraph, the destination and the
        // fallback count.
        const TState keep = FState;
        FState = TState();
        FState.Para = keep.Para;
        FState.Dest = keep.Dest;
        FState.Uc = keep.Uc;
      });
    else if (w == "pard")
      FState.Para = TPara();
    else if (w == "ql" || w == "qc" || w == "qr" || w == "qj")
      FState.Para.Align = w == "qc"   ? Qt::AlignHCenter
                          : w == "qr" ? Qt::AlignRight
                          : w == "qj" ? Qt::AlignJustify
                                      : Qt::AlignLeft;
    else if (w == "li" || w == "lin")
      FState.Para.Left = param;
    else if (w == "ri" || w == "rin")
      FState.Para.Right = param;
    else if (w == "fi")
      FState.Para.First = param;
    else if (w == "sb")
      FState.Para.Before = param;
    else if (w == "sa")
      FState.Para.After = param;
    else if (w == "sl")
      FState.Para.Line = param;
    else if (w == "slmult")
      FState.Para.LineMultiple = param != 0;
    else if (w == "uc")
      FState.Uc = qMax(0, param);
    else if (w == "u") {
      const int code = param < 0 ? param + 65536 : param;
      AppendText(QString(QChar(char16_t(code))));
      FSkipChars = FState.Uc;
    } else if (!((w == "highlight" || w == "cb" || w == "s") && param == 0))
      Skip(w);
  }

  void Skip(QByteArrayView word) {
    const char* what = SkippedWhat(word);
    if (!what)
      return;
    // A known word is reported by its group name, and an unknown word as "other content (\word)".
    // Each name appears once in Skipped.
    const QString name = *what ? QLatin1String(what)
                               : QStringLiteral("other content (\\%1)")
                                     .arg(QString::fromLatin1(word.data(), word.size()));
    if (!Skipped.contains(name))
      Skipped << name;
  }

  template <class F> void Format(F change) {
    Flush();
    change();
  }

  void Char(QChar c, bool plain) {
    // A plain character inside the fallback count is dropped. Any character that gets past this
    // check ends the fallback.
    if (plain && FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    FSkipChars = 0;
    if (FState.Dest == TDest::FontTable) {
      // In the font table ';' ends a name, and every other character is part of it.
      if (c == u';')
        FlushFontName();
      else
        FFontName += c;
      return;
    }
    if (FState.Dest == TDest::ColorTable) {
      if (c == u';') {
        // An entry with no components is an invalid QColor; for example,
        // "{\colortbl;\red255\green0\blue0;}" gives an invalid entry 0 and red at 1, so \cf1 is
        // red.
        FColors.push_back(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
        FRed = FGreen = FBlue = 0;
        FColorSet = false;
      }
      return;
    }
    if (FState.Dest == TDest::Skip)
      return;
    FText += c;
  }

  void AppendText(const QString& s) {
    if (FState.Dest == TDest::Text)
      FText += s;
    else if (FState.Dest == TDest::FontTable)
      FFontName += s;
  }

  void FlushFontName() {
    // A name counts only if it has a font number and is not blank once trimmed.
    if (FFontNumber >= 0 && !FFontName.trimmed().isEmpty())
      FFonts.insert(FFontNumber, FFontName.trimmed());
    FFontName.clear();
  }

  void Paragraph() {
    // \par inside a table or a skipped group adds nothing.
    if (FState.Dest != TDest::Text)
      return;
    Flush();
    // What is in force at \par is the paragraph's.
    if (FBlockHasText)
      FCursor.setBlockFormat(BlockFormat(FState.Para));
    // The block starts with the next text, so a final \par adds no empty
    // paragraph and a written document reads back as it was.
    ++FPendingBlocks;
    FBlockHasText = false;
  }

  // Turns twips into pixels through TwipsToPixels.
  static QTextBlockFormat BlockFormat(const TPara& p) {
    QTextBlockFormat f;
    f.setAlignment(p.Align);
    f.setLeftMargin(TRtfReader::TwipsToPixels(p.Left));
    f.setRightMargin(TRtfReader::TwipsToPixels(p.Right));
    f.setTextIndent(TRtfReader::TwipsToPixels(p.First));
    f.setTopMargin(TRtfReader::TwipsToPixels(p.Before));
    f.setBottomMargin(TRtfReader::TwipsToPixels(p.After));
    // Lines of a multiple of single spacing (240), at least or exactly a
    // height.
    if (p.Line != 0) {
      // \slmult1 gives a proportional height, so 360 means 360 * 100 / 240 = 150 percent.
      // Otherwise a positive \sl is a minimum height and a negative one an exact height, so -240
      // means exactly 240 twips.
      if (p.LineMultiple)
        f.setLineHeight(p.Line * 100.0 / 240, QTextBlockFormat::ProportionalHeight);
      else if (p.Line > 0)
        f.setLineHeight(TRtfReader::TwipsToPixels(p.Line), QTextBlockFormat::MinimumHeight);
      else
        f.setLineHeight(TRtfReader::TwipsToPixels(-p.Line), QTextBlockFormat::FixedHeight);
    }
    return f;
  }

  // Writes the text gathered so far with the format that was in force.
  void Flush() {
    if (FText.isEmpty())
      return;
    QTextCharFormat f;
    f.setFontWeight(FState.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(FState.Italic);
    f.setFontUnderline(FState.Underline);
    f.setFontStrikeOut(FState.Strike);
    f.setFontPointSize(FState.HalfPoints / 2.0);
    // An unknown font number, or -1, leaves the default family.
    if (const QString face = FFonts.value(FState.Font); !face.isEmpty())
      f.setFontFamilies({face});
    // Color index 0, an out-of-range index and an entry with no components all keep the default
    // color.
    if (FState.Color > 0 && FState.Color < int(FColors.size()) && FColors[FState.Color].isValid())
      f.setForeground(FColors[FState.Color]);
    // Breaks that were waiting are inserted only now, so N \par before this text give N new
    // blocks, and a trailing \par adds none.
    for (; FPendingBlocks > 0; --FPendingBlocks)
      FCursor.insertBlock();
    // The block takes the current paragraph state each time text is written; \par can still
    // replace it later.
    FCursor.setBlockFormat(BlockFormat(FState.Para));
    FBlockHasText = true;
    FCursor.insertText(FText, f);
    FText.clear();
  }

  QByteArrayView FData;
  qsizetype FPos = 0;
  QTextDocument* FDocument;
  QTextCursor FCursor;
  QStringDecoder FDecoder;
  TState FState;
  // States saved by open braces, one for each group.
  std::vector<TState> FStack;
  QString FText;
  int FSkipChars = 0;
  // Paragraph breaks seen but not yet inserted.
  int FPendingBlocks = 0;
  // Whether the current block holds text yet; Paragraph applies the format only when it does.
  bool FBlockHasText = false;
  QHash<int, QString> FFonts;
  int FFontNumber = -1;
  QString FFontName;
  std::vector<QColor> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
  // Set by \* so that the next word is treated as the name of a skipped group.
  bool FOptionalStarts = false;
};

} // namespace

qsizetype TRtfReader::RtfStart(QByteArrayView data) {
  // Skips a UTF-8 byte-order mark and leading blanks, then returns the offset of "{\rtf", or -1
  // when it is not found there.
  qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < data.size() &&
         (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
    ++i;
  return data.sliced(i).startsWith("{\\rtf") ? i : -1;
}

QStringList TRtfReader::Read(QByteArrayView data, QTextDocument* document) {
  // What comes before the group would show as stray characters.
  const qsizetype start = RtfStart(data);
  // Both -1 and 0 pass the data whole, so input that is not RTF is still read as RTF text.
  TParser parser(start > 0 ? data.sliced(start) : data, document);
  parser.Run();
  return parser.Skipped;
}
