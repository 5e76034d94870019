/*
 * Keeps a tab bar in step with the MDI area's child windows. Each child made by AddChild gets a
 * tag number, stored as a property on its sub-window and as its tab's data, and the two find each
 * other by tag, never by position, so removing tabs shifts nothing. Selecting a tab brings its
 * window to the front, and activating a window selects its tab; signal blockers and the
 * FActivating flag keep each direction from echoing into the other. A child's destruction removes
 * its tab and activates a neighbour.
 */
#include "UMDIPager.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>

#include "UCaption.h"
#include "UDialogFactory.h"
#include "UException.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "UStringUtils.h"
#include "USupportSettings.h"
#include "UTabRenameDlg.h"
#include "ui_UTabRenameDlg.h"

namespace {

const char* const TagProperty = "Tag";

// An object without the property reads as 0, which no tab carries since tags start at 1.
quint64 TagOf(const QObject* o) {
  return o ? o->property(TagProperty).toULongLong() : 0;
}

} // namespace

TMDIPager::TMDIPager(QMdiArea* mainForm, QTabBar* pageControl)
    : MainForm(mainForm), PageControl(pageControl), TabMenu(new QMenu(pageControl->window())),
      RenameDialog(std::make_unique<TTabRenameDlg>(pageControl->window())) {
  TabMenu->setObjectName(QStringLiteral("TabMenu"));
  CloseItem = TabMenu->addAction(QStringLiteral("Close"));
  CloseItem->setObjectName(QStringLiteral("CloseItem"));
  RenameItem = TabMenu->addAction(QStringLiteral("Rename"));
  RenameItem->setObjectName(QStringLiteral("RenameItem"));
  ConnectGuarded(CloseItem, &QAction::triggered, this, &TMDIPager::CloseItemClick);
  ConnectGuarded(RenameItem, &QAction::triggered, this, &TMDIPager::RenameItemClick);

  PageControl->setContextMenuPolicy(Qt::CustomContextMenu);
  ConnectGuarded(PageControl, &QTabBar::currentChanged, this, &TMDIPager::PageControlChange);
  ConnectGuarded(PageControl, &QWidget::customContextMenuRequested, this,
                 &TMDIPager::PageControlContextPopup);
  ConnectGuarded(MainForm, &QMdiArea::subWindowActivated, this, &TMDIPager::FollowActiveChild);
  // The strip stays hidden until the first tab exists.
  PageControl->setVisible(false);
}

TMDIPager::~TMDIPager() = default;

QWidget* TMDIPager::AddChild(const std::function<QWidget*()>& create, const QString& caption) {
  QWidget* form = nullptr;
  QMdiSubWindow* child = nullptr;
  try {
    // If create throws, form is still null and the delete below does nothing; if adding the
    // sub-window throws, the form made so far is freed.
    form = create();
    child = MainForm->addSubWindow(form);
  } catch (const std::exception& e) {
    delete form;
    const QString mail = TSupportSettings::SupportEmail();
    // An empty support setting gives the generic wording.
    const QString address = mail.isEmpty() ? QStringLiteral("the support address") : mail;
    TMessageService::Error(QStringLiteral("Form create error, please send mail to ") + address +
                               QStringLiteral("!\n") + ExceptionMessage(e),
                           MainForm->window(), QStringLiteral("System Error"));
    return nullptr;
  }
  // Tags only grow and are never reused, so a late destroyed signal cannot hit a newer tab.
  const quint64 tag = FNextTag++;
  // With this attribute an accepted close frees the sub-window, which emits destroyed and so
  // removes the tab.
  child->setAttribute(Qt::WA_DeleteOnClose);
  // The frame's Window > Close has the key that closes a window (Ctrl+W);
  // the child's own menu having it as well would leave the key to neither.
  if (QMenu* system = child->systemMenu())
    for (QAction* a : system->actions())
      if (a->shortcut() == QKeySequence(QKeySequence::Close))
        a->setShortcut(QKeySequence());
  child->setProperty(TagProperty, tag);
  // The tab goes when the window is really gone: a window may refuse to
  // close (a Cancel to its save question) and then keeps its tab.
  ConnectGuarded(child, &QObject::destroyed, this, [this, tag] { ChildClosed(tag); });
  SetCaption(form, caption);
  // The new tab becomes the active one before the child shows, so the
  // activation of the child finds its tab.
  {
    // Blocked so currentChanged does not bring the child to the front before it is shown;
    // BringToFront below does that once.
    const QSignalBlocker block(PageControl);
    const int index = PageControl->addTab(LabelText(caption));
    PageControl->setTabData(index, tag);
    PageControl->setCurrentIndex(index);
  }
  PageControl->setVisible(true);
  child->showMaximized();
  // Through BringToFront, so the activation that follows does not reselect tabs.
  BringToFront(child);
  return form;
}

