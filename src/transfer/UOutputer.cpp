#include "UOutputer.h"

#include "UFileLogAppender.h"

void TOutputer::Output(const QString& text) {
  if (!LogFileName.isEmpty())
    AppendLineToFile(LogFileName, text);
}
