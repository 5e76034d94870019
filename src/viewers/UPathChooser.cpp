/*
 * A path box: a read-only line edit with a button that opens the folder or file dialog through
 * TMessageService, plus a Clear button for the File kind. SetText is the only place the text
 * changes and Changed is emitted, so the signal fires once for each real change, whether it came
 * from the dialog or from Clear.
 */
#include "UPathChooser.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "UGuardedSlot.h"
#include "UMessageService.h"

TPathChooser::TPathChooser(TKind kind, QWidget* parent) : QWidget(parent), FKind(kind) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Edit = new QLineEdit(this);
  // Read-only, so a path only arrives through the dialog, through Clear or from the caller.
  Edit->setReadOnly(true);
  Button = new QToolButton(this);
  Button->setText(QStringLiteral("..."));
  layout->addWidget(Edit);
  layout->addWidget(Button);
  ConnectGuarded(Button, &QToolButton::clicked, this, &TPathChooser::Choose);
  if (kind == TKind::File) {
    ClearButton = new QToolButton(this);
    ClearButton->setText(QStringLiteral("Clear"));
    ClearButton->setToolTip(QStringLiteral("No program: open with the desktop's application"));
    // Disabled at first because the text starts empty. SetText keeps it enabled only while there
    // is a path.
    ClearButton->setEnabled(false);
    layout->addWidget(ClearButton);
    ConnectGuarded(ClearButton, &QToolButton::clicked, this, [this] { SetText(QString()); });
  }
}

QString TPathChooser::Text() const {
  return Edit->text();
}

void TPathChooser::SetText(const QString& text) {
  // An unchanged text emits nothing; for example, pressing Clear on an empty box does nothing.
  if (text == Edit->text())
    return;
  Edit->setText(text);
  if (ClearButton)
    ClearButton->setEnabled(!text.isEmpty());
  Q_EMIT Changed(text);
}

void TPathChooser::Choose() {
  // The folder dialog starts at the current path, while the file dialog has no start folder. A
  // cancelled dialog returns empty and leaves the path as it was.
  const QString chosen =
      FKind == TKind::Folder
          ? TMessageService::GetExistingDirectory(QStringLiteral("Temp folder"), Text(), this)
          : TMessageService::GetOpenFileName(QStringLiteral("Execute with"), QString(),
                                             QStringLiteral("All (*)"), this);
  if (!chosen.isEmpty())
    SetText(chosen);
}
