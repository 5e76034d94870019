/*
 * Parses XML text into a tree of TXmlNode objects and edits that tree while keeping the layout
 * around each node. Load picks an encoding from the bytes and passes the decoded text to LoadText,
 * which runs TReader over a QXmlStreamReader. TReader records each node's offsets in FSource and
 * adds blank text nodes for layout the reader skipped. Text and Save write the tree back through
 * TXmlWriter, either indented anew or kept against FSource, and Save encodes into the encoding
 * found at load. ParseFragment runs TReader without a source, so its nodes carry no offsets.
 */
#include "UXmlDocument.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <algorithm>

#include "UException.h"
#include "UXmlWriter.h"

namespace {

// Makes a detached node; Parent stays null until TXmlNode::Insert places it.
std::unique_ptr<TXmlNode> MakeNode(TXmlNode::TKind kind, const QString& name = QString(),
                                   const QString& value = QString()) {
  auto n = std::make_unique<TXmlNode>();
  n->Kind = kind;
  n->Name = name;
  n->Value = value;
  return n;
}

// Reads the tokens into top and, with a source, notes where each node
// stood in it. The reader looks one character ahead, so a token's end is
// not always where its text ends: text stops before the "<" it read, and
// layout between top-level nodes is not reported at all.
class TReader {
public:
  TReader(QXmlStreamReader& reader, TXmlNode* top, const QString* source)
      : FReader(reader), FCurrent(top), FSource(source) {}

  // FPrev is the offset where the previous token ended. Each case may move end before it is stored
  // at the loop's foot, and Start, TextEnd and Layout all measure from FPrev.
  void Run() {
    while (!FReader.atEnd()) {
      const QXmlStreamReader::TokenType token = FReader.readNext();
      qint64 end = FReader.characterOffset();
      switch (token) {
      case QXmlStreamReader::StartDocument:
        // No version means there was no declaration: the token is dropped and end is held at
        // FPrev, so any leading layout stays unclaimed for the next node's Layout.
        if (FReader.documentVersion().isEmpty()) {
          end = FPrev;
          break;
        }
        Add(MakeNode(TXmlNode::Declaration, QStringLiteral("xml"), DeclarationText()), end);
        break;
      case QXmlStreamReader::DTD:
        Add(MakeNode(TXmlNode::Doctype, FReader.dtdName().toString(), FReader.text().toString()),
            end);
        break;
      case QXmlStreamReader::StartElement: {
        // The check runs before the element is added. raiseError stops the run, and LoadText turns
        // the error into Fail, leaving the document empty; with MaxDepth 1000, the 1001st nested
        // element is refused.
        if (++FDepth > TXmlDocument::MaxDepth) {
          FReader.raiseError(QStringLiteral("the document is nested deeper than %1 levels, "
                                            "more than this editor opens")
                                 .arg(TXmlDocument::MaxDepth));
          return;
        }
        auto e = MakeNode(TXmlNode::Element, FReader.qualifiedName().toString());
        for (const QXmlStreamAttribute& a : FReader.attributes())
          e->Attributes.append({a.qualifiedName().toString(), a.value().toString()});
        e->OrigAttributes = e->Attributes;
        TXmlNode* added = Add(std::move(e), end);
        // end is the offset just past the start tag's closing ">".
        added->HeadEnd = int(end);
        FCurrent = added;
        break;
      }
      case QXmlStreamReader::EndElement:
        --FDepth;
        // An element written empty (<a/>) has no end tag of its own.
        FCurrent->TailStart = int(end == FPrev ? end : Start());
        // SrcEnd is the offset past the end tag; for <a/>, HeadEnd, TailStart and SrcEnd are all
        // the same offset, because end == FPrev.
        FCurrent->SrcEnd = int(end);
        FCurrent = FCurrent->Parent;
        break;
      case QXmlStreamReader::Characters:
        if (FReader.isCDATA()) {
          Add(MakeNode(TXmlNode::CData, QString(), FReader.text().toString()), end);
        } else {
          // In "<a>hi</a>", the text can be reported at offset 6, after the "<" of "</a>"; TextEnd
          // returns 5, where that tag starts.
          end = TextEnd(end);
          AddText(FReader.text().toString(), FReader.isWhitespace(), end);
        }
        break;
      case QXmlStreamReader::EntityReference:
        end = TextEnd(end);
        // Entity references the reader leaves unresolved are kept as "&name;" text, and AddText
        // merges them with the text around them.
        AddText(u'&' + FReader.name().toString() + u';', false, end);
        break;
      case QXmlStreamReader::Comment:
        Add(MakeNode(TXmlNode::Comment, QStringLiteral("comment"), FReader.text().toString()), end);
        break;
      case QXmlStreamReader::ProcessingInstruction:
        Add(MakeNode(TXmlNode::Instruction, FReader.processingInstructionTarget().toString(),
                     FReader.processingInstructionData().toString()),
            end);
        break;
      case QXmlStreamReader::EndDocument:
        // Trailing layout up to the end of the source becomes a blank text node of the document.
        if (FSource)
          end = FSource->size();
        Layout(end);
        break;
      default:
        break;
      }
      FPrev = end;
    }
  }

private:
  // Rebuilds the declaration from what the reader parsed, in version, encoding, standalone order.
  // An encoding is written only when one was declared, and standalone only as "yes".
  QString DeclarationText() const {
    QString text = QStringLiteral("version=\"%1\"").arg(FReader.documentVersion());
    if (!FReader.documentEncoding().isEmpty())
      text += QStringLiteral(" encoding=\"%1\"").arg(FReader.documentEncoding());
    if (FReader.isStandaloneDocument())
      text += QStringLiteral(" standalone=\"yes\"");
    return text;
  }

