#include "UDebugHelper.h"

#include "UMemoryLogAppender.h"

TMemoryLogAppender* TDebugHelper::Appender() {
  static TMemoryLogAppender* appender = [] {
    // Lives for the whole process; never freed, so it cannot be used after
    // its destruction during exit.
    auto* a = new TMemoryLogAppender;
    a->SetDebugLevel();
    a->MaxTextSize = 0x80000;
    return a;
  }();
  return appender;
}

QString TDebugHelper::GetDebugLogText() {
  return Appender()->GetText();
}

void TDebugHelper::ClearDebugLog() {
  Appender()->Clear();
}
