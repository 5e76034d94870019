#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Support Info": the installation's details, ready to be copied into a
// mail to support.
class TSupportInfoForm : public QDialog {
public:
  explicit TSupportInfoForm(QWidget* parent = nullptr);
  QString Text() const;

private:
  void btnCopyClick();
  QPlainTextEdit* memInfo;
  QPushButton* btnCopy;
  QPushButton* btnClose;
};
