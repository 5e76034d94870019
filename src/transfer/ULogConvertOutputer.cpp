/*
 * Sends each convert event to the log through Output: the last error, the current message, and the
 * final summary.
 */
#include "ULogConvertOutputer.h"

#include "UConvertStatus.h"
#include "UProgressText.h"

void TLogConvertOutputer::ShowConvertError() {
  Output(Status()->LastError);
}

void TLogConvertOutputer::ShowConvertMessage() {
  Output(Status()->Message);
}

void TLogConvertOutputer::ShowConvertFinish() {
  Output(TProgressText::LogSummary(*Status()));
}
