/*
 * Keeps the viewer list in step with the page control's tabs. Each AddViewer call adds one tab and
 * exactly one entry, even when the viewer cannot be made, so index i always names tab i. Lookups
 * by index give null or empty outside the list. The current viewer follows the tab widget's
 * current index.
 */
#include "UDBViewFormSelector.h"

#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include "UCaption.h"
#include "UDBViewForm.h"
#include "UTabImages.h"

TDBViewFormSelector::~TDBViewFormSelector() = default;

TDBViewForm* TDBViewFormSelector::Viewer(int index) const {
  return index >= 0 && index < Count() ? FViewers[index].Viewer : nullptr;
}

QString TDBViewFormSelector::ViewerCaption(int index) const {
  return index >= 0 && index < Count() ? FViewers[index].Caption : QString();
}

TDBViewForm* TDBViewFormSelector::CurrentViewer() const {
  return FPageControl ? Viewer(FPageControl->currentIndex()) : nullptr;
}

void TDBViewFormSelector::AddViewer(int imageIndex,
                                    const std::function<TDBViewForm*(QWidget*)>& create) {
  auto* tab = new QWidget;
  auto* layout = new QVBoxLayout(tab);
  layout->setContentsMargins(0, 0, 0, 0);
  // The tab is added before the viewer is made, so a failing create still uses up its index.
  const int index = FPageControl->addTab(tab, TabImage(imageIndex), QString());
  try {
    TDBViewForm* viewer = create(tab);
    layout->addWidget(viewer);
    viewer->setVisible(true);
    FPageControl->setTabText(index, LabelText(viewer->Caption()));
    FViewers.push_back({viewer->Caption(), viewer});
  } catch (...) {
    // A viewer that cannot work leaves its tab out; the others keep their
    // indices.
    FPageControl->setTabVisible(index, false);
    FViewers.push_back({QString(), nullptr});
  }
}

void TDBViewFormSelector::SetActivePage(int index) {
  // Signals are blocked so the window's tab-change handler does not run for this switch.
  const QSignalBlocker quiet(FPageControl);
  FPageControl->setCurrentIndex(index);
}
