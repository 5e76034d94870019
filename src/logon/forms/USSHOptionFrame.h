#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class SSHOptionFrame;
}

class QPushButton;
class TSSHConnectionOption;

// The "SSH Tunnel" page of a logon dialog: the tunnel's settings, a line
// that says where the tunnel goes and which entries of ~/.ssh/config say
// so, and the Test button (the dialog runs the test).
class TSSHOptionFrame : public QWidget {
  Q_OBJECT
public:
  explicit TSSHOptionFrame(QWidget* parent = nullptr);
  ~TSSHOptionFrame() override;

  void LoadFromOption(const TSSHConnectionOption& option, bool useSSH);
  // Returns whether the tunnel is to be used.
  bool SaveToOption(TSSHConnectionOption& option) const;
  // A passphrase typed at the prompt during a logon.
  void SetKeyPassphrase(const QString& passphrase);
  QPushButton* TestButton() const;

private:
  void UpdateControls();
  void UpdateConfigText();

  std::unique_ptr<Ui::SSHOptionFrame> ui;
};