  // Where the current token's text starts: at its "<".
  qint64 Start() const {
    // Without a source there is nothing to search, so the token is taken to start where the
    // previous one ended; FPrev is also used when no "<" follows it.
    if (!FSource)
      return FPrev;
    const qsizetype at = FSource->indexOf(u'<', FPrev);
    return at < 0 ? FPrev : at;
  }

  // Pulls end back by one only when end moved past FPrev and the character just before it is "<";
  // the size check keeps at(end - 1) inside the source.
  qint64 TextEnd(qint64 end) const {
    if (FSource && end > FPrev && end <= FSource->size() && FSource->at(end - 1) == u'<')
      return end - 1;
    return end;
  }

  // Layout the reader did not report, up to to.
  void Layout(qint64 to) {
    // Inside an element, layout arrives as Characters, so FPrev already sits at the next "<" and
    // the gap is empty.
    if (!FSource || to <= FPrev)
      return;
    const QString text = FSource->mid(FPrev, to - FPrev);
    // Only an all-whitespace gap becomes a node; a gap holding other text is left out.
    if (!text.trimmed().isEmpty())
      return;
    AddText(text, true, to);
  }

  // The gap before the node's "<" is filled with layout first, so the blank text node lands before
  // this node among the children. OrigName and OrigValue copy the parsed values as the node's
  // unchanged state.
  TXmlNode* Add(std::unique_ptr<TXmlNode> node, qint64 end) {
    const qint64 start = Start();
    Layout(start);
    if (FSource) {
      node->SrcStart = int(start);
      node->SrcEnd = int(end);
    }
    node->OrigName = node->Name;
    node->OrigValue = node->Value;
    return FCurrent->Insert(int(FCurrent->Children.size()), std::move(node));
  }

  // Appends text to the current element, merging with a text node that already ends its children.
  // A merged node stays Blank only if every piece was blank. Its OrigValue follows Value, so the
  // joined text still counts as read, and SrcStart stays at the first piece.
  void AddText(const QString& text, bool blank, qint64 end) {
    // The reader may hand one text over in pieces.
    if (!FCurrent->Children.empty() && FCurrent->Children.back()->Kind == TXmlNode::Text) {
      TXmlNode* last = FCurrent->Children.back().get();
      last->Value += text;
      last->OrigValue = last->Value;
      last->Blank = last->Blank && blank;
      if (FSource)
        last->SrcEnd = int(end);
      return;
    }
    auto node = MakeNode(TXmlNode::Text, QString(), text);
    node->Blank = blank;
    if (FSource) {
      node->SrcStart = int(FPrev);
      node->SrcEnd = int(end);
    }
    node->OrigValue = text;
    FCurrent->Insert(int(FCurrent->Children.size()), std::move(node));
  }

