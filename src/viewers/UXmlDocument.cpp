#include "UXmlDocument.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

std::unique_ptr<TXmlNode> MakeNode(TXmlNode::TKind kind, const QString& name = QString(),
                                   const QString& value = QString()) {
  auto n = std::make_unique<TXmlNode>();
  n->Kind = kind;
  n->Name = name;
  n->Value = value;
  return n;
}

// Reads tokens into parent until its end; false on a parse error.
void ReadInto(QXmlStreamReader& reader, TXmlNode* top) {
  TXmlNode* current = top;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartDocument:
      if (!reader.documentVersion().isEmpty()) {
        QString text = QStringLiteral("version=\"%1\"").arg(reader.documentVersion());
        if (!reader.documentEncoding().isEmpty())
          text += QStringLiteral(" encoding=\"%1\"").arg(reader.documentEncoding());
        if (reader.isStandaloneDocument())
          text += QStringLiteral(" standalone=\"yes\"");
        current->Insert(int(current->Children.size()),
                        MakeNode(TXmlNode::Declaration, QStringLiteral("xml"), text));
      }
      break;
    case QXmlStreamReader::DTD:
      current->Insert(
          int(current->Children.size()),
          MakeNode(TXmlNode::Doctype, reader.dtdName().toString(), reader.text().toString()));
      break;
    case QXmlStreamReader::StartElement: {
      auto e = MakeNode(TXmlNode::Element, reader.qualifiedName().toString());
      for (const QXmlStreamAttribute& a : reader.attributes())
        e->Attributes.append({a.qualifiedName().toString(), a.value().toString()});
      current = current->Insert(int(current->Children.size()), std::move(e));
      break;
    }
    case QXmlStreamReader::EndElement:
      current = current->Parent;
      break;
    case QXmlStreamReader::Characters:
      if (reader.isCDATA())
        current->Insert(int(current->Children.size()),
                        MakeNode(TXmlNode::CData, QString(), reader.text().toString()));
      else if (!reader.isWhitespace()) {
        if (!current->Children.empty() && current->Children.back()->Kind == TXmlNode::Text)
          current->Children.back()->Value += reader.text();
        else
          current->Insert(int(current->Children.size()),
                          MakeNode(TXmlNode::Text, QString(), reader.text().toString()));
      }
      break;
    case QXmlStreamReader::Comment:
      current->Insert(
          int(current->Children.size()),
          MakeNode(TXmlNode::Comment, QStringLiteral("comment"), reader.text().toString()));
      break;
    case QXmlStreamReader::ProcessingInstruction:
      current->Insert(int(current->Children.size()),
                      MakeNode(TXmlNode::Instruction,
                               reader.processingInstructionTarget().toString(),
                               reader.processingInstructionData().toString()));
      break;
    case QXmlStreamReader::EntityReference:
      current->Insert(int(current->Children.size()),
                      MakeNode(TXmlNode::Text, QString(), u'&' + reader.name().toString() + u';'));
      break;
    default:
      break;
    }
  }
}

