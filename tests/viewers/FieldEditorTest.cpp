/*
 * These tests cover the field data editor window: TDrumlett with all its tabs, and TStringEditor
 * and TBinaryEditor with one tab each. They run against a live table through the ViewerTest
 * fixture. Each test connects, inserts rows with InsertRow and opens the query with OpenQuery. It
 * then binds an editor to one column with Bind and drives the open window inside RunEditor's
 * callback, keeping what it saw for checks after the window closes. Message boxes go through the
 * fixture's Boxes, whose Answers list scripts the Save, Discard or Cancel replies and whose Shown
 * list records every box that appeared.
 */
#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtTest/QTest>
#include <functional>

#include "UBinaryEditor.h"
#include "UDrumlett.h"
#include "UFieldEditForm.h"
#include "UPgDataLink.h"
#include "UStringEditor.h"
#include "UTarnwickSettings.h"
#include "ViewerFixture.h"

namespace {

// A small RTF document used both as memo text and as blob bytes. Cases that put blanks or a
// byte-order mark before it check that the RTF marker need not sit at offset zero.
const char* const Rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Hello \\b bold\\b0\\par}";

// An empty subclass, so these tests run under their own suite name with ViewerTest's setup.
class FieldEditorTest : public ViewerTest {};

} // namespace

// The tab chosen for each kind of value, through the window as the query
// window opens it.
TEST_F(FieldEditorTest, ContentRulesChooseTheTab) {
  // Unicode picks the connection mode, which decides whether memo opens as ftWideMemo or ftMemo.
  // BlobNull stores SQL null in blob. Tab is the caption of the page the window must open on.
  struct TCase {
    const char* What;
    bool Unicode;
    const char* Column;
    QString Memo;
    QByteArray Blob;
    bool BlobNull;
    QString Tab;
  } cases[] = {
      {"NULL large object", true, "blob", "", QByteArray(), true, "Hex"},
      {"RTF memo", false, "memo", Rtf, QByteArray("x"), false, "Rich"},
      {"memo with rtf past character 10", false, "memo", "0123456789rtf", QByteArray("x"), false,
       "Text"},
      {"memo with rtf inside its first word", false, "memo", "Heartfelt thanks", QByteArray("x"),
       false, "Text"},
      {"memo starting with rtf", true, "memo", "rtf{\\rtf1 notes}", QByteArray("x"), false, "Text"},
      {"RTF after blanks", true, "memo", QString(" \r\n\t") + Rtf, QByteArray("x"), false, "Rich"},
      {"RTF after a byte-order mark in a blob", true, "blob", "", QByteArray("\xEF\xBB\xBF") + Rtf,
       false, "Rich"},
      {"JPEG", true, "blob", "", PictureBytes("JPEG"), false, "Image"},
      {"PNG", true, "blob", "", PictureBytes("PNG"), false, "Image"},
      {"GIF", true, "blob", "", GifBytes(), false, "Image"},
      {"PNG signature only", true, "blob", "", QByteArray("\x89PNG\r\n\x1a\n", 8), false, "Hex"},
      {"RTF in a blob", true, "blob", "", QByteArray(Rtf), false, "Rich"},
      {"%PDF in a blob", true, "blob", "", QByteArray("%PDF-1.4\n%\xe2\xe3\n"), false, "PDF"},
      {"%PDF in a memo", false, "memo", "%PDF-1.4 text", QByteArray("x"), false, "Text"},
      {"Unicode text", true, "memo", QString::fromUtf8("Grüße, ночь, 夜"), QByteArray("x"), false,
       "Text"},
      {"Unicode RTF", true, "memo", Rtf, QByteArray("x"), false, "Rich"},
      {"NULL text", true, "memo", QString(), QByteArray("x"), false, "Hex"},
  };
  // Each pass connects, inserts and opens afresh, and calls TearDown at its end before the next
  // pass connects again.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Connect(c.Unicode);
    InsertRow(1, c.Memo, c.Blob, c.BlobNull);
    // Only the "NULL text" case has a null QString. It gets a real SQL null in memo through this
    // update after the insert, and that case expects the Hex tab.
    if (c.Memo.isNull())
      Connection->ExecSQL(QStringLiteral("update %1.t set memo = null").arg(Schema));
    OpenQuery();
    // blob is always ftBlob. memo follows the connection mode: the "RTF memo" case has Unicode
    // false and so expects ftMemo, while "Unicode RTF" expects ftWideMemo.
    EXPECT_EQ(Query->FieldByName(c.Column)->DataType(),
              QString(c.Column) == "blob" ? ftBlob : (c.Unicode ? ftWideMemo : ftMemo));
    TDrumlett editor(nullptr);
    Bind(editor, c.Column);
    QString tab;
    // RunEditor returns false if the window did not open, and ASSERT then ends the whole test
    // rather than checking an empty tab.
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) { tab = ActiveTab(w); }));
    EXPECT_EQ(tab, c.Tab);
    TearDown();
  }
}

