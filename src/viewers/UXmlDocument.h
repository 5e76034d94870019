#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <vector>

// One node of an XML document as the XML editor shows it. Attributes keep
// their order, so moving them up and down means something and the written
// text does not change from run to run.
struct TXmlNode {
  enum TKind { Document, Declaration, Doctype, Element, Text, CData, Comment, Instruction };

  TKind Kind = Element;
  QString Name;
  // Text, comment, instruction data, declaration text.
  QString Value;
  QList<QPair<QString, QString>> Attributes;
  std::vector<std::unique_ptr<TXmlNode>> Children;
  TXmlNode* Parent = nullptr;
  // Text that is only the layout between tags (blanks and line breaks).
  bool Blank = false;

  // Where the node stood in the text it was read from, and what it was
  // then: a node that is still what it was is written as it was read, so an
  // edit changes nothing outside the edited node. -1 for new nodes.
  int SrcStart = -1;
  int SrcEnd = -1;
  // Elements: the end of the start tag and the start of the end tag (both
  // SrcEnd for an element written empty, <a/>).
  int HeadEnd = -1;
  int TailStart = -1;
  QString OrigName;
  QString OrigValue;
  QList<QPair<QString, QString>> OrigAttributes;

  // The text of an element: its direct text children; other nodes: Value.
  QString NodeValue() const;
  void SetNodeValue(const QString& value);
  // Children other than an element's text and layout: what the tree shows.
  std::vector<TXmlNode*> VisibleChildren() const;
  // An element with nothing below it but text, and no attributes.
  bool IsSingleElement() const;
  int IndexInParent() const;
  TXmlNode* Insert(int index, std::unique_ptr<TXmlNode> node);
  std::unique_ptr<TXmlNode> Take();

  // Editing that keeps the layout around: the visible sibling step places
  // away (or null), a node put just before or after this one with the same
  // indentation, this node taken out with its indentation, and two
  // siblings changing places.
  TXmlNode* Sibling(int step) const;
  TXmlNode* InsertBeside(std::unique_ptr<TXmlNode> node, bool after);
  std::unique_ptr<TXmlNode> Remove();
  void SwapWith(TXmlNode* other);

private:
  TXmlNode* LayoutBefore() const;
};

// A document parsed with the toolkit's XML stream reader (no external
// entity is ever fetched). Unless readable output is asked for, it is
// written back with the text it was read from, except for the nodes the
// user changed.
class TXmlDocument {
public:
  // Deeper documents are refused: every walk of the tree is recursive.
  static constexpr int MaxDepth = 1000;

  TXmlDocument();

  TXmlNode* Root() const { return FRoot.get(); }
  // The root element, or null.
  TXmlNode* RootElement() const;
  void Clear();
  // False, with the message in Error, when the text is not well-formed or
  // too deep; the document is left empty then. The encoding of bytes comes
  // from the byte-order mark and the declaration, and Save writes it again.
  bool Load(const QByteArray& bytes);
  bool LoadText(const QString& text);
  QString Error() const { return FError; }
  // Readable output is indented anew; otherwise the text is kept.
  bool Readable = false;
  QString Text() const;
  // Text in the document's own encoding; throws when a character cannot
  // be written in it.
  QByteArray Save() const;
  QString Encoding() const { return FEncoding; }
  // The text of one node (an element with all below it).
  QString NodeSource(const TXmlNode* node) const;
  // Parses a fragment of text into nodes; empty when it is not
  // well-formed.
  static std::vector<std::unique_ptr<TXmlNode>> ParseFragment(const QString& text);

  // The first top-level comment, and the xml-stylesheet instruction.
  QString Comment() const;
  void SetComment(const QString& text);
  QString StyleSheet() const;
  void SetStyleSheetHref(const QString& text);

private:
  bool Fail(const QString& error);

  std::unique_ptr<TXmlNode> FRoot;
  QString FError;
  // The text the nodes' positions refer to.
  QString FSource;
  QString FEncoding = QStringLiteral("UTF-8");
  bool FByteOrderMark = false;
};
