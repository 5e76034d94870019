#include "URtfReader.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <vector>

namespace {

enum class TDest { Text, FontTable, ColorTable, Skip };

struct TState {
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strike = false;
  int Font = -1;
  int HalfPoints = 24;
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
  for (const char* s : skipped)
    if (word == QByteArrayView(s))
      return true;
  return false;
}

class TParser {
public:
  TParser(QByteArrayView data, QTextDocument* document)
      : FData(data), FDocument(document), FCursor(document) {}

  void Run() {
    FDocument->clear();
    FCursor = QTextCursor(FDocument);
    FDecoder = QStringDecoder("windows-1252");
    while (FPos < FData.size()) {
      const char c = FData[FPos++];
      switch (c) {
      case '{':
        FStack.push_back(FState);
        break;
      case '}':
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
        break;
      default:
        Char(QChar::fromLatin1(c), true);
        break;
      }
    }
    Flush();
  }

private:
  void ControlSymbol() {
    if (FPos >= FData.size())
      return;
    const char c = FData[FPos];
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
      FState.Dest = TDest::Skip;
      break;
    case '\r':
    case '\n':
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
    if (FPos < FData.size() && (FData[FPos] == '-' || std::isdigit(uchar(FData[FPos])))) {
      ++FPos;
      while (FPos < FData.size() && std::isdigit(static_cast<unsigned char>(FData[FPos])))
        ++FPos;
      param = QByteArray(FData.data() + numStart, FPos - numStart).toInt(&hasParam);
    }
    if (FPos < FData.size() && FData[FPos] == ' ')
      ++FPos;
    Word(word, hasParam, param);
  }

  void Word(QByteArrayView w, bool hasParam, int param) {
    const bool on = !hasParam || param != 0;
    if (w == "bin") {
      FPos += qMax(0, param);
      return;
    }
    if (w == "fonttbl") {
      FState.Dest = TDest::FontTable;
      return;
    }
    if (w == "colortbl") {
      FState.Dest = TDest::ColorTable;
      FColors.clear();
      FRed = FGreen = FBlue = 0;
      FColorSet = false;
      return;
    }
    if (IsSkippedDestination(w)) {
      FState.Dest = TDest::Skip;
      return;
    }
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
      if (w == "f") {
        FlushFontName();
        FFontNumber = param;
      }
      return;
    }
    if (w == "ansicpg") {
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
        const TState keep = FState;
        FState = TState();
        FState.Dest = keep.Dest;
        FState.Uc = keep.Uc;
      });
    else if (w == "uc")
      FState.Uc = qMax(0, param);
    else if (w == "u") {
      const int code = param < 0 ? param + 65536 : param;
      AppendText(QString(QChar(char16_t(code))));
      FSkipChars = FState.Uc;
    }
  }

  template <class F> void Format(F change) {
    Flush();
    change();
  }

  void Char(QChar c, bool plain) {
    if (plain && FSkipChars > 0) {
      --FSkipChars;
      return;
    }
    FSkipChars = 0;
    if (FState.Dest == TDest::FontTable) {
      if (c == u';')
        FlushFontName();
      else
        FFontName += c;
      return;
    }
    if (FState.Dest == TDest::ColorTable) {
      if (c == u';') {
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
    if (FFontNumber >= 0 && !FFontName.trimmed().isEmpty())
      FFonts.insert(FFontNumber, FFontName.trimmed());
    FFontName.clear();
  }

  void Paragraph() {
    if (FState.Dest != TDest::Text)
      return;
    Flush();
    // The block starts with the next text, so a final \par adds no empty
    // paragraph and a written document reads back as it was.
    ++FPendingBlocks;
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
    if (const QString face = FFonts.value(FState.Font); !face.isEmpty())
      f.setFontFamilies({face});
    if (FState.Color > 0 && FState.Color < int(FColors.size()) && FColors[FState.Color].isValid())
      f.setForeground(FColors[FState.Color]);
    for (; FPendingBlocks > 0; --FPendingBlocks)
      FCursor.insertBlock();
    FCursor.insertText(FText, f);
    FText.clear();
  }

  QByteArrayView FData;
  qsizetype FPos = 0;
  QTextDocument* FDocument;
  QTextCursor FCursor;
  QStringDecoder FDecoder;
  TState FState;
  std::vector<TState> FStack;
  QString FText;
  int FSkipChars = 0;
  int FPendingBlocks = 0;
  QHash<int, QString> FFonts;
  int FFontNumber = -1;
  QString FFontName;
  std::vector<QColor> FColors;
  int FRed = 0, FGreen = 0, FBlue = 0;
  bool FColorSet = false;
};

} // namespace

qsizetype TRtfReader::RtfStart(QByteArrayView data) {
  qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (i < data.size() &&
         (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
    ++i;
  return data.sliced(i).startsWith("{\\rtf") ? i : -1;
}

void TRtfReader::Read(QByteArrayView data, QTextDocument* document) {
  // What comes before the group would show as stray characters.
  const qsizetype start = RtfStart(data);
  TParser(start > 0 ? data.sliced(start) : data, document).Run();
}