// PDF, XML, JSON and HTML values open on their tab, by the type of their
// first bytes; the option turns that off, and other values keep the rules
// of their column's kind.
TEST_F(FieldEditorTest, TheTypeOfTheValueChoosesItsTab) {
  // Sample documents whose first bytes mark them as XML, JSON and HTML. Each is stored once as
  // blob bytes and once as memo text.
  const QByteArray xml = "<?xml version=\"1.0\"?>\n<catalog><book id=\"1\"/></catalog>\n";
  const QByteArray json = "{\n  \"name\": \"demo\",\n  \"tags\": [1, 2]\n}\n";
  const QByteArray html = "<!DOCTYPE html>\n<html><body><p>Hi</p></body></html>\n";
  // tab is expected with the content option on; withoutIt is expected with it off. The last three
  // cases expect the same tab both ways, because their tab does not come from the option.
  struct {
    const char* what;
    const char* column;
    QByteArray value;
    const char* tab;       // by content
    const char* withoutIt; // by the column's kind alone
  } cases[] = {
      {"PDF", "blob", PdfBytes(), "PDF", "Hex"},
      {"XML bytes", "blob", xml, "Xml", "Hex"},
      {"JSON bytes", "blob", json, "JSON", "Hex"},
      {"HTML bytes", "blob", html, "Html", "Hex"},
      {"XML text", "memo", xml, "Xml", "Text"},
      {"JSON text", "memo", json, "JSON", "Text"},
      {"HTML text", "memo", html, "Html", "Text"},
      {"PDF-like text", "memo", "%PDF-1.4 in a text column", "Text", "Text"},
      {"unknown bytes", "blob", QByteArray("\x01\x02\x03\xfe", 4), "Hex", "Hex"},
      {"RTF bytes", "blob", Rtf, "Rich", "Rich"},
  };
  Connect();
  for (bool byContent : {true, false}) {
    TTarnwickSettings::TabFromContent = byContent;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (byContent ? "" : ", option off"));
      // The table is emptied for each case, so the query opens on the one row with id 1.
      Connection->ExecSQL(QStringLiteral("delete from %1.t").arg(Schema));
      const bool text = QLatin1String(c.column) == QLatin1String("memo");
      // The value goes into the column under test and the other column gets a filler. For memo the
      // bytes are decoded as UTF-8.
      InsertRow(1, text ? QString::fromUtf8(c.value) : "m", text ? "b" : c.value);
      OpenQuery();
      TDrumlett editor(nullptr);
      Bind(editor, c.column);
      QString tab;
      ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) { tab = ActiveTab(w); }));
      EXPECT_EQ(tab, byContent ? c.tab : c.withoutIt);
    }
  }
  // Restores the setting to true so later tests see the tab chosen by content.
  TTarnwickSettings::TabFromContent = true;
}

