#pragma once

#include <QString>

struct TXmlNode;

// Writes XML nodes as text: either keeping the text they were read from
// wherever a node is unchanged, or indented anew.
class TXmlWriter {
public:
  // source is the text the nodes' positions refer to (empty for none).
  static QString Kept(const TXmlNode* node, const QString& source);
  static QString Readable(const TXmlNode* node);
};
