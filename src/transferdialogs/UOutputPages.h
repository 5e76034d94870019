#pragma once

#include <QTabWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class TProgressConvertOutputer;

// The page control at the bottom of the transfer dialogs: "Progress" with
// the notice, bar, percent and status, and the log memo page.
class TOutputPages : public QTabWidget {
  Q_OBJECT
public:
  explicit TOutputPages(QWidget* parent = nullptr);

  void SetLogCaption(const QString& caption);
  void BindTo(TProgressConvertOutputer& outputer);

  QLabel* lblNotify;
  QProgressBar* pbSave;
  QLabel* lblPercent;
  QLabel* lblMessage;
  QPlainTextEdit* memOutput;
};