// The large-object editor shows all nine pages, while the text and binary editors show one each.
// Without Bind, Execute returns false and no window opens.
TEST_F(FieldEditorTest, EditorsOfTheThreeKindsShowTheirTabs) {
  Connect();
  InsertRow(1, "text", "bytes");
  OpenQuery();
  TDrumlett lob(nullptr);
  TStringEditor text(nullptr);
  TBinaryEditor bytes(nullptr);
  // Collects the captions of the visible pages of the form's "pgcData" tab widget, in page order,
  // skipping hidden ones.
  const auto tabs = [](TFieldEditor& e) {
    QStringList captions;
    QTabWidget* pages = e.Form()->findChild<QTabWidget*>("pgcData");
    for (int i = 0; i < pages->count(); ++i)
      if (pages->isTabVisible(i))
        captions << pages->tabText(i);
    return captions;
  };
  EXPECT_EQ(tabs(lob), QStringList({"Text", "Rich", "Xml", "Html", "JSON", "Image", "PDF", "Hex",
                                    "Open With"}));
  EXPECT_EQ(tabs(text), QStringList{"Text"});
  EXPECT_EQ(tabs(bytes), QStringList{"Hex"});
  EXPECT_EQ(lob.Form()->windowTitle(), "Field Data Editor");

  // Without a data source nothing is shown.
  EXPECT_FALSE(lob.Execute());
  // The expected "name1" is what InsertRow stored in name for id 1.
  Bind(text, "name");
  QString shown;
  ASSERT_TRUE(
      RunEditor(text, [&](QWidget* w) { shown = In<QPlainTextEdit>(w, "DBMemo")->toPlainText(); }));
  EXPECT_EQ(shown, "name1");
}

TEST_F(FieldEditorTest, CaptionAndLoadFollowTheReadOnlyFlag) {
  Connect();
  InsertRow(1, "text", "bytes");
  OpenQuery();
  TDrumlett editor(nullptr);
  // The same editor is bound twice, read-only first, so the second pass also checks that the flag
  // is cleared.
  for (bool readOnly : {true, false}) {
    Bind(editor, "memo", readOnly);
    QString caption;
    bool loadButton = false, loadItem = false, memoReadOnly = false;
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      caption = w->windowTitle();
      loadButton = In<QToolButton>(w, "tbOpen")->isEnabled();
      loadItem = In<QAction>(w, "acLoad")->isEnabled();
      memoReadOnly = In<QPlainTextEdit>(w, "DBMemo")->isReadOnly();
    }));
    // The caption joins the column, an optional "(ReadOnly)" marker, the key and the value's size:
    // "text" is 4 bytes.
    EXPECT_EQ(caption, readOnly ? "Column: memo  (ReadOnly)  [id = 1]  4 bytes"
                                : "Column: memo  [id = 1]  4 bytes");
    EXPECT_EQ(loadButton, !readOnly);
    EXPECT_EQ(loadItem, !readOnly);
    EXPECT_EQ(memoReadOnly, readOnly);
  }
}

// Prior and Next walk the caller's dataset; the window ends where the
// user left it.
TEST_F(FieldEditorTest, PriorAndNextFollowTheDataset) {
  Connect();
  for (int id = 1; id <= 3; ++id)
    InsertRow(id, QStringLiteral("row %1").arg(id), "b");
  OpenQuery();
  // Starting on record 1 is why Prior is disabled at the first step.
  Query->SetRecNo(1);
  TDrumlett editor(nullptr);
  Bind(editor, "memo");
  struct TStep {
    bool Prior, Next;
    QString Shown;
  };
  QList<TStep> steps;
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    auto* next = In<QToolButton>(w, "tbNext");
    auto* prior = In<QToolButton>(w, "tbPrior");
    auto* memo = In<QPlainTextEdit>(w, "DBMemo");
    // Records Prior's state, Next's state and the shown text after each click, to compare with the
    // expected table below.
    const auto note = [&] {
      steps << TStep{prior->isEnabled(), next->isEnabled(), memo->toPlainText()};
    };
    note();
    for (int i = 0; i < 3; ++i) {
      QTest::mouseClick(next, Qt::LeftButton);
      note();
    }
    QTest::mouseClick(prior, Qt::LeftButton);
    note();
  }));
  ASSERT_EQ(steps.size(), 5);
  // Three Next clicks from row 1: the third finds no row past 3, so the text stays and only then
  // is Next disabled. Prior then goes back to row 2.
  const TStep expected[] = {{false, true, "row 1"},
                            {true, true, "row 2"},
                            {true, true, "row 3"}, // EOF is not known yet on the last row
                            {true, false, "row 3"},
                            {true, true, "row 2"}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(steps[i].Prior, expected[i].Prior) << "step " << i;
    EXPECT_EQ(steps[i].Next, expected[i].Next) << "step " << i;
    EXPECT_EQ(steps[i].Shown, expected[i].Shown) << "step " << i;
  }
  // After going to row 3 and back, the query sits on row 2, so the window moves the caller's
  // dataset itself.
  EXPECT_EQ(Query->RecNo(), 2) << "the caller's dataset stands on the record last shown";
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << "nothing changed, nothing asked";
}

