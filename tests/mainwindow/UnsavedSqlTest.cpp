#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include "MainWindowFixture.h"
#include "UPgConnection.h"
#include "UQsci.h"
#include "USqlForm.h"

namespace {

class UnsavedSqlTest : public MainWindowTest {
protected:
  // A new query window (Ctrl+N) with the text typed into it.
  TSqlForm* TypedQuery(const QString& text) {
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(Form.get(), Qt::Key_N, Qt::ControlModifier);
    Settle();
    TSqlForm* f = ActiveQueryWindow();
    EXPECT_NE(f, nullptr) << "Ctrl+N opens a query window";
    if (!f)
      return nullptr;
    auto* editor = In<QsciScintilla>(f, "edtSql");
    editor->setFocus();
    QTest::keyClicks(editor, text);
    return f;
  }
  int Windows() const { return int(Find<QMdiArea>("MDIArea")->subWindowList().size()); }
  // A frame of its own for each case, logged on at its first show.
  void NewFrame() {
    Form.reset();
    Factory->GetConnection()->Close();
    Form = std::make_unique<TMainForm>(Factory.get());
    Form->OnLogon = [this] { return LogonFromParams(); };
    Form->resize(1000, 700);
    LogOn();
  }
};

} // namespace

// Log Off, Exit (Ctrl+Q), the frame's close (Alt+F4) and Ctrl+W ask about a
// query whose text was typed: Cancel keeps every window and the logon,
// Discard closes without writing, Save writes the text first.
TEST_F(UnsavedSqlTest, ChangedSqlIsAskedAboutBeforeItIsLost) {
  enum class TWay { LogOff, CtrlQ, Close, CtrlW };
  const struct {
    TWay Way;
    TMsgResult Answer;
    bool Closes;
  } cases[] = {
      {TWay::LogOff, TMsgResult::Cancel, false}, {TWay::LogOff, TMsgResult::Discard, true},
      {TWay::CtrlQ, TMsgResult::Cancel, false},  {TWay::CtrlQ, TMsgResult::Save, true},
      {TWay::Close, TMsgResult::Cancel, false},  {TWay::Close, TMsgResult::Discard, true},
      {TWay::CtrlW, TMsgResult::Cancel, false},  {TWay::CtrlW, TMsgResult::Save, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(n);
    NewFrame();
    // An untouched window and one opened for a table ask nothing.
    Action("actNewSql")->trigger();
    SelectNode("Tables", "docs");
    Action("actEditData")->trigger();
    Settle();
    const QString typed = QString("select %1 as typed").arg(++n);
    TSqlForm* f = TypedQuery(typed);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->IsModified());
    const QString file = TTestEnv::Home() + QString("/typed%1.sql").arg(n);
    Boxes.Shown.clear();
    Boxes.Answers = {c.Answer};
    Boxes.FileAnswers = {file};
    switch (c.Way) {
    case TWay::LogOff:
      QTest::mouseClick(Find<QToolButton>("tbLogoff"), Qt::LeftButton);
      break;
    case TWay::CtrlQ:
      QTest::keyClick(Form.get(), Qt::Key_Q, Qt::ControlModifier);
      break;
    case TWay::Close:
      Form->close();
      break;
    case TWay::CtrlW:
      QTest::keyClick(Form.get(), Qt::Key_W, Qt::ControlModifier);
      break;
    }
    Settle();
    ASSERT_EQ(Boxes.Shown.size(), 1)
        << "one question, for the typed window only: " << qPrintable(Boxes.Texts().join("|"));
    EXPECT_EQ(Boxes.Shown[0].Buttons, TMsgButtons::SaveDiscardCancel);
    EXPECT_TRUE(Boxes.Shown[0].Text.contains("Query")) << qPrintable(Boxes.Shown[0].Text);
    EXPECT_EQ(QFile::exists(file), c.Answer == TMsgResult::Save);
    if (c.Answer == TMsgResult::Save) {
      QFile saved(file);
      ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
      EXPECT_EQ(QString::fromUtf8(saved.readAll()), typed + "\r\n");
    }
    if (!c.Closes) {
      EXPECT_EQ(Windows(), 3) << "Cancel keeps every window";
      EXPECT_EQ(f->Sql(), typed);
      EXPECT_TRUE(Form->isVisible());
      EXPECT_TRUE(Factory->GetConnection()->IsOpen()) << "and the logon";
      // The same question comes again next time.
      Boxes.Answers = {TMsgResult::Discard};
      Form->close();
      Settle();
      EXPECT_EQ(Boxes.Shown.size(), 2);
    } else if (c.Way == TWay::CtrlW) {
      EXPECT_EQ(Windows(), 2) << "only the active window closes";
      EXPECT_EQ(Find<QTabBar>("pgcChild")->count(), 2);
      Form->close();
      Settle();
    } else {
      EXPECT_EQ(Windows(), 0);
    }
    EXPECT_EQ(Boxes.Shown.size(), c.Closes ? 1 : 2) << "no question twice";
    if (c.Way == TWay::LogOff && c.Closes)
      EXPECT_FALSE(Factory->GetConnection()->IsOpen());
    Form->close();
    Settle();
  }
}

// Text typed and typed away again, or saved, is no change; a window opened
// from a file counts from the file's text.
TEST_F(UnsavedSqlTest, OnlyRealChangesAreAsked) {
  LogOn();
  TSqlForm* f = TypedQuery("x");
  ASSERT_NE(f, nullptr);
  QTest::keyClick(In<QsciScintilla>(f, "edtSql"), Qt::Key_Backspace);
  EXPECT_FALSE(f->IsModified());
  QTest::keyClicks(In<QsciScintilla>(f, "edtSql"), "select 1");
  Boxes.FileAnswers = {TTestEnv::Home() + "/one.sql"};
  QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(f->IsModified()) << "Ctrl+S saved it";
  EXPECT_TRUE(QFile::exists(TTestEnv::Home() + "/one.sql"));
  QTest::keyClicks(In<QsciScintilla>(f, "edtSql"), " + 1");
  QTest::keyClick(Form.get(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(Boxes.FileRequests.size(), 1) << "the second save goes to the same file";
  QFile saved(TTestEnv::Home() + "/one.sql");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "select 1 + 1\r\n");
  Form->close();
  Settle();
  EXPECT_TRUE(Boxes.Shown.isEmpty()) << qPrintable(Boxes.Texts().join("|"));
}
