/*
 * Sets the progress step limit to 1000 after the base application initializes.
 */
#include "UDataApp.h"

int MaxProgressStep = 0;

void TDataApp::Initialize() {
  TApp::Initialize();
  MaxProgressStep = 1000;
}
