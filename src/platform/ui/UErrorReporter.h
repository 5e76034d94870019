#pragma once

#include <QString>
#include <exception>

class QWidget;

// Whether an error is one the program expects: a refused logon, a server's
// answer, bad input, a file that cannot be read. Those travel as the
// program's own failure type with a message for the user. Anything else (a
// failed allocation, a library's broken invariant) is a fault of the program.
bool IsExpectedFailure(const std::exception& e);
// Reports an error that ends a user's command: an expected failure as a plain
// error box (and in the log), a fault of the program in the error report.
void ReportCommandFailure(const std::exception& e, QWidget* parent = nullptr);
// An expected failure: logged like every error, shown in a plain error box.
void ReportExpectedFailure(const QString& message, QWidget* parent = nullptr);
// A fault of the program: through the application's handler (log and error
// report) when there is one, else in an error box.
void ReportCommandError(const QString& message, QWidget* parent = nullptr);