void WriteNode(QXmlStreamWriter& w, const TXmlNode* n) {
  switch (n->Kind) {
  case TXmlNode::Document:
    for (const auto& c : n->Children)
      WriteNode(w, c.get());
    break;
  case TXmlNode::Declaration: {
    // The text is written as UTF-8, whatever the value declared before.
    QString text = n->Value;
    text.replace(QRegularExpression(QStringLiteral("encoding=\"[^\"]*\"")),
                 QStringLiteral("encoding=\"UTF-8\""));
    w.writeProcessingInstruction(QStringLiteral("xml"), text);
    break;
  }
  case TXmlNode::Doctype:
    w.writeDTD(n->Value);
    break;
  case TXmlNode::Element:
    w.writeStartElement(n->Name);
    for (const auto& [name, value] : n->Attributes)
      w.writeAttribute(name, value);
    for (const auto& c : n->Children)
      WriteNode(w, c.get());
    w.writeEndElement();
    break;
  case TXmlNode::Text:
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

QByteArray Write(const TXmlNode* node, bool readable) {
  QByteArray out;
  QXmlStreamWriter w(&out);
  w.setAutoFormatting(readable);
  w.setAutoFormattingIndent(2);
  WriteNode(w, node);
  return out;
}

} // namespace

QString TXmlNode::NodeValue() const {
  if (Kind != Element)
    return Value;
  QString text;
  for (const auto& c : Children)
    if (c->Kind == Text)
      text += c->Value;
  return text;
}

void TXmlNode::SetNodeValue(const QString& value) {
  if (Kind != Element) {
    Value = value;
    return;
  }
  std::erase_if(Children, [](const auto& c) { return c->Kind == Text; });
  if (!value.isEmpty())
    Insert(0, MakeNode(Text, QString(), value));
}

std::vector<TXmlNode*> TXmlNode::VisibleChildren() const {
  std::vector<TXmlNode*> list;
  for (const auto& c : Children)
    if (Kind != Element || c->Kind != Text)
      list.push_back(c.get());
  return list;
}

bool TXmlNode::IsSingleElement() const {
  return Kind == Element && Attributes.isEmpty() && VisibleChildren().empty();
}

int TXmlNode::IndexInParent() const {
  if (!Parent)
    return -1;
  for (size_t i = 0; i < Parent->Children.size(); ++i)
    if (Parent->Children[i].get() == this)
      return int(i);
  return -1;
}

TXmlNode* TXmlNode::Insert(int index, std::unique_ptr<TXmlNode> node) {
  node->Parent = this;
  TXmlNode* raw = node.get();
  Children.insert(Children.begin() + qBound(0, index, int(Children.size())), std::move(node));
  return raw;
}

std::unique_ptr<TXmlNode> TXmlNode::Take() {
  const int i = IndexInParent();
  if (i < 0)
    return nullptr;
  std::unique_ptr<TXmlNode> self = std::move(Parent->Children[i]);
  Parent->Children.erase(Parent->Children.begin() + i);
  self->Parent = nullptr;
  return self;
}

std::unique_ptr<TXmlNode> TXmlNode::Clone() const {
  auto n = MakeNode(Kind, Name, Value);
  n->Attributes = Attributes;
  for (const auto& c : Children)
    n->Insert(int(n->Children.size()), c->Clone());
  return n;
}

TXmlDocument::TXmlDocument() {
  Clear();
}

void TXmlDocument::Clear() {
  FRoot = MakeNode(TXmlNode::Document);
  FError.clear();
}

TXmlNode* TXmlDocument::RootElement() const {
  for (const auto& c : FRoot->Children)
    if (c->Kind == TXmlNode::Element)
      return c.get();
  return nullptr;
}

bool TXmlDocument::Load(const QByteArray& bytes) {
  Clear();
  QXmlStreamReader reader(bytes);
  reader.setNamespaceProcessing(false);
  ReadInto(reader, FRoot.get());
  if (reader.hasError()) {
    FError = QStringLiteral("line %1, column %2: %3")
                 .arg(reader.lineNumber())
                 .arg(reader.columnNumber())
                 .arg(reader.errorString());
    FRoot = MakeNode(TXmlNode::Document);
    return false;
  }
  return true;
}

QByteArray TXmlDocument::Save() const {
  return Write(FRoot.get(), Readable);
}

QString TXmlDocument::NodeSource(const TXmlNode* node) {
  return node ? QString::fromUtf8(Write(node, true)).trimmed() : QString();
}

std::vector<std::unique_ptr<TXmlNode>> TXmlDocument::ParseFragment(const QString& text) {
  QXmlStreamReader reader(QStringLiteral("<fragment>") + text + QStringLiteral("</fragment>"));
  reader.setNamespaceProcessing(false);
  auto top = MakeNode(TXmlNode::Document);
  ReadInto(reader, top.get());
  std::vector<std::unique_ptr<TXmlNode>> nodes;
  if (reader.hasError() || top->Children.size() != 1)
    return nodes;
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