  QXmlStreamReader& FReader;
  TXmlNode* FCurrent;
  const QString* FSource;
  // Offset where the last token ended, and so where the next gap starts.
  qint64 FPrev = 0;
  int FDepth = 0;
};

// The encoding of XML bytes: the byte-order mark, else the declaration,
// else UTF-8. Returns the mark's length.
int DetectEncoding(const QByteArray& bytes, QString& name) {
  const struct {
    const char* Mark;
    int Length;
    const char* Name;
  } marks[] = {{"\xEF\xBB\xBF", 3, "UTF-8"},    {"\xFF\xFE\0\0", 4, "UTF-32LE"},
               {"\0\0\xFE\xFF", 4, "UTF-32BE"}, {"\xFF\xFE", 2, "UTF-16LE"},
               {"\xFE\xFF", 2, "UTF-16BE"},     {"<\0?\0", 0, "UTF-16LE"},
               {"\0<\0?", 0, "UTF-16BE"}};
  // Longer marks are tried first: the four-byte UTF-32LE mark begins with the two-byte UTF-16LE
  // one, so the order decides between them. Entries of length 0 match the first four bytes of a
  // UTF-16 declaration with no mark, and return 0 so that no bytes are cut.
  for (const auto& m : marks) {
    const int size = m.Length ? m.Length : 4;
    if (bytes.startsWith(QByteArrayView(m.Mark, size))) {
      name = QLatin1String(m.Name);
      return m.Length;
    }
  }
  static const QRegularExpression declared(
      QStringLiteral("^<\\?xml[^>]*?encoding\\s*=\\s*[\"']([A-Za-z][A-Za-z0-9._-]*)[\"']"));
  // Only the first 200 bytes are searched, read as Latin-1 so that each byte maps to one
  // character. A declared name must start with a letter; with no match, the encoding is UTF-8.
  const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
  name = m.hasMatch() ? m.captured(1) : QStringLiteral("UTF-8");
  return 0;
}

} // namespace

// Blank layout is skipped, so for <a>\n  <b/>x</a> the value is "x".
QString TXmlNode::NodeValue() const {
  if (Kind != Element)
    return Value;
  QString text;
  for (const auto& c : Children)
    if (c->Kind == Text && !c->Blank)
      text += c->Value;
  return text;
}

void TXmlNode::SetNodeValue(const QString& value) {
  if (Kind != Element) {
    Value = value;
    return;
  }
  // Layout stays where there are elements to lay out.
  const bool onlyText =
      std::all_of(Children.begin(), Children.end(), [](const auto& c) { return c->Kind == Text; });
  // When every child is text, layout goes too, since the new value replaces it all; otherwise only
  // non-blank text is removed. For <a>\n  <b/>old</a>, setting "new" keeps the blank and b and
  // puts "new" first. An empty value removes the text and adds nothing.
  std::erase_if(Children,
                [&](const auto& c) { return c->Kind == Text && (onlyText || !c->Blank); });
  if (!value.isEmpty())
    Insert(0, MakeNode(Text, QString(), value));
}

// Blank layout is hidden under every parent, and an element's non-blank text is hidden because
// NodeValue shows it; under the document, non-blank text stays visible.
std::vector<TXmlNode*> TXmlNode::VisibleChildren() const {
  std::vector<TXmlNode*> list;
  for (const auto& c : Children)
    if (!c->Blank && (Kind != Element || c->Kind != Text))
      list.push_back(c.get());
  return list;
}

bool TXmlNode::IsSingleElement() const {
  return Kind == Element && Attributes.isEmpty() && VisibleChildren().empty();
}

// A linear search of the parent's children; -1 for a node with no parent or one not in its
// parent's list.
int TXmlNode::IndexInParent() const {
  if (!Parent)
    return -1;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this)
      return int(i);
  return -1;
}

// Takes ownership and clamps index into 0..size: with three children, index 99 appends at 3 and -1
// inserts at 0. The returned pointer is owned by Children.
TXmlNode* TXmlNode::Insert(int index, std::unique_ptr<TXmlNode> node) {
  node->Parent = this;
  TXmlNode* raw = node.get();
  Children.insert(Children.begin() + qBound(0, index, int(Children.size())), std::move(node));
  return raw;
}

// Gives ownership back to the caller; a node with no parent yields null and stays where it is.
std::unique_ptr<TXmlNode> TXmlNode::Take() {
  const int i = IndexInParent();
  if (i < 0)
    return nullptr;
  std::unique_ptr<TXmlNode> self = std::move(Parent->Children[i]);
  Parent->Children.erase(Parent->Children.begin() + i);
  self->Parent = nullptr;
  return self;
}

