/*
 * Provides a monotonic millisecond clock for timing and formats elapsed milliseconds as hours,
 * minutes and seconds.
 */
#include "UTimeUtils.h"

#include <chrono>
#include <cmath>

double GetTickCount() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

QString FormatDuration(double milliseconds, bool withMilliseconds) {
  // Negative durations print as zero.
  double ms = milliseconds < 0 ? 0 : milliseconds;
  qint64 hours = 0, minutes = 0;
  if (ms >= 3600000) {
    hours = static_cast<qint64>(std::floor(ms / 3600000));
    ms -= hours * 3600000.0;
  }
  if (ms >= 60000) {
    minutes = static_cast<qint64>(std::floor(ms / 60000));
    ms -= minutes * 60000.0;
  }
  if (withMilliseconds) {
    qint64 seconds = static_cast<qint64>(std::floor(ms / 1000));
    // Milliseconds are truncated: 3723456.9 gives 01:02:03.456.
    qint64 rest = static_cast<qint64>(std::floor(ms - seconds * 1000.0));
    return QString::asprintf("%.2lld:%.2lld:%.2lld.%.3lld", hours, minutes, seconds, rest);
  }
  // Seconds are rounded after whole minutes are taken off, so 3723500 gives 01:02:04.
  qint64 seconds = static_cast<qint64>(std::llround(ms / 1000));
  return QString::asprintf("%.2lld:%.2lld:%.2lld", hours, minutes, seconds);
}
