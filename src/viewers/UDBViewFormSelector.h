#pragma once

#include <QString>
#include <functional>
#include <vector>

class QTabWidget;
class QWidget;
class TDBViewForm;
class TPgDataLink;

// Builds the viewer tabs of a field data editor window once and, for each
// record shown, picks the tab that suits the value. Entry i of the viewer
// list belongs to tab i (hidden tabs included).
class TDBViewFormSelector {
public:
  virtual ~TDBViewFormSelector();

  QTabWidget* PageControl() const { return FPageControl; }
  void SetPageControl(QTabWidget* pageControl) { FPageControl = pageControl; }
  TPgDataLink* DataLink() const { return FDataLink; }
  void SetDataLink(TPgDataLink* link) { FDataLink = link; }

  // The tab used when no content rule decides.
  virtual int DefaultPageIndex() const = 0;
  virtual void CreateViewers() = 0;
  // Makes the tab that suits the current value active, without the
  // window's tab-change handling.
  virtual void SelectViewer() = 0;
  // Before the tab at index is left.
  virtual void LeavePage(int index) = 0;

  int Count() const { return int(FViewers.size()); }
  TDBViewForm* Viewer(int index) const;
  QString ViewerCaption(int index) const;
  // The viewer on the active tab.
  TDBViewForm* CurrentViewer() const;
  // The first entry whose viewer is a T (or derived from it); -1 for none.
  template <class T> int IndexOfViewer() const {
    for (int i = 0; i < Count(); ++i)
      if (dynamic_cast<T*>(FViewers[i].Viewer))
        return i;
    return -1;
  }
  template <class T> T* ViewerOfClass() const {
    const int i = IndexOfViewer<T>();
    return i < 0 ? nullptr : static_cast<T*>(FViewers[i].Viewer);
  }

protected:
  // A tab with the tab image and a viewer made by create; a viewer that
  // cannot be made leaves its tab hidden and an empty entry.
  void AddViewer(int imageIndex, const std::function<TDBViewForm*(QWidget*)>& create);
  template <class T> void AddViewer(int imageIndex) {
    AddViewer(imageIndex, [](QWidget* tab) -> TDBViewForm* { return new T(tab); });
  }
  void SetActivePage(int index);

  QTabWidget* FPageControl = nullptr;
  TPgDataLink* FDataLink = nullptr;

private:
  struct TEntry {
    QString Caption;
    TDBViewForm* Viewer;
  };
  std::vector<TEntry> FViewers;
};
