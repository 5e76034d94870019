#pragma once

#include <QString>

// Milliseconds of a monotonic clock; only differences mean anything.
double GetTickCount();

// "%.2d:%.2d:%.2d.%.3d" with milliseconds, else "%.2d:%.2d:%.2d" with the
// seconds rounded; hours are not limited to two digits.
QString FormatDuration(double milliseconds, bool withMilliseconds);