QMdiSubWindow* TMDIPager::ChildOfTab(int index) const {
  // Also covers -1, which tabAt gives for a point over no tab.
  if (index < 0 || index >= PageControl->count())
    return nullptr;
  const quint64 tag = PageControl->tabData(index).toULongLong();
  for (QMdiSubWindow* w : MainForm->subWindowList())
    if (TagOf(w) == tag)
      return w;
  return nullptr;
}

int TMDIPager::TabOfChild(QMdiSubWindow* child) const {
  return TabOfTag(TagOf(child));
}

int TMDIPager::TabOfTag(quint64 tag) const {
  // Tag 0 is the one for windows opened without a tab.
  if (tag == 0)
    return -1;
  for (int i = 0; i < PageControl->count(); ++i)
    if (PageControl->tabData(i).toULongLong() == tag)
      return i;
  return -1;
}

void TMDIPager::BringToFront(QMdiSubWindow* child) {
  if (!child)
    return;
  // While set, FollowActiveChild ignores the activation this causes, since the tab is already the
  // right one.
  FActivating = true;
  MainForm->setActiveSubWindow(child);
  child->raise();
  FActivating = false;
}

void TMDIPager::FollowActiveChild(QMdiSubWindow* child) {
  // A child activated by a click or the Window menu selects its tab.
  if (FActivating || !child)
    return;
  const int index = TabOfChild(child);
  if (index >= 0) {
    // Blocked so selecting the tab does not call PageControlChange and activate the window again.
    const QSignalBlocker block(PageControl);
    PageControl->setCurrentIndex(index);
  }
}

void TMDIPager::PageControlChange(int index) {
  BringToFront(ChildOfTab(index));
}

void TMDIPager::ActivatePage(int index) {
  // The change is blocked and the window is brought forward directly, so this works even when the
  // index is already current.
  const QSignalBlocker block(PageControl);
  PageControl->setCurrentIndex(index);
  BringToFront(ChildOfTab(index));
}

QMenu* TMDIPager::PrepareTabMenu(const QPoint& pos) {
  ClickedTabIndex = PageControl->tabAt(pos);
  // Over no tab there is nothing to close or rename.
  CloseItem->setEnabled(ClickedTabIndex >= 0);
  RenameItem->setEnabled(ClickedTabIndex >= 0);
  // A right-click on a tab makes it the active page, as a left click would.
  if (ClickedTabIndex >= 0)
    ActivatePage(ClickedTabIndex);
  return TabMenu;
}

void TMDIPager::PageControlContextPopup(const QPoint& pos) {
  PrepareTabMenu(pos)->popup(PageControl->mapToGlobal(pos));
}

void TMDIPager::CloseItemClick() {
  // The window may refuse to close; its tab goes only when it is destroyed.
  if (QMdiSubWindow* child = ChildOfTab(ClickedTabIndex))
    child->close();
}

void TMDIPager::RenameItemClick() {
  if (ClickedTabIndex < 0 || ClickedTabIndex >= PageControl->count())
    return;
  // The index is kept and checked against the tab count again after the modal dialog returns.
  const int index = ClickedTabIndex;
  const QString current = CaptionOfLabel(PageControl->tabText(index));
  RenameDialog->ui->lblCurrentName->setText(current);
  RenameDialog->ui->edtNewName->setText(current);
  RenameDialog->ui->edtNewName->selectAll();
  RenameDialog->ui->edtNewName->setFocus();
  // Reset first, so an acceptance from an earlier rename does not count now.
  RenameDialog->Accepted = false;
  RenameDialog->exec();
  const QString name = RenameDialog->ui->edtNewName->text();
  // A blank or all-space name leaves the tab as it was.
  if (!RenameDialog->Accepted || Trim(name).isEmpty() || index >= PageControl->count())
    return;
  PageControl->setTabText(index, LabelText(name));
  if (QMdiSubWindow* child = ChildOfTab(index))
    SetCaption(child->widget() ? child->widget() : child, name);
}

void TMDIPager::ChildClosed(quint64 tag) {
  // A window without a tab, or one already removed, gives -1 and nothing happens.
  const int removed = TabOfTag(tag);
  if (removed < 0)
    return;
  {
    // Blocked so the removal's currentChanged does not activate a page; ActivatePage below picks
    // it.
    const QSignalBlocker block(PageControl);
    PageControl->removeTab(removed);
  }
  const int count = PageControl->count();
  if (count > 0) {
    // The tab to the left of the closed one; the last one when the first
    // was closed.
    const int next = removed > 0 ? removed - 1 : count - 1;
    ActivatePage(next);
  }
  if (count == 0)
    PageControl->setVisible(false);
}

void TMDIPager::CloseAll() {
  // Creation order walked backwards closes the newest first; each child may refuse and stay.
  const QList<QMdiSubWindow*> children = MainForm->subWindowList(QMdiArea::CreationOrder);
  for (auto it = children.crbegin(); it != children.crend(); ++it)
    (*it)->close();
}

int TMDIPager::GetPageCount() const {
  return PageControl->count();
}
