/*
 * Drives the Rich tab of TDrumlett over three stored memo values and checks, through an MD5 of the
 * stored column, whether typing reaches the database. Each pass builds its own connection and row
 * and ends with TearDown, so no case sees another's data. Values the tab cannot write back in full
 * must open read-only with a visible notice. The WordPad-style value must be editable, prompt once
 * to save, and keep its paragraph words.
 */
#include <QLabel>
#include <QTextEdit>
#include <QtTest/QTest>

#include "UDrumlett.h"
#include "ViewerFixture.h"

namespace {

class RichTabTest : public ViewerTest {};

} // namespace

// A value the Rich tab would write back with parts missing is read-only,
// with a notice naming those parts; typing changes nothing, nothing is
// asked, the stored value keeps every byte.
TEST_F(RichTabTest, WhatTheTabCannotWriteStaysAsItIs) {
  struct TCase {
    const char* What;
    QString Value;
    bool Editable;
    QString Named;
  } cases[] = {
      {"picture and table",
       "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Text {\\pict\\pngblip 89504e47}\\par"
       "\\trowd\\cellx1000 A\\cell\\row\\pard\\qc Centre\\par}",
       false, "pictures, tables of"},
      {"not RTF", "plain words, not rich text", false, "not RTF"},
      {"as WordPad writes it",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang1033{\\fonttbl{\\f0\\fnil"
       "\\fcharset0 Calibri;}}\r\n{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
       "\\pard\\qc\\sa200\\sl276\\slmult1\\f0\\fs22\\lang9 Plain \\b bold\\b0\\par\r\n}",
       true, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    Connect(false);
    InsertRow(1, c.Value, "b");
    OpenQuery();
    // Hashed in the database so the comparison covers every stored byte, CR and LF included.
    const QString before = Stored(QStringLiteral("select md5(memo) from %1.t").arg(Schema));
    Boxes.Shown.clear();
    // Save is queued so an editable case writes on close; a read-only case must never reach the
    // prompt.
    Boxes.Answers = {TMsgResult::Save};
    TDrumlett editor(nullptr);
    Bind(editor, "memo");
    QString notice;
    bool readOnly = false;
    ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
      ClickTab(w, "Rich");
      auto* rich = In<QTextEdit>(w, "DBRichEdit");
      rich->setFocus();
      rich->moveCursor(QTextCursor::End);
      QTest::keyClicks(rich, " typed");
      readOnly = rich->isReadOnly();
      // Read inside the callback, while the window and label still exist; a hidden label counts as
      // no notice.
      if (auto* label = w->findChild<QLabel*>("lblNotice"); label && label->isVisible())
        notice = label->text();
    }));
    EXPECT_EQ(readOnly, !c.Editable);
    const QString after = Stored(QStringLiteral("select md5(memo) from %1.t").arg(Schema));
    if (c.Editable) {
      EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
      EXPECT_NE(after, before);
      EXPECT_EQ(Boxes.Texts(), QStringList{"Save Changes?"});
      const QString stored = Stored(QStringLiteral("select memo from %1.t").arg(Schema));
      // The WordPad paragraph words must survive the rewrite alongside the typed text.
      EXPECT_TRUE(stored.contains("\\pard\\qc\\sa200\\sl276\\slmult1") && stored.contains("bold") &&
                  stored.contains(" typed"))
          << stored.toStdString();
    } else {
      EXPECT_TRUE(notice.contains(c.Named)) << notice.toStdString();
      EXPECT_TRUE(notice.contains("read-only")) << notice.toStdString();
      EXPECT_EQ(after, before) << "not a byte changed";
      EXPECT_TRUE(Boxes.Shown.isEmpty()) << Boxes.Texts().join('|').toStdString();
    }
    // Called by hand because the fixture is rebuilt for each case within one test.
    TearDown();
  }
}
