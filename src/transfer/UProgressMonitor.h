#pragma once

#include <QString>
#include <QtGlobal>

#include "UObject.h"

// Shows how far a run has come; the dialogs show it in their controls.
class TProgressMonitor : public TObject {
public:
  double StartTick = 0;
  int Step = 1;
  QString UnitName;

  virtual void SetTotal(qint64 n) = 0;
  virtual void Progress(qint64 n) = 0;
  virtual void Finish(qint64 n) = 0;
  virtual void Reset() = 0;
  virtual void ShowNotice(const QString& text) = 0;
  virtual void ShowStatus(const QString& text) = 0;
};
