#pragma once

#include <QString>

class QWidget;

// Reports an error that ends a user's command: through the application's
// handler (log and error report) when there is one, else in an error box.
void ReportCommandError(const QString& message, QWidget* parent = nullptr);