// Counts only visible children, so layout and element text are skipped, and step -1 is the
// previous shown node. Null when this node is not visible itself or the step runs past either end.
TXmlNode* TXmlNode::Sibling(int step) const {
  if (!Parent)
    return nullptr;
  const std::vector<TXmlNode*> shown = Parent->VisibleChildren();
  const auto at = std::find(shown.begin(), shown.end(), this);
  if (at == shown.end())
    return nullptr;
  const qsizetype j = (at - shown.begin()) + step;
  return j >= 0 && j < qsizetype(shown.size()) ? shown[j] : nullptr;
}

// Only a blank text node directly before this one counts as its indentation.
TXmlNode* TXmlNode::LayoutBefore() const {
  const int i = IndexInParent();
  if (i <= 0)
    return nullptr;
  TXmlNode* before = Parent->Children[i - 1].get();
  return before->Kind == Text && before->Blank ? before : nullptr;
}

TXmlNode* TXmlNode::InsertBeside(std::unique_ptr<TXmlNode> node, bool after) {
  // The new node gets the same indentation as this one.
  std::unique_ptr<TXmlNode> layout;
  if (const TXmlNode* before = LayoutBefore()) {
    layout = MakeNode(Text, QString(), before->Value);
    layout->Blank = true;
  }
  const int i = IndexInParent();
  TXmlNode* parent = Parent;
  // Trace with children [ind, this] and i = 1: after gives [ind, this, copy, node]; before puts
  // node at 1 and the copy at 2, giving [ind, node, copy, this]. Either way, both nodes end up
  // with layout before them. Needs a parent.
  TXmlNode* added = parent->Insert(after ? i + 1 : i, std::move(node));
  if (layout)
    parent->Insert(i + 1, std::move(layout));
  return added;
}

std::unique_ptr<TXmlNode> TXmlNode::Remove() {
  // Its indentation goes with it, so no empty line is left.
  if (TXmlNode* before = LayoutBefore())
    before->Take();
  return Take();
}

// Both nodes are taken to share this node's parent, since both indices are used in
// Parent->Children. Layout nodes stay put, so each node takes over the other's indentation.
void TXmlNode::SwapWith(TXmlNode* other) {
  const int i = IndexInParent();
  const int j = other->IndexInParent();
  std::swap(Parent->Children[i], Parent->Children[j]);
}

TXmlDocument::TXmlDocument() {
  Clear();
}

void TXmlDocument::Clear() {
  // A new, empty Document node replaces the whole tree, and FSource is cleared with it.
  FRoot = MakeNode(TXmlNode::Document);
  FError.clear();
  FSource.clear();
  FEncoding = QStringLiteral("UTF-8");
  FByteOrderMark = false;
}

TXmlNode* TXmlDocument::RootElement() const {
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Element)
      return c.get();
  return nullptr;
}

// Clears first, so the message survives and the tree is left empty.
bool TXmlDocument::Fail(const QString& error) {
  Clear();
  FError = error;
  return false;
}

// LoadText calls Clear, which resets FEncoding, so the encoding is stored only after LoadText
// succeeds. The mark's bytes are cut before decoding. FByteOrderMark is then set for those bytes
// or for a mark LoadText found at the start of the text.
bool TXmlDocument::Load(const QByteArray& bytes) {
  QString encoding;
  const int mark = DetectEncoding(bytes, encoding);
  QStringDecoder decoder(encoding.toLatin1().constData());
  if (!decoder.isValid())
    return Fail(QStringLiteral("unknown encoding \"%1\"").arg(encoding));
  const QString text = decoder.decode(QByteArrayView(bytes).sliced(mark));
  if (decoder.hasError())
    return Fail(QStringLiteral("the value is not valid %1 text").arg(encoding));
  if (!LoadText(text))
    return false;
  FEncoding = encoding;
  FByteOrderMark = mark > 0 || FByteOrderMark;
  return true;
}

bool TXmlDocument::LoadText(const QString& text) {
  Clear();
  // A mark inside text is kept as it was and not shown to the reader.
  FByteOrderMark = text.startsWith(QChar(QChar::ByteOrderMark));
  // FSource is exactly what the reader reads, so each offset TReader records indexes FSource.
  FSource = FByteOrderMark ? text.mid(1) : text;
  QXmlStreamReader reader(FSource);
  // Names stay as written, prefixes included, which is what qualifiedName returns.
  reader.setNamespaceProcessing(false);
  TReader(reader, FRoot.get(), &FSource).Run();
  if (reader.hasError())
    return Fail(QStringLiteral("line %1, column %2: %3")
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber())
                    .arg(reader.errorString()));
  return true;
}