// "Save Changes?" comes once per changed record, when it is left and when
// the window closes; Save writes the row, Discard drops the edit.
TEST_F(FieldEditorTest, ChangedRecordsAskOnceBeforeTheyAreLeft) {
  Connect();
  for (int id = 1; id <= 3; ++id)
    InsertRow(id, QStringLiteral("row %1").arg(id), "b");
  OpenQuery();
  TDrumlett editor(nullptr);
  Bind(editor, "memo");
  // Answers are used in the order the boxes appear: the first prompt gets Save and the second gets
  // Discard.
  Boxes.Answers = {TMsgResult::Save, TMsgResult::Discard};
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    auto* memo = In<QPlainTextEdit>(w, "DBMemo");
    auto* next = In<QToolButton>(w, "tbNext");
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " changed");
    QTest::mouseClick(next, Qt::LeftButton); // row 1 changed: asked, Save
    QTest::mouseClick(next, Qt::LeftButton); // row 2 unchanged: not asked
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, " dropped");
  })); // closing with row 3 changed: asked, Discard
  // Only rows 1 and 3 were typed into, so exactly two prompts appear. Row 2 was left unchanged and
  // asks nothing.
  EXPECT_EQ(Count(Boxes.Texts(), "Save Changes?"), 2) << Boxes.Texts().join('|').toStdString();
  ASSERT_FALSE(Boxes.Shown.isEmpty());
  EXPECT_EQ(Boxes.Shown[0].Title, "Save");
  EXPECT_EQ(Boxes.Shown[0].Buttons, TMsgButtons::SaveDiscardCancel);
  // string_agg joins the memos in id order: row 1 keeps " changed" because it was saved, and row
  // 3's " dropped" is gone because it was discarded.
  EXPECT_EQ(
      Stored(QStringLiteral("select string_agg(memo, '|' order by id) from %1.t").arg(Schema)),
      "row 1 changed|row 2|row 3");
  // dsBrowse means no insert or edit was left open on the query.
  EXPECT_EQ(Query->State(), dsBrowse);

  // A window opened and closed without a change asks nothing.
  Boxes.Shown.clear();
  // The same editor opens a second window with no typing, and no box may appear.
  ASSERT_TRUE(RunEditor(editor, [](QWidget*) {}));
  EXPECT_TRUE(Boxes.Shown.isEmpty());
}

