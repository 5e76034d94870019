/*
 * Drives the field editor's Text tab with keys and mouse clicks against a live PostgreSQL table,
 * then checks both what the widgets show and what the server stores. Each test fills the fixture's
 * table, opens the browsing query, binds a TDrumlett to one column and runs it modally, with a
 * callback acting on its window. Boxes answers the prompts and file dialogs the editor raises and
 * records what it was shown. md5 values computed by the server are compared with ones computed
 * here, so any changed byte shows.
 */
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "UDrumlett.h"
#include "ViewerFixture.h"

namespace {

class TextTabTest : public ViewerTest {
protected:
  // Asks the server for the md5 of the column in row 1, so the stored bytes are checked without
  // reading them back through the code under test.
  QString StoredMd5(const QString& column) const {
    return Stored(QStringLiteral("select md5(%1) from %2.t where id = 1").arg(column, Schema));
  }
};

} // namespace

// A value the Text tab cannot write back unchanged is shown read-only with
// a notice: typing changes nothing and nothing is asked. Text it can keep
// stays editable, and a typed character is all that changes.
TEST_F(TextTabTest, ValuesThatAreNotTextStayAsTheyAre) {
  // Editable says whether the tab must accept typing; every case with it false must also show the
  // notice, ask nothing and leave the stored md5 as it was.
  struct TCase {
    const char* What;
    const char* Column;
    QByteArray Value;
    bool Editable;
  } cases[] = {
      {"JPEG in bytea", "blob", PictureBytes("JPEG", QSize(64, 48)), false},
      {"NUL in bytea", "blob", QByteArray("text\0more", 9), false},
      {"Latin-1 byte in bytea", "blob", QByteArray("caf\xe9"), false},
      {"mixed line breaks", "memo", QByteArray("one\r\ntwo\nthree"), false},
      {"lone carriage return", "memo", QByteArray("one\rtwo"), false},
      {"UTF-8 text in bytea", "blob",
       QByteArray("Gr\xc3\xbc\xc3\x9f"
                  "e\r\nline"),
       true},
      {"text with LF", "memo", QByteArray("one\ntwo"), true},
  };
  // Each case connects, makes its row and ends with TearDown, so one case's editor and data never
  // meet another's.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Connect();
    const bool inBlob = QString(c.Column) == "blob";
    // Blob cases put the bytes in blob with memo "m"; memo cases decode the bytes as UTF-8 into
    // memo and put "b" in blob.
    InsertRow(1, inBlob ? "m" : QString::fromUtf8(c.Value), inBlob ? c.Value : "b");
    OpenQuery();
    const QString before = StoredMd5(c.Column);
    // Proves the row holds exactly the case's bytes before the editor runs, so a later difference
    // comes from the editor.
    ASSERT_EQ(before, Md5(c.Value));
    // Drops the last case's record and queues one Save answer, for the question asked when closing
    // with a change.
    Boxes.Shown.clear();
    Boxes.Answers = {TMsgResult::Save};
    TDrumlett editor(nullptr);
    Bind(editor, c.Column);
    bool readOnly = false, noticeShown = false;
    QString notice;
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      ClickTab(w, "Text");
      auto* memo = In<QPlainTextEdit>(w, "DBMemo");
      memo->setFocus();
      memo->moveCursor(QTextCursor::End);
      // An X and a Ctrl+V are both sent; the editable cases still expect only the X appended, and
      // the read-only cases expect no change at all.
      QTest::keyClicks(memo, "X");
      QTest::keyClick(memo, Qt::Key_V, Qt::ControlModifier);
      readOnly = memo->isReadOnly();
      // Without a notice label noticeShown stays false, which is what the editable cases expect.
      if (auto* label = w->findChild<QLabel*>("lblNotice")) {
        noticeShown = label->isVisible();
        notice = label->text();
      }
    }));
    EXPECT_EQ(readOnly, !c.Editable);
    EXPECT_EQ(noticeShown, !c.Editable) << notice.toStdString();
    if (!c.Editable) {
      EXPECT_TRUE(notice.contains("read-only")) << notice.toStdString();
      EXPECT_TRUE(Boxes.Shown.isEmpty()) << Boxes.Texts().join('|').toStdString();
      EXPECT_EQ(StoredMd5(c.Column), before) << "not a byte changed";
    } else {
      // The only box expected is the save question on closing; it is answered Save, so the X
      // reaches the server.
      EXPECT_EQ(Boxes.Texts(), QStringList{"Save Changes?"});
      EXPECT_EQ(StoredMd5(c.Column), Md5(c.Value + "X"));
    }
    TearDown();
  }
}

