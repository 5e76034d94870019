/*
 * Drives the Xml tab of the field data editor against rows in a test table and checks both the
 * message boxes shown and the text or bytes stored afterwards. Each fixture test inserts rows,
 * opens the query and scripts the answers in Boxes, then calls OnXml. OnXml runs a TDrumlett
 * editor, clicks the Xml tab and hands the TXmlForm to a lambda that runs while the editor is
 * open. The helpers click real tree and list items so that the form's own selection handling runs.
 * Two plain tests check TXmlDocument and TXmlForm without a database.
 */
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStringEncoder>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest/QTest>

#include "CellEditor.h"
#include "UDBXmlEdit.h"
#include "UDrumlett.h"
#include "UXmlDocument.h"
#include "UXmlForm.h"
#include "ViewerFixture.h"

namespace {

// Adds XML-tab helpers to ViewerTest; the Boxes answers must be set before OnXml, because they are
// used up while the editor runs.
class XmlEditTest : public ViewerTest {
protected:
  // Binds a fresh editor to column ("memo" unless given) and requires RunEditor to succeed; act
  // runs inside the editor, so a failed ASSERT there ends only the lambda.
  void OnXml(const std::function<void(QWidget*, TXmlForm*)>& act, const QString& column = "memo") {
    TDrumlett editor(nullptr);
    Bind(editor, column);
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      ClickTab(w, "Xml");
      act(w, w->findChild<TXmlForm*>("XmlForm"));
    }));
  }
  // Reads back row id's memo from the fixture's schema; row 1 unless told otherwise.
  QString StoredMemo(int id = 1) const {
    return Stored(QStringLiteral("select memo from %1.t where id = %2").arg(Schema).arg(id));
  }
  // Selects the tree item that shows the node.
  static void SelectNode(TXmlForm* form, TXmlNode* node) {
    QTreeWidgetItem* item = form->ItemOf(node);
    ASSERT_NE(item, nullptr);
    QTreeWidget* tree = form->stXmlTree;
    // visualItemRect only gives a clickable rectangle for an item in view, so the item is scrolled
    // in first.
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    ASSERT_EQ(form->SelectedNode(), node);
  }
  // Clicks the centre of the given row; the row must exist and be in view.
  static void SelectAttribute(TXmlForm* form, int row) {
    QTreeWidget* list = form->stAttributes;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  // One "name=value" string per attribute row, taken from columns 0 and 1, e.g. "id=1".
  static QStringList Attributes(TXmlForm* form) {
    QStringList rows;
    for (int i = 0; i < form->stAttributes->topLevelItemCount(); ++i)
      rows << form->stAttributes->topLevelItem(i)->text(0) + "=" +
                  form->stAttributes->topLevelItem(i)->text(1);
    return rows;
  }
};

// Searches direct children only and returns the first child with that name, or nullptr.
TXmlNode* Child(TXmlNode* node, const QString& name) {
  for (const auto& c : node->Children)
    if (c->Name == name)
      return c.get();
  return nullptr;
}

} // namespace

