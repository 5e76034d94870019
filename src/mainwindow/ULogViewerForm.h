#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TLogViewerForm;
}

// The debug log as it was when the window opened.
class TLogViewerForm : public QDialog {
  Q_OBJECT
public:
  explicit TLogViewerForm(QWidget* parent = nullptr);
  ~TLogViewerForm() override;
  void SetLogText(const QString& text);

  std::unique_ptr<Ui::TLogViewerForm> ui;
};
