#pragma once

#include "UOutputer.h"

class TConvertStatus;

// An outputer that subscribes to the five events of a run's status.
class TConvertOutputer : public TOutputer {
public:
  void SetStatus(TConvertStatus* status) { FStatus = status; }
  TConvertStatus* Status() const { return FStatus; }
  // Makes this outputer the one subscriber of every event of Status().
  void Attach() override;

  virtual void ShowConvertError() = 0;
  virtual void ShowConvertMessage() = 0;
  virtual void ShowConvertStart() = 0;
  virtual void ShowConvertFinish() = 0;
  virtual void ShowConvertProgress() = 0;

private:
  TConvertStatus* FStatus = nullptr;
};
