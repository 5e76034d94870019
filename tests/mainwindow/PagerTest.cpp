/*
 * Tests the tab strip that the main form's form manager keeps over its MDI area. PagerTest adds
 * helpers that open three query windows with tabs renamed A, B and C, read tab captions, and
 * prepare the tab pop-up as a right-click at a tab's centre would. The tests check which tab
 * becomes active when one closes, and that tabs and subwindows activate each other. They also
 * check that a window refusing to close keeps its tab, how Rename treats blank and ampersand
 * names, and that a form maker that throws yields an error box and no tab.
 */
#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>

#include "MainWindowFixture.h"
#include "UCaption.h"
#include "UException.h"
#include "UMDIPager.h"
#include "UMainForm.h"
#include "USqlForm.h"
#include "UTarnwickFormManager.h"

namespace {

class PagerTest : public MainWindowTest {
protected:
  // Three query windows with tabs "Query", renamed "A", "B", "C".
  void OpenThree() {
    LogOn();
    for (int i = 0; i < 3; ++i)
      Action("actNewSql")->trigger();
    Settle();
    ASSERT_EQ(Tabs()->count(), 3);
    for (int i = 0; i < 3; ++i)
      Tabs()->setTabText(i, QString(QChar('A' + i)));
  }
  QTabBar* Tabs() const { return Find<QTabBar>("pgcChild"); }
  TMDIPager* Pager() const { return Form->FormManager->Pager.get(); }
  QStringList TabTexts() const {
    QStringList t;
    for (int i = 0; i < Tabs()->count(); ++i)
      t << Tabs()->tabText(i);
    return t;
  }
  // The tab pop-up over a tab, as a right-click opens it.
  QMenu* MenuOver(int tab) const { return Pager()->PrepareTabMenu(Tabs()->tabRect(tab).center()); }
  QWidget* ActiveChild() const {
    QMdiSubWindow* w = Find<QMdiArea>("MDIArea")->currentSubWindow();
    return w ? w->widget() : nullptr;
  }
  // ChildOfTab yields the subwindow; the form is the widget inside it.
  QWidget* ChildOf(int tab) const { return Pager()->ChildOfTab(tab)->widget(); }
};

} // namespace

TEST_F(PagerTest, ClosingATabActivatesTheOneToItsLeft) {
  struct TCase {
    int Close;
    QStringList Left;
    QString Active;
  } cases[] = {{0, {"B", "C"}, "C"}, // the first: the last becomes active
               {1, {"A", "C"}, "A"},
               {2, {"A", "B"}, "B"}};
  // Each case needs a fresh set of tabs, so logging off at the end must leave none; OpenThree then
  // asserts exactly three.
  for (const TCase& c : cases) {
    OpenThree();
    MenuOver(c.Close);
    EXPECT_EQ(Pager()->ClickedTabIndex, c.Close);
    EXPECT_EQ(Tabs()->currentIndex(), c.Close) << "the right-clicked tab comes forward";
    // Close acts on the tab recorded when the menu was prepared; closing 1 (B), for example,
    // leaves A and C with A active.
    Pager()->CloseItem->trigger();
    Settle();
    EXPECT_EQ(TabTexts(), c.Left) << "closing " << c.Close;
    EXPECT_EQ(Tabs()->tabText(Tabs()->currentIndex()), c.Active) << "closing " << c.Close;
    EXPECT_EQ(ActiveChild(), ChildOf(Tabs()->currentIndex()));
    EXPECT_EQ(QueryWindows().size(), 2);
    Action("actLogoff")->trigger();
    Settle();
  }
}

TEST_F(PagerTest, TabsFollowTheirWindowsAndTheStripHidesWhenEmpty) {
  OpenThree();
  Tabs()->setCurrentIndex(0);
  EXPECT_EQ(ActiveChild(), ChildOf(0)) << "choosing a tab brings its window forward";
  Find<QMdiArea>("MDIArea")->setActiveSubWindow(Pager()->ChildOfTab(2));
  EXPECT_EQ(Tabs()->currentIndex(), 2) << "activating a window selects its tab";

  // A window without a tab (made outside the pager) is left alone by the
  // tabs, but closed with all.
  QMdiSubWindow* loose =
      Find<QMdiArea>("MDIArea")->addSubWindow(new TSqlForm(Factory->GetConnection()));
  // Deleted on close, so CloseAll leaves no query window behind.
  loose->setAttribute(Qt::WA_DeleteOnClose);
  loose->show();
  Settle();
  EXPECT_EQ(Tabs()->count(), 3);
  Tabs()->setCurrentIndex(1);
  EXPECT_EQ(ActiveChild(), ChildOf(1));

  // Over no tab the items do nothing.
  QMenu* menu = Pager()->PrepareTabMenu(QPoint(Tabs()->width() - 2, 2));
  EXPECT_EQ(Pager()->ClickedTabIndex, -1);
  EXPECT_FALSE(Pager()->CloseItem->isEnabled());
  EXPECT_EQ(menu->actions(), QList<QAction*>({Pager()->CloseItem, Pager()->RenameItem}));

  // Tab 0 is closed three times, removing every pager tab; the loose window is not among them.
  for (int i = 0; i < 3; ++i) {
    MenuOver(0);
    Pager()->CloseItem->trigger();
    Settle();
  }
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_FALSE(Tabs()->isVisible()) << "no tab left: the strip hides";
  EXPECT_EQ(QueryWindows().size(), 1) << "the window without a tab stays";
  Form->FormManager->CloseAll();
  Settle();
  EXPECT_TRUE(QueryWindows().isEmpty());
}

