#include "UConvertStatus.h"

#include "UTimeUtils.h"

// Resets a run's counters and texts but keeps Total.
void TConvertStatus::Start() {
  Start(GetTickCount());
}

void TConvertStatus::Start(double startTick) {
  Converted = 0;
  Errors = 0;
  Replaced = 0;
  Skipped = 0;
  Message.clear();
  LastError.clear();
  SummaryNote.clear();
  Stopped = false;
  StartTick = startTick;
  Fire(OnStart);
}

double TConvertStatus::Elapsed() const {
  return GetTickCount() - StartTick;
}

void TConvertStatus::AdjustTotal() {
  // Example: Total -1, Converted 500, no errors gives Total 500; any error keeps it.
  if (Total != Converted && Errors == 0)
    Total = Converted;
}