// Save on the Text tab writes a value that is not text as it is stored.
TEST_F(TextTabTest, SavingABinaryValueKeepsItsBytes) {
  Connect();
  const QByteArray jpeg = PictureBytes("JPEG", QSize(64, 48));
  InsertRow(1, "m", jpeg);
  OpenQuery();
  const QString saved = TTestEnv::Home() + "/from-text.bin";
  // Answers the file dialog that Save opens with this path.
  Boxes.FileAnswers = {saved};
  TDrumlett editor(nullptr);
  Bind(editor, "blob");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    ClickTab(w, "Text");
    QTest::mouseClick(In<QToolButton>(w, "tbSave"), Qt::LeftButton);
  }));
  // The file must hold the stored bytes, not the text the tab shows for the JPEG.
  EXPECT_EQ(Md5(ReadFile(saved)), StoredMd5("blob"));
}

// The find bar: options change what is found, Enter finds the next one,
// wrap around goes on from the other end or stops with a word in the bar.
TEST_F(TextTabTest, FindBarFindsWithItsOptions) {
  Connect();
  InsertRow(1, "Alpha alpha alphabet ALPHA", "b");
  OpenQuery();
  // The words start at 0 (Alpha), 6 (alpha), 12 (alphabet) and 21 (ALPHA): whole word skips 12,
  // match case keeps only 6 and 12, and each list's last entry is the wrap back to the first hit
  // or, without wrap, the miss.
  struct TCase {
    const char* What;
    bool MatchCase, WholeWord, Backwards, Wrap;
    QList<int> Starts; // selection start after each Enter; -1 when not found
  } cases[] = {
      {"plain", false, false, false, true, {0, 6, 12, 21, 0}},
      {"match case", true, false, false, true, {6, 12, 6}},
      {"whole word", false, true, false, true, {0, 6, 21, 0}},
      {"backwards", false, true, true, true, {21, 6, 0, 21}},
      {"no wrap", false, true, false, false, {0, 6, 21, -1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    QList<int> starts;
    QString status;
    TDrumlett editor(nullptr);
    Bind(editor, "memo");
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      // Shortcuts work in the active window only.
      ASSERT_TRUE(QTest::qWaitForWindowActive(w));
      ClickTab(w, "Text");
      auto* memo = In<QPlainTextEdit>(w, "DBMemo");
      memo->setFocus();
      // Backwards starts from the end, so the first Enter finds the last word, at 21.
      memo->moveCursor(c.Backwards ? QTextCursor::End : QTextCursor::Start);
      QTest::keyClick(memo, Qt::Key_F, Qt::ControlModifier);
      auto* find = In<QLineEdit>(w, "edtFind");
      ASSERT_TRUE(find->isVisible());
      const std::pair<const char*, bool> options[] = {{"chkMatchCase", c.MatchCase},
                                                      {"chkWholeWord", c.WholeWord},
                                                      {"chkBackwards", c.Backwards},
                                                      {"chkWrapAround", c.Wrap}};
      for (const auto& [name, on] : options) {
        auto* box = In<QCheckBox>(w, name);
        // A box is clicked only when it differs from the case, near its left edge where the check
        // mark is, so the outcome does not depend on how the box started.
        if (box->isChecked() != on)
          QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        EXPECT_EQ(box->isChecked(), on) << name;
      }
      QTest::keyClicks(find, "alpha");
      auto* said = In<QLabel>(w, "lblFindStatus");
      for (int i = 0; i < c.Starts.size(); ++i) {
        QTest::keyClick(find, Qt::Key_Return);
        // A status ending in "not found" records -1; otherwise the start of the selected match.
        starts << (said->text().endsWith("not found") ? -1 : memo->textCursor().selectionStart());
      }
      status = said->text();
      EXPECT_TRUE(w->isVisible()) << "Enter in the bar does not close the window";
      QTest::keyClick(find, Qt::Key_Escape);
      EXPECT_FALSE(find->isVisible());
      EXPECT_TRUE(w->isVisible()) << "Esc closes the bar only";
    }));
    EXPECT_EQ(starts, c.Starts);
    if (!c.Wrap)
      EXPECT_EQ(status, "\"alpha\" not found");
  }
}

