/*
 * A form manager for MDI children whose page calls all go to a TMDIPager it owns, built on the
 * same MDI area and tab bar.
 */
#include "UMDIFormManager.h"

TMDIFormManager::TMDIFormManager(QMdiArea* mainForm, QTabBar* pageControl)
    : MainForm(mainForm), Pager(std::make_unique<TMDIPager>(mainForm, pageControl)) {}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivatePage(int index) {
  Pager->ActivatePage(index);
}

int TMDIFormManager::GetPageCount() {
  return Pager->GetPageCount();
}

void TMDIFormManager::CloseAll() {
  Pager->CloseAll();
}
