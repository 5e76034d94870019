#include "UMainForm.h"

#include <QMdiArea>

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Tarnwick"));
  auto* area = new QMdiArea(this);
  area->setObjectName(QStringLiteral("MDIArea"));
  setCentralWidget(area);
  resize(1000, 700);
}
