#pragma once

#include "UConvertOutputer.h"

// The command line's outputer: failures, notices and the summary go to the
// log file.
class TLogConvertOutputer : public TConvertOutputer {
public:
  void ShowConvertError() override;
  void ShowConvertMessage() override;
  void ShowConvertStart() override {}
  void ShowConvertFinish() override;
  void ShowConvertProgress() override {}
};