// Cancel leaves everything as it was: the window stays open on the same
// record with the typed text, and nothing reaches the server. The edit
// then goes on to be saved or dropped as usual.
TEST_F(FieldEditorTest, CancelKeepsTheWindowAndTheEdit) {
  // An md5 of all memos, taken before and during the window, to show that a cancelled leave wrote
  // nothing.
  const QString sql = QStringLiteral("select md5(string_agg(memo, '|' order by id)) from %1.t");
  // Leave is the action that tries to leave the record. Then answers the second prompt, which
  // comes when the window closes. Stored is the memo contents expected at the end.
  const struct {
    const char* What;
    std::function<void(QWidget*)> Leave;
    TMsgResult Then;
    const char* Stored;
  } cases[] = {
      {"Esc", [](QWidget* w) { QTest::keyClick(In<QPlainTextEdit>(w, "DBMemo"), Qt::Key_Escape); },
       TMsgResult::Discard, "row 1|row 2"},
      {"window close", [](QWidget* w) { w->close(); }, TMsgResult::Save, "row 1 typed|row 2"},
      {"Next", [](QWidget* w) { QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton); },
       TMsgResult::Discard, "row 1|row 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The last case's connection lets go of its table first.
    Source.reset();
    Query.reset();
    Connection.reset();
    Connect();
    InsertRow(1, "row 1", "b");
    InsertRow(2, "row 2", "b");
    OpenQuery();
    const QString before = Stored(sql.arg(Schema));
    TDrumlett editor(nullptr);
    Bind(editor, "memo");
    Boxes.Shown.clear();
    // The first prompt, the one raised by Leave, is answered with Cancel.
    Boxes.Answers = {TMsgResult::Cancel};
    bool open = false;
    QString shown, storedMeanwhile;
    int record = 0;
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      auto* memo = In<QPlainTextEdit>(w, "DBMemo");
      memo->setFocus();
      memo->moveCursor(QTextCursor::End);
      QTest::keyClicks(memo, " typed");
      c.Leave(w);
      open = w->isVisible();
      shown = memo->toPlainText();
      record = Query->RecNo();
      storedMeanwhile = Stored(sql.arg(Schema));
      // After the Cancel the queue is refilled with the case's own answer, which the prompt at the
      // final close uses.
      Boxes.Answers = {c.Then};
    }));
    EXPECT_TRUE(open);
    EXPECT_EQ(shown, "row 1 typed");
    EXPECT_EQ(record, 1);
    EXPECT_EQ(storedMeanwhile, before);
    // One prompt was cancelled on leaving and one came at the final close, so exactly two appear.
    EXPECT_EQ(Boxes.Texts(), QStringList({"Save Changes?", "Save Changes?"}))
        << "asked again when the window finally closes";
    EXPECT_EQ(
        Stored(QStringLiteral("select string_agg(memo, '|' order by id) from %1.t").arg(Schema)),
        c.Stored);
    EXPECT_EQ(Query->State(), dsBrowse);
  }
}

// The search items work only for the Text tab; switching tabs keeps the
// user's choice until the record changes.
TEST_F(FieldEditorTest, SearchFollowsTheActiveTab) {
  Connect();
  InsertRow(1, "alpha beta alpha", "b");
  InsertRow(2, "second", "b");
  OpenQuery();
  TDrumlett editor(nullptr);
  Bind(editor, "memo");
  QStringList seen;
  // Both stay at -1 if the callback stops early. In "alpha beta alpha" the matches start at 0 and
  // at 11: alpha takes 0 to 4, a space 5, beta 6 to 9 and a space 10.
  int selectionStart = -1, secondStart = -1;
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    auto* find = In<QToolButton>(w, "btnSearchFind");
    auto* findNext = In<QToolButton>(w, "btnSearchFindNext");
    // Each entry holds the active tab, then whether Find and Replace are enabled, as 1 or 0.
    seen << QStringLiteral("%1 %2 %3")
                .arg(ActiveTab(w))
                .arg(find->isEnabled())
                .arg(In<QAction>(w, "mniSearchReplace")->isEnabled());
    QTest::mouseClick(find, Qt::LeftButton);
    auto* findText = In<QLineEdit>(w, "edtFind");
    ASSERT_TRUE(findText->isVisible()) << "the find bar opens";
    QTest::keyClicks(findText, "alpha");
    QTest::keyClick(findText, Qt::Key_Return);
    auto* memo = In<QPlainTextEdit>(w, "DBMemo");
    selectionStart = memo->textCursor().selectionStart();
    QTest::mouseClick(findNext, Qt::LeftButton);
    secondStart = memo->textCursor().selectionStart();
    // On Hex, Find and Replace are both disabled. Back on Text, Find is enabled again.
    ClickTab(w, "Hex");
    seen << QStringLiteral("%1 %2 %3")
                .arg(ActiveTab(w))
                .arg(find->isEnabled())
                .arg(In<QAction>(w, "mniSearchReplace")->isEnabled());
    ClickTab(w, "Text");
    seen << QStringLiteral("%1 %2").arg(ActiveTab(w)).arg(find->isEnabled());
    ClickTab(w, "Hex");
    // Next moves to row 2, whose tab is chosen afresh: Text, although Hex was the last tab
    // clicked.
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    seen << ActiveTab(w); // a new record: the rules choose again
  }));
  EXPECT_EQ(seen, QStringList({"Text 1 1", "Hex 0 0", "Text 1", "Text"}));
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << "a search asks nothing in a box";
  EXPECT_EQ(selectionStart, 0);
  EXPECT_EQ(secondStart, 11);
}