// Every editing action writes the whole document back into the field.
TEST_F(XmlEditTest, EditingActionsWriteBack) {
  Connect();
  InsertRow(1,
            "<?xml version=\"1.0\"?><BookList><Book id=\"1\" lang=\"en\">Title</Book><Note/>"
            "</BookList>",
            "b");
  OpenQuery();
  // Used in the order the boxes appear: OK for the root-element refusal, then Save for "Save
  // Changes?".
  Boxes.Answers = {TMsgResult::OK, TMsgResult::Save};
  OnXml([&](QWidget*, TXmlForm* f) {
    QTreeWidget* tree = f->stXmlTree;
    // The declaration shows as its own top-level item next to the root element.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "xml");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "BookList") << "names as they are";
    TXmlNode* root = f->Document().RootElement();
    // The root must be expanded before its children have visible items that SelectNode can click.
    tree->expandItem(f->ItemOf(root));
    TXmlNode* book = Child(root, "Book");
    SelectNode(f, book);
    // The source pane holds only the selected element, not the whole document.
    EXPECT_EQ(f->mmXMLSource->toPlainText(), "<Book id=\"1\" lang=\"en\">Title</Book>");
    EXPECT_EQ(Attributes(f), QStringList({"id=1", "lang=en"}));
    // Attributes: move down, add, delete with the Delete key.
    SelectAttribute(f, 0);
    QTest::mouseClick(f->tbAttributeDown, Qt::LeftButton);
    QTest::mouseClick(f->tbAttributeAdd, Qt::LeftButton);
    // After id moves below lang, Add appends a new attribute with an empty value at the end.
    EXPECT_EQ(Attributes(f), QStringList({"lang=en", "id=1", "attribute="}));
    SelectAttribute(f, 0);
    QTest::keyClick(f->stAttributes, Qt::Key_Delete);
    EXPECT_EQ(Attributes(f), QStringList({"id=1", "attribute="}));
    // Elements: rename in place, insert after, move up, comment before.
    tree->setCurrentItem(f->ItemOf(book));
    QWidget* cell = OpenCellEditor(tree);
    ASSERT_NE(cell, nullptr);
    // Ctrl+A selects the old name so that the typed text replaces it instead of being added to it.
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(cell, "BookTitle");
    QTest::keyClick(cell, Qt::Key_Return);
    QCoreApplication::processEvents(); // the view commits the cell queued
    EXPECT_EQ(book->Name, "BookTitle") << "stored as typed";
    EXPECT_EQ(f->ItemOf(book)->text(0), "BookTitle");
    // With readable names on, the tree shows them so and stores them as
    // they are.
    In<QAction>(f, "actReadableNames")->trigger();
    EXPECT_EQ(f->ItemOf(book)->text(0), "Booktitle");
    EXPECT_EQ(book->Name, "BookTitle");
    In<QAction>(f, "actInsertAfter")->trigger();
    TXmlNode* note = Child(root, "Note");
    SelectNode(f, note);
    QTest::mouseClick(f->tbElementUp, Qt::LeftButton);
    // Trace: Insert After gives BookTitle, element, Note; moving Note up gives BookTitle, Note,
    // element; the comment then goes before Note, which matches the stored text checked below.
    QTest::mouseClick(f->tbCommentAdd, Qt::LeftButton);
    // Next to the root element nothing can be inserted, and it stays.
    SelectNode(f, root);
    // Inserting before the root shows the refusal box (answered OK); the Delete click on the root
    // shows nothing and leaves it in place.
    In<QAction>(f, "actInsertBefore")->trigger();
    QTest::mouseClick(f->tbElementDelete, Qt::LeftButton);
    EXPECT_EQ(f->Document().RootElement(), root);
  });
  // Exactly these two boxes, so the refused delete raised none, and the edits were saved with a
  // single prompt.
  EXPECT_EQ(Boxes.Texts(),
            QStringList({"You cannot insert another root element!", "Save Changes?"}));
  EXPECT_EQ(StoredMemo(),
            "<?xml version=\"1.0\"?><BookList><BookTitle id=\"1\" attribute=\"\">Title"
            "</BookTitle><!--comment--><Note/><element/></BookList>");
}

