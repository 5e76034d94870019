/*
 * Carries out the XML editor's document commands on TXmlForm. Each command first checks the
 * current selection and returns quietly when it does not fit. It then changes the node tree, the
 * selected node's attribute list or the document-level comment and style sheet. It redraws only
 * what changed: Refresh on the affected parent, RebuildAttributes plus RefreshSource, or
 * RebuildTree. It ends with Changed.
 */
#include "UXmlForm.h"

#include <QTreeWidget>

#include "UMessageService.h"

// The document commands of the XML editor (elements, attributes,
// comments, the style sheet); each refreshes what shows the change.

void TXmlForm::DeleteElement() {
  // The document node and the root element are never deleted, so the document always keeps one
  // root element.
  if (!FSelectedNode || FSelectedNode == FDocument.RootElement() || !FSelectedNode->Parent)
    return;
  TXmlNode* parent = FSelectedNode->Parent;
  // The map entry goes before Remove, so FItems keeps no key for a node that is no longer in the
  // tree.
  FItems.remove(FSelectedNode);
  FSelectedNode->Remove();
  // Cleared before Refresh and Select, so neither of them sees the removed node as the selection.
  FSelectedNode = nullptr;
  Refresh(parent);
  Select(nullptr);
  Changed();
}

void TXmlForm::InsertElement(int where) {
  if (!FSelectedNode)
    return;
  // A node whose parent is the document is top level, so inserting before or after it would add a
  // second top-level node. Only where 2 (as a sub node) is allowed there.
  if (where < 2 && FSelectedNode->Parent == FDocument.Root()) {
    TMessageService::Information(QStringLiteral("You cannot insert another root element!"), this);
    return;
  }
  auto node = std::make_unique<TXmlNode>();
  node->Kind = TXmlNode::Element;
  node->Name = QStringLiteral("element");
  // The node whose children change, and so the one Refresh redraws: the selection itself for 2,
  // otherwise its parent.
  TXmlNode* target = where == 2 ? FSelectedNode : FSelectedNode->Parent;
  if (where < 2) {
    // where 1 passes true and places the new node after the selection; where 0 places it before.
    FSelectedNode->InsertBeside(std::move(node), where == 1);
  } else {
    // First among the children, indented as they are.
    const std::vector<TXmlNode*> shown = FSelectedNode->VisibleChildren();
    // With no visible children there is no neighbour to copy the layout from, so the node goes in
    // at index 0.
    if (shown.empty())
      FSelectedNode->Insert(0, std::move(node));
    else
      shown.front()->InsertBeside(std::move(node), false);
  }
  Refresh(target);
  Changed();
}

// The comment always goes right before the selected node, even at top level, since no root check
// is made here.
void TXmlForm::InsertComment() {
  if (!FSelectedNode || !FSelectedNode->Parent)
    return;
  auto node = std::make_unique<TXmlNode>();
  node->Kind = TXmlNode::Comment;
  node->Name = QStringLiteral("comment");
  node->Value = QStringLiteral("comment");
  TXmlNode* parent = FSelectedNode->Parent;
  FSelectedNode->InsertBeside(std::move(node), false);
  Refresh(parent);
  Changed();
}

void TXmlForm::MoveElement(int step) {
  if (!FSelectedNode || !FSelectedNode->Parent)
    return;
  TXmlNode* parent = FSelectedNode->Parent;
  // Past the neighbour the tree shows; the layout between them stays.
  if (TXmlNode* other = FSelectedNode->Sibling(step)) {
    TXmlNode* moved = FSelectedNode;
    moved->SwapWith(other);
    Refresh(parent);
    // The moved node's item is fetched from FItems again after Refresh. When Sibling finds no
    // neighbour, nothing moves but Changed still runs.
    stXmlTree->setCurrentItem(FItems.value(moved));
  }
  Changed();
}

void TXmlForm::AddAttribute() {
  if (!FSelectedNode || FSelectedNode->Kind != TXmlNode::Element)
    return;
  // The new attribute is appended last with an empty value; only element nodes take attributes.
  FSelectedNode->Attributes.append({QStringLiteral("attribute"), QString()});
  RebuildAttributes();
  RefreshSource();
  Changed();
}

void TXmlForm::DeleteAttribute() {
  if (!FSelectedNode || FSelectedAttribute < 0 ||
      FSelectedAttribute >= FSelectedNode->Attributes.size())
    return;
  FSelectedNode->Attributes.removeAt(FSelectedAttribute);
  // The old index now names another attribute or lies past the end, so the selection is dropped.
  FSelectedAttribute = -1;
  RebuildAttributes();
  RefreshSource();
  Changed();
}

void TXmlForm::MoveAttribute(int step) {
  if (!FSelectedNode || FSelectedAttribute < 0 ||
      FSelectedAttribute >= FSelectedNode->Attributes.size())
    return;
  // With 3 attributes, selection 1 and step 1, j is 2, so the two swap and the selection follows
  // to 2. From 0 with step -1, j is -1, so nothing moves, yet the list, source and Changed are
  // still redone.
  const int j = FSelectedAttribute + step;
  if (j >= 0 && j < FSelectedNode->Attributes.size()) {
    FSelectedNode->Attributes.swapItemsAt(FSelectedAttribute, j);
    FSelectedAttribute = j;
  }
  RebuildAttributes();
  RefreshSource();
  Changed();
}

void TXmlForm::AddComment() {
  // The dialog opens with the current comment. Cancel leaves the document untouched and skips
  // Changed.
  QString text = FDocument.Comment();
  if (!TMessageService::Input(QStringLiteral("Add a comment"), QStringLiteral("Comment:"), text,
                              this))
    return;
  FDocument.SetComment(text);
  RebuildTree();
  Changed();
}

void TXmlForm::AddStyleSheet() {
  QString text = FDocument.StyleSheet();
  // With no style sheet yet, the dialog proposes a sample processing-instruction string instead of
  // an empty field.
  if (text.isEmpty())
    text = QStringLiteral("type=\"text/xsl\" href=\"mystylesheet.xsl\"");
  if (!TMessageService::Input(QStringLiteral("Add stylesheet string"),
                              QStringLiteral("Stylesheet string:"), text, this))
    return;
  // The whole typed string is handed over as it stands, not only an href.
  FDocument.SetStyleSheetHref(text);
  RebuildTree();
  Changed();
}
