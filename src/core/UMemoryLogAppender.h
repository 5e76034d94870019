#pragma once

#include <QString>

#include "ULogAppender.h"
#include "UStringList.h"

// Keeps the lines in memory, trimmed to MaxTextSize characters; the bound is
// checked once every 1,001 appends, so the text may run over in between.
class TMemoryLogAppender : public TLogAppender {
public:
  int AppendCount = 0;
  TStringList Lines;
  int MaxTextSize = 0; // 0: unbounded

  void Append(const QString& line) override;
  void TrimToSize();
  QString GetText() const { return Lines.Text(); }
  void Clear() { Lines.Clear(); }
};