// Replace changes the match on show and moves to the next; Replace All
// changes every match the options allow, as one step, and says how many.
TEST_F(TextTabTest, ReplaceAndReplaceAll) {
  Connect();
  InsertRow(1, "cat Cat concat cat", "b");
  InsertRow(2, "cat Cat concat cat", "b");
  OpenQuery();
  // Two Save answers: one for leaving the changed record 1 with tbNext, one for closing on the
  // changed record 2.
  Boxes.Answers = {TMsgResult::Save, TMsgResult::Save};
  QStringList statuses;
  TDrumlett editor(nullptr);
  Bind(editor, "memo");
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    ClickTab(w, "Text");
    auto* memo = In<QPlainTextEdit>(w, "DBMemo");
    memo->moveCursor(QTextCursor::Start);
    QTest::mouseClick(In<QToolButton>(w, "btnSearchReplace"), Qt::LeftButton);
    auto* find = In<QLineEdit>(w, "edtFind");
    auto* with = In<QLineEdit>(w, "edtReplace");
    ASSERT_TRUE(with->isVisible());
    auto* wholeWord = In<QCheckBox>(w, "chkWholeWord");
    // One click turns whole word on, so "concat" never matches in this test.
    QTest::mouseClick(wholeWord, Qt::LeftButton, {}, QPoint(4, wholeWord->height() / 2));
    QTest::keyClicks(find, "cat");
    QTest::keyClicks(with, "dog");
    // The first Replace shows the first match, the second replaces it.
    QTest::mouseClick(In<QPushButton>(w, "btnReplace"), Qt::LeftButton);
    QTest::mouseClick(In<QPushButton>(w, "btnReplace"), Qt::LeftButton);
    EXPECT_EQ(memo->toPlainText(), "dog Cat concat cat");
    EXPECT_EQ(memo->textCursor().selectedText(), "Cat");
    // Record 2: all whole-word matches, any case, in one undoable step.
    QTest::mouseClick(In<QToolButton>(w, "tbNext"), Qt::LeftButton);
    QTest::mouseClick(In<QToolButton>(w, "btnSearchReplace"), Qt::LeftButton);
    // Of the four "cat" spellings, whole word keeps "concat", so three change: cat, Cat and the
    // last cat.
    QTest::mouseClick(In<QPushButton>(w, "btnReplaceAll"), Qt::LeftButton);
    statuses << In<QLabel>(w, "lblFindStatus")->text();
    EXPECT_EQ(memo->toPlainText(), "dog dog concat dog");
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(memo->toPlainText(), "cat Cat concat cat") << "one undo takes all back";
    // Redo brings the replaced text back, so record 2 is saved with it on close.
    QTest::keyClick(memo, Qt::Key_Y, Qt::ControlModifier);
  }));
  EXPECT_EQ(statuses, QStringList{"3 replaced"});
  EXPECT_TRUE(Boxes.InputPrompts.isEmpty()) << "no input boxes";
  EXPECT_EQ(
      Stored(QStringLiteral("select string_agg(memo, '|' order by id) from %1.t").arg(Schema)),
      "dog Cat concat cat|dog dog concat dog");
}