// An empty value is never written over, whatever the user does.
TEST_F(XmlEditTest, EmptyValueIsNeverOverwritten) {
  Connect();
  // Row 1 is empty and row 2 cannot be parsed; neither may be written to.
  InsertRow(1, "", "b");
  InsertRow(2, "<a><b>broken</a>", "b");
  OpenQuery();
  // Both inputs are accepted with text, so a refused write cannot be blamed on a cancelled dialog.
  Boxes.InputAnswers = {{true, "a comment"}, {true, "x.xsl"}};
  QString error;
  OnXml([&](QWidget* w, TXmlForm* f) {
    In<QAction>(f, "actAddComment")->trigger();
    In<QAction>(f, "actAddStylesheet")->trigger();
    QTest::keyClick(f->stXmlTree, Qt::Key_Down);
    // tbNext moves to row 2; clicking the tab again loads the new row into the form.
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    ClickTab(w, "Xml");
    error = f->mmXMLSource->toPlainText();
    In<QAction>(f, "actAddComment")->trigger();
  });
  // The actions still ask for their input on both rows; only the write is withheld.
  EXPECT_EQ(Boxes.InputPrompts, QStringList({"Comment:", "Stylesheet string:", "Comment:"}));
  EXPECT_FALSE(Boxes.Texts().contains("Save Changes?")) << "nothing was changed";
  EXPECT_EQ(StoredMemo(1), "");
  EXPECT_EQ(StoredMemo(2), "<a><b>broken</a>");
  // The parse error is shown in parentheses in the source pane.
  EXPECT_TRUE(error.startsWith("(") && error.endsWith(")")) << error.toStdString();
}

// Looking around the tree changes nothing, also when the stored text is
// laid out otherwise than the editor writes it.
TEST_F(XmlEditTest, BrowsingChangesNothing) {
  Connect();
  // Single quotes, an encoding declaration and line breaks that the editor would not write itself.
  const QString value = "<?xml version='1.0' encoding='ISO-8859-1'?>\n<r>\n  <a x='1'/>\n</r>\n";
  InsertRow(1, value, "b");
  OpenQuery();
  OnXml([&](QWidget*, TXmlForm* f) {
    f->stXmlTree->setFocus();
    // Right expands the item, so the walk also passes into child nodes.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
      QTest::keyClick(f->stXmlTree, key);
    QTest::keyClick(f->stAttributes, Qt::Key_Down);
    // Browse state means no edit of the row was started.
    EXPECT_EQ(Query->State(), dsBrowse);
  });
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << Boxes.Texts().join('|').toStdString();
  // The read-back loses the final line break (see the note under DisplayOptions), hence trimmed.
  EXPECT_EQ(StoredMemo(), value.trimmed());
}

// The display options: leaf elements in the attribute list only, readable
// output from the next write on.
TEST_F(XmlEditTest, DisplayOptions) {
  Connect();
  InsertRow(1, "<r><leaf>1</leaf><node k=\"v\"><leaf2/></node></r>", "b");
  OpenQuery();
  Boxes.Answers = {TMsgResult::Save};
  OnXml([&](QWidget*, TXmlForm* f) {
    In<QAction>(f, "actHideSingle")->trigger();
    // With both options on, a child holding only text (leaf) leaves the tree and is listed as an
    // attribute of its parent.
    In<QAction>(f, "actSingleAsAttributes")->trigger();
    TXmlNode* root = f->Document().RootElement();
    f->stXmlTree->expandItem(f->ItemOf(root));
    // Of leaf and node, only node stays, because it carries an attribute.
    EXPECT_EQ(f->ItemOf(root)->childCount(), 1) << "only the element with an attribute";
    EXPECT_EQ(f->ItemOf(Child(root, "leaf")), nullptr);
    SelectNode(f, root);
    EXPECT_EQ(Attributes(f), QStringList{"leaf=1"});
    // Takes effect only at the next write; the Add below causes that write, which indents two
    // spaces per level.
    In<QAction>(f, "actReadableOutput")->trigger();
    SelectAttribute(f, 0);
    QTest::mouseClick(f->tbAttributeAdd, Qt::LeftButton);
  });
  EXPECT_EQ(StoredMemo(), "<r attribute=\"\">\n  <leaf>1</leaf>\n  <node k=\"v\">\n    <leaf2/>\n"
                          "  </node>\n</r>")
      << "psql drops the final line break";
}