QString TXmlDocument::Text() const {
  const QString text =
      Readable ? TXmlWriter::Readable(FRoot.get()) : TXmlWriter::Kept(FRoot.get(), FSource);
  return FByteOrderMark ? QChar(QChar::ByteOrderMark) + text : text;
}

QByteArray TXmlDocument::Save() const {
  QString text = Text();
  // The character is dropped because the encoder writes the mark itself under WriteBom.
  if (text.startsWith(QChar(QChar::ByteOrderMark)))
    text.remove(0, 1);
  QStringEncoder encoder(FEncoding.toLatin1().constData(), FByteOrderMark
                                                               ? QStringConverter::Flag::WriteBom
                                                               : QStringConverter::Flag::Default);
  // An encoding name the encoder does not know falls back to UTF-8.
  if (!encoder.isValid())
    encoder = QStringEncoder(QStringConverter::Utf8);
  const QByteArray bytes = encoder.encode(text);
  // On a character the encoding cannot hold, no bytes are returned; the exception carries the
  // message instead.
  if (encoder.hasError())
    throw Exception(QStringLiteral("The document's encoding, %1, cannot hold every character "
                                   "typed; the change was not written.")
                        .arg(FEncoding));
  return bytes;
}

QString TXmlDocument::NodeSource(const TXmlNode* node) const {
  if (!node)
    return QString();
  QString text = TXmlWriter::Kept(node, FSource).trimmed();
  // The lines below the first are indented for where the node stands in
  // the document; shown alone, they lose that indentation.
  if (node->SrcStart > 0 && node->SrcStart <= FSource.size()) {
    // Trace: for a node whose line holds only "    " before it, each "\n    " in its text becomes
    // "\n", so child lines keep only their extra depth. New nodes (SrcStart -1), and nodes with
    // other text before them on their line, are left as written.
    const qsizetype lineStart = FSource.lastIndexOf(u'\n', node->SrcStart - 1) + 1;
    const QString indent = FSource.mid(lineStart, node->SrcStart - lineStart);
    if (!indent.isEmpty() && indent.trimmed().isEmpty())
      text.replace(u'\n' + indent, QStringLiteral("\n"));
  }
  return text;
}

std::vector<std::unique_ptr<TXmlNode>> TXmlDocument::ParseFragment(const QString& text) {
  // The wrapper lets the text hold several nodes and loose text; only the wrapper's children are
  // returned. With no source, the nodes keep -1 positions.
  QXmlStreamReader reader(QStringLiteral("<fragment>") + text + QStringLiteral("</fragment>"));
  reader.setNamespaceProcessing(false);
  auto top = MakeNode(TXmlNode::Document);
  TReader(reader, top.get(), nullptr).Run();
  std::vector<std::unique_ptr<TXmlNode>> nodes;
  // A well-formed parse leaves exactly one top child: the wrapper.
  if (reader.hasError() || top->Children.size() != 1)
    return nodes;
  // Each child is moved out and detached; the emptied wrapper is dropped with top.
  for (auto& c : top->Children.front()->Children) {
    c->Parent = nullptr;
    nodes.push_back(std::move(c));
  }
  return nodes;
}

QString TXmlDocument::Comment() const {
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Comment)
      return c->Value;
  return QString();
}

// Only the first top-level comment is overwritten; a new one is inserted only when there is none.
void TXmlDocument::SetComment(const QString& text) {
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Comment) {
      c->Value = text;
      return;
    }
  // A new comment goes before the root element.
  TXmlNode* root = RootElement();
  FRoot->Insert(root ? root->IndexInParent() : int(FRoot->Children.size()),
                MakeNode(TXmlNode::Comment, QStringLiteral("comment"), text));
}

QString TXmlDocument::StyleSheet() const {
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Instruction && c->Name == QLatin1String("xml-stylesheet"))
      return c->Value;
  return QString();
}

void TXmlDocument::SetStyleSheetHref(const QString& text) {
  // The whole instruction text when the user gave one, else the address.
  const QString data =
      text.contains(u'=') ? text : QStringLiteral("type=\"text/xsl\" href=\"%1\"").arg(text);
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Instruction && c->Name == QLatin1String("xml-stylesheet")) {
      c->Value = data;
      return;
    }
  TXmlNode* root = RootElement();
  FRoot->Insert(root ? root->IndexInParent() : int(FRoot->Children.size()),
                MakeNode(TXmlNode::Instruction, QStringLiteral("xml-stylesheet"), data));
}
