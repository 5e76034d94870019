#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabBar;
class QWidget;
class TTabRenameDlg;

// The tab strip over the MDI area: one tab per child window opened through
// it, with Close and Rename on its pop-up menu. A child and its tab share a
// tag; windows opened elsewhere have none and no tab.
class TMDIPager : public QObject {
  Q_OBJECT
public:
  TMDIPager(QMdiArea* mainForm, QTabBar* pageControl);
  ~TMDIPager() override;

  // Creates the child (create() makes the form), shows it maximised in the
  // MDI area with a tab of the caption and makes that tab the active one.
  // A failure to create the form is shown in a box and returns null.
  QWidget* AddChild(const std::function<QWidget*()>& create, const QString& caption);
  void ActivatePage(int index);
  // Closes every child window of the area, with or without a tab, last first.
  void CloseAll();
  int GetPageCount() const;

  // The sub-window that holds the child of a tab; null when it is gone.
  QMdiSubWindow* ChildOfTab(int index) const;
  int TabOfChild(QMdiSubWindow* child) const;

  QMdiArea* MainForm;
  QTabBar* PageControl;
  QMenu* TabMenu;
  QAction* RenameItem;
  QAction* CloseItem;
  std::unique_ptr<TTabRenameDlg> RenameDialog;
  int ClickedTabIndex = -1;

  void PageControlChange(int index);
  void PageControlContextPopup(const QPoint& pos);
  void RenameItemClick();
  void CloseItemClick();
  // Sets up the menu for the tab at the position, as the right-click does;
  // returns the menu to show.
  QMenu* PrepareTabMenu(const QPoint& pos);

private:
  int TabOfTag(quint64 tag) const;
  // The window of the tag is gone (it accepted to close and was freed).
  void ChildClosed(quint64 tag);
  void BringToFront(QMdiSubWindow* child);
  void FollowActiveChild(QMdiSubWindow* child);

  quint64 FNextTag = 1;
  bool FActivating = false;
};
