#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TTabRenameDlg;
}

// Asks for a new caption of a tab of the MDI tab strip.
class TTabRenameDlg : public QDialog {
  Q_OBJECT
public:
  explicit TTabRenameDlg(QWidget* parent = nullptr);
  ~TTabRenameDlg() override;

  bool Accepted = false;
  std::unique_ptr<Ui::TTabRenameDlg> ui;

  void OKBtnClick();
  void CancelBtnClick();

protected:
  // Escape and the window's close box count as Cancel.
  void reject() override;
};
