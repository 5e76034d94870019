#pragma once

#include <QByteArray>
#include <QString>

// The picture of the active window taken for the report on screen, as JPEG
// bytes; empty when there was none. It lives in memory only, and only while
// its report is shown: it may show data from the grid.
QByteArray& Screenshot();
// The active window as JPEG bytes; empty when no window is active.
QByteArray TakeScreenshot();
// The name the picture has where a report goes (a folder, a form post).
inline const char* const ScreenshotFileName = "screenshot.jpg";
// Shows the error report for the message; returns when its dialog and the
// server's answer, if any, are closed.
void ShowExceptionReport(const QString& message);
// Makes the report the way a window run shows errors (unless one is set).
void InstallExceptionReport();