// A window that refuses to close (a Cancel to its save question) keeps its
// tab, whichever command asked it to close; once it closes, its tab goes.
TEST_F(PagerTest, ATabGoesOnlyWithItsWindow) {
  // Accepts a close event only once Refuse is false.
  class TRefusing : public QWidget {
  public:
    bool Refuse = true;

  protected:
    void closeEvent(QCloseEvent* e) override { e->setAccepted(!Refuse); }
  };
  LogOn();
  // The maker returns a TRefusing, so the cast of the returned widget holds.
  auto* keep = static_cast<TRefusing*>(Pager()->AddChild([] { return new TRefusing; }, "Keep"));
  ASSERT_NE(keep, nullptr);
  Action("actNewSql")->trigger();
  Settle();
  ASSERT_EQ(TabTexts(), QStringList({"Keep", "Query"}));

  MenuOver(0);
  Pager()->CloseItem->trigger();
  Settle();
  EXPECT_EQ(TabTexts(), QStringList({"Keep", "Query"})) << "the tab's Close";
  Find<QMdiArea>("MDIArea")->setActiveSubWindow(Pager()->ChildOfTab(0));
  // The Window menu's Close acts on the active subwindow, so the Keep window is made active first.
  Action("WindowClose1")->trigger();
  Settle();
  EXPECT_EQ(TabTexts(), QStringList({"Keep", "Query"})) << "the Window menu's Close";
  // CloseAll closes the query window, while Keep refuses again.
  Form->FormManager->CloseAll();
  Settle();
  EXPECT_EQ(TabTexts(), QStringList{"Keep"}) << "closing all: the other window went";
  EXPECT_EQ(ActiveChild(), keep);
  EXPECT_TRUE(Tabs()->isVisible());

  keep->Refuse = false;
  MenuOver(0);
  Pager()->CloseItem->trigger();
  Settle();
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_FALSE(Tabs()->isVisible());
  EXPECT_TRUE(Find<QMdiArea>("MDIArea")->subWindowList().isEmpty());
}

TEST_F(PagerTest, RenameKeepsTheTypedNameUnlessItIsBlank) {
  OpenThree();
  struct TCase {
    QString Typed;
    bool Ok;
    QString Expected;
  } cases[] = {{"   ", true, "B"},             // blanks only: nothing changes
               {"Renamed", false, "B"},        // Cancel
               {"  Orders", true, "  Orders"}, // leading blanks are kept
               {"A&B", true, "A&B"},           // an "&" is text, no shortcut letter
               {"   ", true, "A&B"}};
  // The cases run in order on tab B and build on each other: the final blank entry keeps the
  // earlier "A&B", not "B".
  for (const TCase& c : cases) {
    MenuOver(1);
    const QString before = CaptionOfLabel(Tabs()->tabText(1));
    QString shownCurrent;
    ASSERT_TRUE(WithModal([&] { Pager()->RenameItem->trigger(); },
                          [&](QWidget* w) {
                            EXPECT_EQ(w->windowTitle(), "Rename Tab Name");
                            shownCurrent = w->findChild<QLabel*>("lblCurrentName")->text();
                            w->findChild<QLineEdit*>("edtNewName")->setText(c.Typed);
                            w->findChild<QPushButton*>(c.Ok ? "OKBtn" : "CancelBtn")->click();
                          }));
    EXPECT_EQ(shownCurrent, before);
    EXPECT_EQ(CaptionOfLabel(Tabs()->tabText(1)), c.Expected) << qPrintable(c.Typed);
    // QKeySequence::mnemonic finds Alt+B in a raw "A&B", so an empty result means the ampersand is
    // stored in a form that draws as text.
    EXPECT_TRUE(QKeySequence::mnemonic(Tabs()->tabText(1)).isEmpty()) << qPrintable(c.Typed);
    // Only a real rename changes the window's caption; unchanged cases keep the query window's own
    // "Query".
    EXPECT_EQ(ChildOf(1)->windowTitle(), c.Expected == "B" ? "Query" : c.Expected)
        << "the window's caption follows a rename";
  }
}

TEST_F(PagerTest, AFormThatCannotBeMadeIsReportedNotThrown) {
  // The maker throws on purpose; AddChild must catch the exception and return null.
  QWidget* made =
      Pager()->AddChild([]() -> QWidget* { throw Exception("no memory for forms"); }, "Broken");
  EXPECT_EQ(made, nullptr);
  ASSERT_EQ(Boxes.Shown.size(), 1);
  EXPECT_EQ(Boxes.Shown[0].Kind, TMsgKind::Error);
  EXPECT_EQ(Boxes.Shown[0].Title, "System Error");
  EXPECT_TRUE(Boxes.Shown[0].Text.startsWith("Form create error, please send mail to "));
  EXPECT_TRUE(Boxes.Shown[0].Text.endsWith("no memory for forms"));
  // Nothing was added, so the strip stays hidden.
  EXPECT_EQ(Tabs()->count(), 0);
  EXPECT_FALSE(Tabs()->isVisible());
}
