/*
 * Drives the main window from the keyboard and checks that each key reaches its command. The
 * fixture subclass makes the frame the active window before every key click. One test presses Alt
 * with each menu's letter and checks that the matching menu pops up. The other checks that Ctrl+O
 * asks for a file, Ctrl+N opens a query window, F1 shows the manual centred over the frame, and
 * Esc closes it.
 */
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "MainWindowFixture.h"
#include "UHelpBrowser.h"
#include "UHelpForm.h"
#include "UHelpService.h"
#include "USqlForm.h"

namespace {

class KeyboardTest : public MainWindowTest {
protected:
  // Qt resolves shortcuts and Alt mnemonics against the active window, so the frame is made active
  // before every click; otherwise the key would go to whichever window had focus.
  void Press(int key, Qt::KeyboardModifiers modifiers = {}) {
    QApplication::setActiveWindow(Form.get());
    QTest::keyClick(Form.get(), Qt::Key(key), modifiers);
  }
};

} // namespace

// Alt and a menu's letter opens that menu.
TEST_F(KeyboardTest, MenusOpenWithTheirLetters) {
  LogOn();
  const struct {
    Qt::Key Key;
    const char* Menu;
  } cases[] = {
      {Qt::Key_F, "File1"}, {Qt::Key_T, "Table1"}, {Qt::Key_O, "Tools1"}, {Qt::Key_H, "Help1"}};
  for (const auto& c : cases) {
    QMenu* menu = Find<QMenu>(c.Menu);
    Press(c.Key, Qt::AltModifier);
    Settle();
    EXPECT_TRUE(menu->isVisible()) << c.Menu;
    EXPECT_EQ(QApplication::activePopupWidget(), menu) << c.Menu;
    // Each menu is closed and the events are settled before the next letter, so an open popup does
    // not take the next Alt key press.
    menu->close();
    Settle();
  }
}

// The usual keys: Ctrl+O asks for an SQL file, Ctrl+N opens a query, F1
// the manual over the frame, which Esc closes again.
TEST_F(KeyboardTest, UsualShortcutsDoTheirCommands) {
  LogOn();
  Form->setGeometry(20, 20, 760, 560);
  Press(Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(Boxes.FileRequests.size(), 1);
  EXPECT_EQ(Boxes.FileRequests[0].Caption, "Open Sql");
  Press(Qt::Key_N, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(QueryWindows().size(), 1);

  InstallHelpWindow();
  Press(Qt::Key_F1);
  Settle();
  THelpForm* help = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* h = dynamic_cast<THelpForm*>(w); h && h->isVisible())
      help = h;
  ASSERT_NE(help, nullptr) << "F1 shows the manual";
  EXPECT_EQ(help->Browser()->source().fileName(), "index.html");
  // The manual passes if its centre is within 12 pixels of the frame's centre in Manhattan
  // distance; for example, 5 right and 6 down still passes.
  const QPoint offset = help->frameGeometry().center() - Form->frameGeometry().center();
  EXPECT_LE(offset.manhattanLength(), 12) << "over the middle of the frame";
  QTest::keyClick(help, Qt::Key_Escape);
  Settle();
  EXPECT_FALSE(help->isVisible()) << "Esc closes it";
  THelpService::OnShowTopic = nullptr;
}
