#pragma once

class QWidget;

// Where a new window appears.
class TWindowPlace {
public:
  // Places a window that is not shown yet in the middle of its parent's
  // window, or of its screen without a visible parent.
  static void CentreOnParent(QWidget* window);
};
