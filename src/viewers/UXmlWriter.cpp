/*
 * Turns a TXmlNode tree back into XML text in two ways. Kept walks the tree with TKeptWriter and
 * compares each node's name, value or attributes with their Orig copies. Where nothing changed, it
 * copies spans of the source text given by SrcStart, HeadEnd, TailStart and SrcEnd; only changed
 * parts are written anew with its own escaping. Readable hands every node to QXmlStreamWriter with
 * two-space auto-formatting and drops blank text, so the layout is rebuilt from scratch.
 */
#include "UXmlWriter.h"

#include <QXmlStreamWriter>

#include "UXmlDocument.h"

namespace {

// Carriage return becomes a character reference, because a parser would otherwise turn it into a
// plain line feed. For example "a<b\r" becomes "a&lt;b&#13;".
QString EscapeText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (QChar c : text) {
    switch (c.unicode()) {
    case u'&':
      out += QLatin1String("&amp;");
      break;
    case u'<':
      out += QLatin1String("&lt;");
      break;
    case u'>':
      out += QLatin1String("&gt;");
      break;
    case u'\r':
      out += QLatin1String("&#13;");
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The quote is escaped because values are written inside double quotes. Tab and newline are
// escaped because attribute-value normalization would otherwise read them back as spaces.
QString EscapeAttribute(const QString& value) {
  QString out = EscapeText(value);
  out.replace(u'"', QLatin1String("&quot;"));
  out.replace(u'\t', QLatin1String("&#9;"));
  out.replace(u'\n', QLatin1String("&#10;"));
  return out;
}

class TKeptWriter {
public:
  explicit TKeptWriter(const QString& source) : FSource(source) {}

  void Write(const TXmlNode* n) {
    // True only when the offsets can be used on the source text. An empty source (none) makes
    // every node be written anew.
    const bool read = n->SrcStart >= 0 && n->SrcEnd <= FSource.size() && !FSource.isEmpty();
    if (n->Kind == TXmlNode::Document) {
      for (const auto& c : n->Children)
        Write(c.get());
      return;
    }
    if (n->Kind == TXmlNode::Element) {
      WriteElement(n, read);
      return;
    }
    // An unchanged non-element node is copied verbatim, so its original escaping and spelling
    // stay.
    if (read && n->Name == n->OrigName && n->Value == n->OrigValue) {
      Copy(n->SrcStart, n->SrcEnd);
      return;
    }
    switch (n->Kind) {
    case TXmlNode::Declaration:
      Out += QStringLiteral("<?xml ") + n->Value + QStringLiteral("?>");
      break;
    case TXmlNode::Doctype:
      // The value is written as it stands, so it must hold the whole declaration.
      Out += n->Value;
      break;
    case TXmlNode::Text:
      Out += EscapeText(n->Value);
      break;
    case TXmlNode::CData: {
      QString value = n->Value;
      // A "]]>" inside the value would end the section early, so it is split across two sections:
      // "a]]>b" becomes "<![CDATA[a]]]]><![CDATA[>b]]>".
      value.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
      Out += QStringLiteral("<![CDATA[") + value + QStringLiteral("]]>");
      break;
    }
    case TXmlNode::Comment:
      Out += QStringLiteral("<!--") + n->Value + QStringLiteral("-->");
      break;
    case TXmlNode::Instruction:
      Out += QStringLiteral("<?") + n->Name + (n->Value.isEmpty() ? QString() : u' ' + n->Value) +
             QStringLiteral("?>");
      break;
    default:
      break;
    }
  }

  QString Out;

private:
  // Appends the source characters from index from up to, but not including, index to.
  void Copy(int from, int to) { Out += QStringView(FSource).mid(from, to - from); }

  void WriteElement(const TXmlNode* n, bool read) {
    // headKept means the start tag can be copied. wasEmpty means the start tag was the whole
    // element, as in <a/>, since it ends where the element ends.
    const bool headKept = read && n->Name == n->OrigName && n->Attributes == n->OrigAttributes;
    const bool wasEmpty = read && n->HeadEnd == n->SrcEnd;
    // An unchanged empty element that still has no children is copied whole.
    if (headKept && wasEmpty && n->Children.empty()) {
      Copy(n->SrcStart, n->SrcEnd);
      return;
    }
    // A kept start tag is copied only when it was not self-closing; a former <a/> that gained
    // children needs a new start tag.
    if (headKept && !wasEmpty) {
      Copy(n->SrcStart, n->HeadEnd);
    } else {
      Out += u'<' + n->Name;
      for (const auto& [name, value] : n->Attributes)
        Out += u' ' + name + QStringLiteral("=\"") + EscapeAttribute(value) + u'"';
      // An element keeps the form it had: <a/> or <a></a>.
      if (n->Children.empty() && (!read || wasEmpty)) {
        Out += QStringLiteral("/>");
        return;
      }
      Out += u'>';
    }
    for (const auto& c : n->Children)
      Write(c.get());
    // The old end tag, with its preceding layout, is copied only when the element had one and its
    // name is unchanged. Renaming <a x="1">t</a> to b therefore gives <b x="1">t</b>.
    if (read && !wasEmpty && n->Name == n->OrigName)
      Copy(n->TailStart, n->SrcEnd);
    else
      Out += QStringLiteral("</") + n->Name + u'>';
  }

  // Only a reference is held, so the source must outlive the writer; Kept uses it within one call.
  const QString& FSource;
};

// Escaping here is left to QXmlStreamWriter rather than EscapeText.
void WriteReadable(QXmlStreamWriter& w, const TXmlNode* n) {
  switch (n->Kind) {
  case TXmlNode::Document:
    for (const auto& c : n->Children)
      WriteReadable(w, c.get());
    break;
  case TXmlNode::Declaration:
    w.writeProcessingInstruction(QStringLiteral("xml"), n->Value);
    break;
  case TXmlNode::Doctype:
    w.writeDTD(n->Value);
    break;
  case TXmlNode::Element:
    w.writeStartElement(n->Name);
    for (const auto& [name, value] : n->Attributes)
      w.writeAttribute(name, value);
    for (const auto& c : n->Children)
      WriteReadable(w, c.get());
    w.writeEndElement();
    break;
  case TXmlNode::Text:
    // The old layout gives way to the new indentation.
    if (!n->Blank)
      w.writeCharacters(n->Value);
    break;
  case TXmlNode::CData:
    w.writeCDATA(n->Value);
    break;
  case TXmlNode::Comment:
    w.writeComment(n->Value);
    break;
  case TXmlNode::Instruction:
    w.writeProcessingInstruction(n->Name, n->Value);
    break;
  }
}

} // namespace

QString TXmlWriter::Kept(const TXmlNode* node, const QString& source) {
  TKeptWriter writer(source);
  writer.Write(node);
  return writer.Out;
}

QString TXmlWriter::Readable(const TXmlNode* node) {
  QString out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(true);
  // Two spaces per nesting level, applied to every element because blank text nodes are dropped.
  w.setAutoFormattingIndent(2);
  WriteReadable(w, node);
  return out;
}
