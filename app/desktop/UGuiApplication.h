#pragma once

#include <QApplication>

// The window run's application object: exceptions that escape an event
// handler go to the application's handler instead of ending the program.
class TGuiApplication : public QApplication {
public:
  TGuiApplication(int& argc, char** argv) : QApplication(argc, argv) {}
  bool notify(QObject* receiver, QEvent* event) override;
};
