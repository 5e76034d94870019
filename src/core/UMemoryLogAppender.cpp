/*
 * Stores each line with a timestamp and trims the text to its newest part.
 */
#include "UMemoryLogAppender.h"

#include <QDateTime>

void TMemoryLogAppender::Append(const QString& line) {
  Lines.Add(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz")) +
            u'\t' + line);
  TrimToSize();
}

void TMemoryLogAppender::TrimToSize() {
  if (MaxTextSize == 0)
    return;
  // AppendCount climbs to 1000 and then resets, so the check runs on every 1,001st append.
  if (AppendCount > 999) {
    AppendCount = 0;
    QString text = GetText();
    if (text.size() > MaxTextSize) {
      // With MaxTextSize 1024, the text becomes "......" followed by its last 1018 characters.
      Lines.SetText(QStringLiteral("......") + text.right(MaxTextSize - 6));
    }
  } else {
    ++AppendCount;
  }
}
