/*
 * A dialog with a read-only text box, filled once at construction from GetSupportInfo, and Copy
 * and Close buttons. Copy takes the box's own text, so what goes to the clipboard is exactly what
 * is shown.
 */
#include "USupportInfoForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "USupportInfo.h"

TSupportInfoForm::TSupportInfoForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("SupportInfoForm"));
  setWindowTitle(QStringLiteral("Support Info"));
  resize(520, 300);
  auto* layout = new QVBoxLayout(this);
  memInfo = new QPlainTextEdit(this);
  memInfo->setObjectName(QStringLiteral("memInfo"));
  memInfo->setReadOnly(true);
  // GetSupportInfo separates lines with CRLF; they become plain newlines for the text box.
  memInfo->setPlainText(
      QString(GetSupportInfo()).replace(QLatin1String("\r\n"), QLatin1String("\n")));
  layout->addWidget(memInfo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnCopy = new QPushButton(QStringLiteral("Copy"), this);
  btnCopy->setObjectName(QStringLiteral("btnCopy"));
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  // Default button, so Enter closes the dialog.
  btnClose->setDefault(true);
  buttons->addWidget(btnCopy);
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  ConnectGuarded(btnCopy, &QPushButton::clicked, this, [this] { btnCopyClick(); });
  ConnectGuarded(btnClose, &QPushButton::clicked, this, [this] { accept(); });
}

QString TSupportInfoForm::Text() const {
  return memInfo->toPlainText();
}

void TSupportInfoForm::btnCopyClick() {
  QGuiApplication::clipboard()->setText(Text());
}