TEST(XmlDocument, KeepsAttributeOrderAndRefusesExternalEntities) {
  TXmlDocument doc;
  // Saved in the order given, not sorted.
  ASSERT_TRUE(doc.Load("<r z=\"1\" a=\"2\" m=\"3\"/>"));
  EXPECT_EQ(doc.Save(), "<r z=\"1\" a=\"2\" m=\"3\"/>");
  // The load result is not checked; the point is only that the saved text holds nothing read
  // through the entity.
  const QByteArray external = "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>";
  doc.Load(external);
  EXPECT_FALSE(QString::fromUtf8(doc.Save()).contains("root:")) << "nothing read from disk";
  // An unclosed element fails to load and leaves an error text.
  EXPECT_FALSE(doc.Load("<r>"));
  EXPECT_FALSE(doc.Error().isEmpty());
}

// The whole tree is there at once, and expanding it all is safe.
TEST(XmlForm, ShowsTheWholeTreeAndExpandsSafely) {
  TXmlForm form;
  ASSERT_TRUE(form.Document().Load("<a><b><c><d>x</d></c></b><b2/></a>"));
  // All items are built here, so expandAll needs no lazy loading.
  form.RebuildTree();
  form.show();
  form.stXmlTree->expandAll();
  QTreeWidgetItemIterator it(form.stXmlTree);
  QStringList tags;
  for (; *it; ++it)
    tags << (*it)->text(0);
  // The iterator walks depth first, so d comes before b2.
  EXPECT_EQ(tags, QStringList({"a", "b", "c", "d", "b2"}));
}

namespace {

// A document as people keep them: declaration, comments, indentation,
// single quotes, entities, CDATA, both forms of empty elements.
const char* const Catalog = "<?xml version=\"1.0\" encoding=\"%1\"?>\n"
                            "<!-- the shop's books -->\n"
                            "<catalog>\n"
                            "  <book id=\"bk101\" lang='en'>\n"
                            "    <author>Gambardella &amp; Sons</author>\n"
                            "    <title><![CDATA[XML <Developer's> Guide]]></title>\n"
                            "    <price cur='EUR'>44.95</price>\n"
                            "    <note/>\n"
                            "  </book>\n"
                            "  <book id=\"bk102\">\n"
                            "    <author>Ralls, Kim \xc3\xa9t\xc3\xa9</author>\n"
                            "    <extra></extra>\n"
                            "  </book>\n"
                            "</catalog>\n";

// Zero-based n counts only the children with that name: n = 1 skips the first "book" and returns
// the second.
TXmlNode* Nth(TXmlNode* node, const QString& name, int n = 0) {
  for (const auto& c : node->Children)
    if (c->Name == name && n-- == 0)
      return c.get();
  return nullptr;
}

} // namespace

