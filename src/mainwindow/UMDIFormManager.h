#pragma once

#include <memory>

#include "UFormManager.h"
#include "UMDIPager.h"

class QMdiArea;
class QTabBar;

// Child windows as MDI children with a tab each.
class TMDIFormManager : public TFormManager {
public:
  TMDIFormManager(QMdiArea* mainForm, QTabBar* pageControl);
  ~TMDIFormManager() override;

  void ActivatePage(int index) override;
  int GetPageCount() override;
  void CloseAll() override;

  QMdiArea* MainForm;
  std::unique_ptr<TMDIPager> Pager;
};
