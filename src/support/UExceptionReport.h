#pragma once

#include <QString>

// The picture of the active window taken for the last report; empty when
// there was none.
QString& ScreenshotPath();
// Saves the active window as "screenshot.jpg" in the data folder; returns
// the path, or an empty text when no window is active.
QString TakeScreenshot();
// Shows the error report for the message; returns when its dialog and the
// server's answer, if any, are closed.
void ShowExceptionReport(const QString& message);
// Makes the report the way a window run shows errors (unless one is set).
void InstallExceptionReport();
