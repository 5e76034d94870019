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

  // The text of an element: its direct text children; other nodes: Value.
  QString NodeValue() const;
  void SetNodeValue(const QString& value);
  // Children other than an element's text: what the tree shows.
  std::vector<TXmlNode*> VisibleChildren() const;
  // An element with nothing below it but text, and no attributes.
  bool IsSingleElement() const;
  int IndexInParent() const;
  TXmlNode* Insert(int index, std::unique_ptr<TXmlNode> node);
  std::unique_ptr<TXmlNode> Take();
  std::unique_ptr<TXmlNode> Clone() const;
};

// A document parsed with the toolkit's XML stream reader (no external
// entity is ever fetched) and written with its stream writer.
class TXmlDocument {
public:
  TXmlDocument();

  TXmlNode* Root() const { return FRoot.get(); }
  // The root element, or null.
  TXmlNode* RootElement() const;
  void Clear();
  // False, with the message in Error, when the text is not well-formed;
  // the document is left empty then. The encoding comes from the
  // byte-order mark and the declaration.
  bool Load(const QByteArray& bytes);
  QString Error() const { return FError; }
  // Readable output is indented, compact output has no added blanks.
  bool Readable = false;
  QByteArray Save() const;
  // The text of one node (an element with all below it).
  static QString NodeSource(const TXmlNode* node);
  // Parses a fragment of text into nodes; empty when it is not
  // well-formed.
  static std::vector<std::unique_ptr<TXmlNode>> ParseFragment(const QString& text);

  // The first top-level comment, and the xml-stylesheet instruction.
  QString Comment() const;
  void SetComment(const QString& text);
  QString StyleSheet() const;
  void SetStyleSheetHref(const QString& text);

private:
  std::unique_ptr<TXmlNode> FRoot;
  QString FError;
};
