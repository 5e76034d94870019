#include "UContentType.h"

#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <mutex>

#include "UMimeMagic.h"

const char* const TContentType::Unknown = "application/octet-stream";

namespace {

// Unknown as text, without a copy.
QString UnknownName() {
  return QStringLiteral("application/octet-stream");
}

// The type of that name with its suffix and comment. The database reads a
// type's description from its own file each time: the answers are kept.
TContentType KnownType(const QString& name) {
  static std::mutex lock;
  static QHash<QString, TContentType> known;
  const std::lock_guard<std::mutex> guard(lock);
  if (const auto it = known.constFind(name); it != known.constEnd())
    return *it;
  TContentType t;
  t.Name = name;
  if (name == QLatin1String(TContentType::Unknown)) {
    t.Comment = QStringLiteral("Binary data");
  } else {
    const QMimeType mime = QMimeDatabase().mimeTypeForName(name);
    t.Suffix = mime.preferredSuffix();
    t.Comment = mime.comment();
    if (!t.Comment.isEmpty())
      t.Comment[0] = t.Comment[0].toUpper();
  }
  known.insert(name, t);
  return t;
}

// As KnownType, with the few types a thread met last at hand: a bulk run
// types thousands of values of a handful of types.
TContentType OfName(const QString& name) {
  struct TRecent {
    QString Name;
    TContentType Type;
  };
  thread_local TRecent recent[4];
  thread_local unsigned next = 0;
  for (const TRecent& r : recent)
    if (!r.Name.isNull() && r.Name == name)
      return r.Type;
  TRecent& r = recent[next++ % std::size(recent)];
  r.Type = KnownType(name);
  r.Name = name;
  return r.Type;
}

// As the MIME database tells text from binary data: a UTF-16 byte order
// mark, or no control character but tab, CR and LF in the first 128 bytes.
bool IsText(QByteArrayView data) {
  if (data.startsWith("\xFE\xFF") || data.startsWith("\xFF\xFE"))
    return true;
  for (char c : data.first(qMin<qsizetype>(128, data.size())))
    if (uchar(c) < 32 && c != 9 && c != 10 && c != 13)
      return false;
  return true;
}

// The database's type for the data, with its magic matched by our faster
// matcher where the database is the system's one cache.
QString NameOf(QByteArrayView head) {
  const TMimeMagic* magic = TMimeMagic::System();
  if (!magic)
    return QMimeDatabase().mimeTypeForData(head.toByteArray()).name();
  const QString name = magic->Match(head);
  if (!name.isEmpty())
    return name;
  return IsText(head) ? QStringLiteral("text/plain") : UnknownName();
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Checks JSON's grammar token by token. At the end of a truncated text any
// unfinished token or structure is accepted.
class TJsonScanner {
public:
  TJsonScanner(QByteArrayView text, bool truncated) : FText(text), FTruncated(truncated) {}

  bool Run() {
    SkipBlanks();
    if (AtEnd() || (Peek() != '{' && Peek() != '['))
      return false;
    if (!Value())
      return false;
    SkipBlanks();
    return AtEnd();
  }

private:
  bool AtEnd() const { return FPos >= FText.size(); }
  char Peek() const { return FText[FPos]; }
  // Running out of text is a success only when the text was cut.
  bool Ran() { return FCut = FTruncated; }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(Peek()))
      ++FPos;
  }

  bool Value() {
    if (++FDepth > 512)
      return false;
    SkipBlanks();
    if (AtEnd())
      return Ran();
    bool ok = false;
    switch (Peek()) {
    case '{':
      ok = Container('}', true);
      break;
    case '[':
      ok = Container(']', false);
      break;
    case '"':
      ok = String();
      break;
    case 't':
      ok = Word("true");
      break;
    case 'f':
      ok = Word("false");
      break;
    case 'n':
      ok = Word("null");
      break;
    default:
      ok = Number();
    }
    --FDepth;
    return ok;
  }

  // The next character after blanks; -1 at the end of the text.
  int Next() {
    SkipBlanks();
    return AtEnd() ? -1 : uchar(Peek());
  }

  bool Container(char close, bool object) {
    ++FPos;
    if (Next() == close) {
      ++FPos;
      return true;
    }
    for (;;) {
      if (object) {
        if (Next() < 0)
          return Ran();
        if (Peek() != '"' || !String())
          return false;
        if (FCut)
          return true;
        const int colon = Next();
        if (colon != ':')
          return colon < 0 ? Ran() : false;
        ++FPos;
      }
      if (!Value())
        return false;
      if (FCut)
        return true;
      const int c = Next();
      if (c < 0)
        return Ran();
      ++FPos;
      if (c == close)
        return true;
      if (c != ',')
        return false;
    }
  }

  bool String() {
    ++FPos;
    while (!AtEnd()) {
      const char c = Peek();
      ++FPos;
      if (c == '"')
        return true;
      if (uchar(c) < 0x20)
        return false;
      if (c == '\\') {
        if (AtEnd())
          return Ran();
        if (!QByteArrayView("\"\\/bfnrtu").contains(Peek()))
          return false;
        ++FPos;
      }
    }
    return Ran();
  }

  bool Word(const char* word) {
    for (const char* w = word; *w; ++w, ++FPos) {
      if (AtEnd())
        return Ran();
      if (Peek() != *w)
        return false;
    }
    return true;
  }

  bool Number() {
    const qsizetype start = FPos;
    while (!AtEnd() && QByteArrayView("+-0123456789.eE").contains(Peek()))
      ++FPos;
    if (AtEnd() && FPos > start)
      return FTruncated ? Ran() : true;
    return FPos > start;
  }

  QByteArrayView FText;
  bool FTruncated;
  bool FCut = false;
  qsizetype FPos = 0;
  int FDepth = 0;
};

} // namespace

bool TContentType::LooksLikeJson(QByteArrayView text, bool truncated) {
  if (text.startsWith("\xEF\xBB\xBF"))
    text = text.sliced(3);
  return TJsonScanner(text, truncated).Run();
}

bool TContentType::Inherits(const QString& name) const {
  if (Name == name)
    return true;
  const QMimeType mime = QMimeDatabase().mimeTypeForName(Name);
  return mime.isValid() && mime.inherits(name);
}

TContentType TContentType::Detect(QByteArrayView head, bool truncated) {
  if (head.size() > HeadSize) {
    head = head.first(HeadSize);
    truncated = true;
  }
  // An empty value is of no type; the database would call it "empty".
  QString name = head.isEmpty() ? UnknownName() : NameOf(head);
  // JSON has no magic bytes: the database takes it for plain text.
  if (name == QLatin1String("text/plain") && LooksLikeJson(head, truncated))
    name = QStringLiteral("application/json");
  return OfName(name.isEmpty() ? UnknownName() : name);
}

QString TContentType::Describe(QByteArrayView head, qint64 size) {
  return Detect(head, size > head.size()).Comment + QStringLiteral(", ") +
         QLocale().formattedDataSize(size, 1);
}