// One edit changes the edited node and nothing else of the stored text or
// bytes: layout, quotes, entities and encoding stay as they were.
TEST_F(XmlEditTest, AnEditKeepsTheRestOfTheDocument) {
  const QString text = QString::fromUtf8(Catalog);
  // Each case names the column, the encoding and byte order mark of the stored bytes, an edit, and
  // the one text replacement From to To that the edit may cause.
  struct TCase {
    const char* What;
    const char* Column;
    const char* Encoding; // of the stored bytes; the text column holds text
    bool ByteOrderMark;
    std::function<void(TXmlForm*)> Edit;
    QString From, To; // the one change expected in the text
  } cases[] = {
      {"attribute value in a text column", "memo", "UTF-8", false,
       [](TXmlForm* f) {
         TXmlNode* book = Nth(f->Document().RootElement(), "book");
         SelectNode(f, book);
         // The element's own text, indented as if it stood alone.
         EXPECT_TRUE(f->mmXMLSource->toPlainText().startsWith(
             "<book id=\"bk101\" lang='en'>\n  <author>Gambardella &amp; Sons</author>"))
             << f->mmXMLSource->toPlainText().toStdString();
         EXPECT_TRUE(f->mmXMLSource->toPlainText().endsWith("\n</book>"));
         SelectAttribute(f, 0);
         // Column 1 makes the value cell current, so the value is edited rather than the name.
         f->stAttributes->setCurrentItem(f->stAttributes->topLevelItem(0), 1);
         QWidget* cell = OpenCellEditor(f->stAttributes);
         ASSERT_NE(cell, nullptr);
         QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
         QTest::keyClicks(cell, "bk999");
         QTest::keyClick(cell, Qt::Key_Return);
         QCoreApplication::processEvents();
       },
       "<book id=\"bk101\" lang='en'>", "<book id=\"bk999\" lang=\"en\">"},
      {"element deleted from UTF-16 bytes", "blob", "UTF-16LE", true,
       [](TXmlForm* f) {
         TXmlNode* book = Nth(f->Document().RootElement(), "book");
         f->stXmlTree->expandItem(f->ItemOf(book));
         SelectNode(f, Nth(book, "price"));
         QTest::keyClick(f->stXmlTree, Qt::Key_Delete);
       },
       "\n    <price cur='EUR'>44.95</price>", ""},
      {"element inserted into ISO-8859-1 bytes", "blob", "ISO-8859-1", false,
       [](TXmlForm* f) {
         TXmlNode* book = Nth(f->Document().RootElement(), "book", 1);
         f->stXmlTree->expandItem(f->ItemOf(book));
         SelectNode(f, Nth(book, "author"));
         // The button's menu runs a loop of its own: After Node is chosen
         // from inside it.
         QTimer::singleShot(0, [] {
           QWidget* menu = QApplication::activePopupWidget();
           ASSERT_NE(menu, nullptr);
           for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
             QTest::keyClick(menu, key);
         });
         QTest::mouseClick(f->tbElementAdd, Qt::LeftButton);
       },
       "\xc3\xa9t\xc3\xa9</author>\n", "\xc3\xa9t\xc3\xa9</author>\n    <element/>\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Connect();
    // The declaration names the same encoding as the stored bytes.
    const QString stored = text.arg(c.Encoding);
    QStringEncoder encoder(c.Encoding, c.ByteOrderMark ? QStringConverter::Flag::WriteBom
                                                       : QStringConverter::Flag::Default);
    const QByteArray bytes = encoder.encode(stored);
    const bool inBlob = QString(c.Column) == "blob";
    // The column not under test gets a filler value.
    InsertRow(1, inBlob ? "m" : stored, inBlob ? bytes : QByteArray("b"));
    OpenQuery();
    // Boxes lives as long as the fixture, so it is cleared for each case.
    Boxes.Shown.clear();
    Boxes.Answers = {TMsgResult::Save};
    OnXml(
        [&](QWidget*, TXmlForm* f) {
          ASSERT_NE(f->Document().RootElement(), nullptr)
              << f->mmXMLSource->toPlainText().toStdString();
          c.Edit(f);
        },
        c.Column);
    EXPECT_EQ(Boxes.Texts(), QStringList{"Save Changes?"});
    QString expected = stored;
    // If From were not in the text, replace would do nothing and the case would prove nothing.
    ASSERT_TRUE(expected.contains(QString::fromUtf8(c.From.toUtf8())));
    expected.replace(c.From, c.To);
    // A blob is compared byte for byte with the expected text, encoded with the same encoder and
    // byte order mark.
    if (inBlob)
      EXPECT_EQ(StoredBlob(1),
                QStringEncoder(c.Encoding, c.ByteOrderMark ? QStringConverter::Flag::WriteBom
                                                           : QStringConverter::Flag::Default)
                    .encode(expected))
          << QString::fromLatin1(StoredBlob(1).toHex()).toStdString();
    else
      EXPECT_EQ(Stored(QStringLiteral("select memo || '|' from %1.t").arg(Schema)), expected + "|");
    // Each case ends its own database state so that the next Connect starts over.
    TearDown();
  }
}

// The File menu works on the field: Save As writes the stored document,
// Open loads a file, New starts a document after asking, Exit closes.
TEST_F(XmlEditTest, FileMenuCommands) {
  Connect();
  InsertRow(1, "<r>\n  <a x='1'/>\n</r>\n", "b");
  InsertRow(2, "", "b");
  OpenQuery();
  const QString saved = TTestEnv::Home() + "/saved.xml";
  // FileAnswers are used up in order: the Save As target, then the file to open.
  const QString opened = WriteFile("open.xml", "<opened>\n <z/>\n</opened>");
  Boxes.FileAnswers = {saved, opened};
  Boxes.Answers = {TMsgResult::OK, TMsgResult::Save, TMsgResult::Save};
  bool closed = false;
  OnXml([&](QWidget* w, TXmlForm* f) {
    // The File menu is taken to be the first submenu of mnuMain.
    QMenu* file = f->mnuMain->findChildren<QMenu*>().value(0);
    ASSERT_NE(file, nullptr);
    for (QAction* a : {f->actNew, f->actOpen, f->actSaveAs, f->actExit})
      EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    // Save As writes the stored text as it is, single quotes and final line break included.
    f->actSaveAs->trigger();
    f->actOpen->trigger();
    EXPECT_EQ(f->Document().RootElement()->Name, "opened") << "the file shows at once";
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton); // Save Changes? Save
    ClickTab(w, "Xml");
    // Row 2 is empty, so no document is loaded.
    EXPECT_EQ(f->Document().RootElement(), nullptr) << "an empty value";
    f->actNew->trigger();
    // New starts a document with a "root" element; it is stored with an XML declaration when the
    // window closes.
    EXPECT_EQ(f->Document().RootElement()->Name, "root");
    f->actExit->trigger();
    // Read inside the editor, since the window is gone once OnXml returns.
    closed = !w->isVisible();
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(ReadFile(saved), "<r>\n  <a x='1'/>\n</r>\n");
  EXPECT_EQ(StoredMemo(1), "<opened>\n <z/>\n</opened>");
  EXPECT_EQ(StoredMemo(2), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root/>");
  // One prompt when leaving row 1 and one when leaving row 2.
  EXPECT_EQ(Count(Boxes.Texts(), "Save Changes?"), 2) << Boxes.Texts().join('|').toStdString();
}

// Documents deeper than the editor opens are refused with a word in the
// source pane, and the program goes on; up to the limit they open.
TEST_F(XmlEditTest, DeepDocumentsAreRefusedNotFatal) {
  // Depth 2 gives "<e><e>x</e></e>".
  const auto nested = [](int depth) {
    return QString("<e>").repeated(depth) + "x" + QString("</e>").repeated(depth);
  };
  struct TCase {
    int Depth;
    bool Opens;
  } cases[] = {
      {TXmlDocument::MaxDepth, true}, {TXmlDocument::MaxDepth + 1, false}, {100000, false}};
  Connect();
  int id = 0;
  for (const TCase& c : cases)
    InsertRow(++id, nested(c.Depth), "b");
  OpenQuery();
  OnXml([&](QWidget* w, TXmlForm* f) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Depth);
      ClickTab(w, "Xml");
      EXPECT_EQ(f->Document().RootElement() != nullptr, c.Opens);
      if (!c.Opens)
        EXPECT_TRUE(f->mmXMLSource->toPlainText().contains("nested deeper than 1000 levels"))
            << f->mmXMLSource->toPlainText().toStdString();
      // The key press and the move to the next row must not count as a change to a refused
      // document.
      QTest::keyClick(f->stXmlTree, Qt::Key_Down);
      QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    }
  });
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << Boxes.Texts().join('|').toStdString();
  // The refused row is stored as it was.
  EXPECT_EQ(StoredMemo(3), nested(100000));
}
