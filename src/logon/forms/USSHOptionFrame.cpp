/*
 * Shows and edits an SSH tunnel's settings. LoadFromOption copies a TSSHConnectionOption into the
 * widgets, and SaveToOption copies them back, trimming host, user, key file and jump, and returns
 * the Use SSH box. The auth combo shows captions but keeps lowercase keys as item data, and every
 * lookup goes by that data. Toggling Use SSH or changing the auth kind reruns UpdateControls,
 * which enables the fields that kind uses and then rebuilds the route line. Edits to host, user,
 * jump or port rebuild only the route line, by planning the route with a throwaway TSSHConnection.
 */
#include "USSHOptionFrame.h"

#include "ui_USSHOptionFrame.h"

#include "UException.h"
#include "USSHConnection.h"
#include "USSHConnectionOption.h"
#include "USshConfig.h"
#include "UStringUtils.h"

namespace {

// The kinds of authentication as the list shows them and as they are kept.
const std::pair<const char*, const char*> AuthKinds[] = {
    {"Automatic", "auto"}, {"Password", "password"}, {"Key File", "key"}, {"SSH Agent", "agent"}};

} // namespace

TSSHOptionFrame::TSSHOptionFrame(QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::SSHOptionFrame>()) {
  ui->setupUi(this);
  // Each item's caption is shown and its data is the kept key; loading and saving go by the data,
  // so a caption can change without touching stored options.
  for (const auto& [caption, value] : AuthKinds)
    ui->cbbSSHAuth->addItem(QLatin1String(caption), QLatin1String(value));
  ui->edSSHKeyFile->Kind = TBrowseEdit::TKind::OpenFile;
  ui->edSSHKeyFile->Filter = QStringLiteral("All files (*)");
  connect(ui->chkUseSSH, &QCheckBox::toggled, this, &TSSHOptionFrame::UpdateControls);
  connect(ui->cbbSSHAuth, &QComboBox::currentIndexChanged, this, &TSSHOptionFrame::UpdateControls);
  for (QLineEdit* edit : {ui->edSSHHost, ui->edSSHUserName, ui->edSSHJump})
    connect(edit, &QLineEdit::textChanged, this, &TSSHOptionFrame::UpdateConfigText);
  connect(ui->edtSSHPort, &QSpinBox::valueChanged, this, &TSSHOptionFrame::UpdateConfigText);
  // Runs once so the enabled state and route line match the widgets' initial values before any
  // option is loaded.
  UpdateControls();
}

TSSHOptionFrame::~TSSHOptionFrame() = default;

QPushButton* TSSHOptionFrame::TestButton() const {
  return ui->btnSSHTest;
}

void TSSHOptionFrame::LoadFromOption(const TSSHConnectionOption& o, bool useSSH) {
  ui->chkUseSSH->setChecked(useSSH);
  ui->edSSHHost->setText(o.SSHHost);
  // A stored port of zero or less shows as 22, the usual SSH port.
  ui->edtSSHPort->setValue(o.SSHPort > 0 ? o.SSHPort : 22);
  ui->edSSHUserName->setText(o.SSHUserName);
  ui->edSSHPassword->setText(o.SSHPassword);
  ui->chkSSHSavePassword->setChecked(o.SSHSavePassword);
  // findData compares item data, and lowercasing lets a stored "Key" match the "key" item.
  const int kind = ui->cbbSSHAuth->findData(o.SSHAuth.toLower());
  // A kind this dialog does not know stays as it is until the user picks one.
  if (kind >= 0)
    ui->cbbSSHAuth->setCurrentIndex(kind);
  ui->edSSHKeyFile->setText(o.SSHKeyFile);
  ui->edSSHKeyPassphrase->setText(o.SSHKeyPassphrase);
  ui->edSSHJump->setText(o.SSHJump);
  UpdateControls();
}

bool TSSHOptionFrame::SaveToOption(TSSHConnectionOption& o) const {
  o.SSHHost = Trim(ui->edSSHHost->text());
  o.SSHPort = ui->edtSSHPort->value();
  o.SSHUserName = Trim(ui->edSSHUserName->text());
  o.SSHPassword = ui->edSSHPassword->text();
  o.SSHSavePassword = ui->chkSSHSavePassword->isChecked();
  o.SSHAuth = ui->cbbSSHAuth->currentData().toString();
  o.SSHKeyFile = Trim(ui->edSSHKeyFile->text());
  o.SSHKeyPassphrase = ui->edSSHKeyPassphrase->text();
  o.SSHJump = Trim(ui->edSSHJump->text());
  // The fields above are written even when the box is unchecked, so the settings survive turning
  // the tunnel off.
  return ui->chkUseSSH->isChecked();
}

void TSSHOptionFrame::SetKeyPassphrase(const QString& passphrase) {
  ui->edSSHKeyPassphrase->setText(passphrase);
}

void TSSHOptionFrame::UpdateControls() {
  const bool on = ui->chkUseSSH->isChecked();
  const QString kind = ui->cbbSSHAuth->currentData().toString();
  // "auto" enables both the password field and the key fields.
  const bool password = kind == QLatin1String("password") || kind == QLatin1String("auto");
  const bool key = kind == QLatin1String("key") || kind == QLatin1String("auto");
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui->lblSSHHost, ui->edSSHHost, ui->lblSSHPort, ui->edtSSHPort, ui->lblSSHUserName,
           ui->edSSHUserName, ui->lblSSHAuth, ui->cbbSSHAuth, ui->chkSSHSavePassword,
           ui->lblSSHJump, ui->edSSHJump, ui->lblSSHConfig, ui->btnSSHTest})
    w->setEnabled(on);
  // The casts give the braced list one element type, so it deduces as
  // std::initializer_list<QWidget*>.
  for (QWidget* w :
       {static_cast<QWidget*>(ui->lblSSHPassword), static_cast<QWidget*>(ui->edSSHPassword)})
    w->setEnabled(on && password);
  for (QWidget* w : std::initializer_list<QWidget*>{
           ui->lblSSHKeyFile, ui->edSSHKeyFile, ui->lblSSHKeyPassphrase, ui->edSSHKeyPassphrase})
    w->setEnabled(on && key);
  // The route line depends on whether the box is on, so it is rebuilt after every enable change.
  UpdateConfigText();
}

void TSSHOptionFrame::UpdateConfigText() {
  // With no tunnel or no host there is nothing to plan, so the line is cleared rather than
  // describing an empty route.
  if (!ui->chkUseSSH->isChecked() || Trim(ui->edSSHHost->text()).isEmpty()) {
    ui->lblSSHConfig->clear();
    return;
  }
  // A local connection used only to plan the route; this code never asks it to connect.
  TSSHConnection tunnel;
  tunnel.SetHostName(Trim(ui->edSSHHost->text()));
  tunnel.SetPort(ui->edtSSHPort->value());
  tunnel.SetUserName(Trim(ui->edSSHUserName->text()));
  tunnel.SetJump(Trim(ui->edSSHJump->text()));
  QString text;
  try {
    const TSshRoute route = tunnel.PlanRoute();
    text = QStringLiteral("Goes to ") + route.Text() + u'.';
    const QString config = TSshConfig::DisplayName(TSshConfig::DefaultFile());
    if (route.ConfigEntries.isEmpty())
      text += QStringLiteral("\nNo entry of %1 applies.").arg(config);
    for (const QString& entry : route.ConfigEntries)
      text += QStringLiteral("\nFrom ") + entry;
  } catch (const Exception& e) {
    // A failed plan replaces the whole text, including any lines already built.
    text = e.Message();
  }
  ui->lblSSHConfig->setText(text);
}
