/*
 * Maps the message service's requests onto Qt's standard dialogs. Show turns the button and kind
 * enums into a QMessageBox, then turns the pressed button back into a TMsgResult. Input and
 * InputSecret share one text prompt that differs only in its echo mode. FileBox picks the file
 * dialog by request kind, and Install registers one static instance as the service's standard
 * handler.
 */
#include "UMessageBoxHandler.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

TMsgResult TMessageBoxHandler::Show(QWidget* parent, const TMsgRequest& r) {
  QString title = r.Title.isEmpty() ? QApplication::applicationDisplayName() : r.Title;
  QMessageBox::StandardButtons buttons = QMessageBox::Ok;
  switch (r.Buttons) {
  case TMsgButtons::OK:
    buttons = QMessageBox::Ok;
    break;
  case TMsgButtons::OKCancel:
    buttons = QMessageBox::Ok | QMessageBox::Cancel;
    break;
  case TMsgButtons::YesNo:
    buttons = QMessageBox::Yes | QMessageBox::No;
    break;
  case TMsgButtons::YesNoCancel:
    buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    break;
  case TMsgButtons::SaveDiscardCancel:
    buttons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel;
    break;
  }
  QMessageBox::Icon icon = QMessageBox::Information;
  switch (r.Kind) {
  case TMsgKind::Information:
    icon = QMessageBox::Information;
    break;
  case TMsgKind::Warning:
    icon = QMessageBox::Warning;
    break;
  case TMsgKind::Error:
    icon = QMessageBox::Critical;
    break;
  case TMsgKind::Confirmation:
    icon = QMessageBox::Question;
    break;
  }
  QMessageBox box(icon, title, r.Text, buttons, parent);
  // With DefaultCancel, Cancel is the default button when the set has one, else No (as for YesNo);
  // without it, only SaveDiscardCancel gets a default, which is Save.
  if (r.DefaultCancel)
    box.setDefaultButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel
                                                               : QMessageBox::No);
  else if (r.Buttons == TMsgButtons::SaveDiscardCancel)
    box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
  case QMessageBox::Ok:
    return TMsgResult::OK;
  case QMessageBox::Yes:
    return TMsgResult::Yes;
  case QMessageBox::No:
    return TMsgResult::No;
  case QMessageBox::Save:
    return TMsgResult::Save;
  case QMessageBox::Discard:
    return TMsgResult::Discard;
  // Cancel and every result not listed above map to Cancel.
  default:
    return TMsgResult::Cancel;
  }
}

namespace {

bool Ask(QWidget* parent, const QString& caption, const QString& prompt, QString& value,
         QLineEdit::EchoMode echo) {
  bool ok = false;
  QString v = QInputDialog::getText(parent, caption, prompt, echo, value, &ok);
  // On cancel the caller's value is left as it was, so it still holds the initial text.
  if (ok)
    value = v;
  return ok;
}

} // namespace

bool TMessageBoxHandler::Input(QWidget* parent, const QString& caption, const QString& prompt,
                               QString& value) {
  return Ask(parent, caption, prompt, value, QLineEdit::Normal);
}

bool TMessageBoxHandler::InputSecret(QWidget* parent, const QString& caption, const QString& prompt,
                                     QString& value) {
  return Ask(parent, caption, prompt, value, QLineEdit::Password);
}

QString TMessageBoxHandler::FileBox(QWidget* parent, const TFileRequest& r) {
  switch (r.Kind) {
  case TFileBoxKind::Open:
    return QFileDialog::getOpenFileName(parent, r.Caption, r.Folder, r.Filter);
  case TFileBoxKind::Folder:
    return QFileDialog::getExistingDirectory(parent, r.Caption, r.Folder);
  // Save needs a dialog object of its own so that a default suffix can be added to a name typed
  // without one; the static helpers take no suffix.
  case TFileBoxKind::Save: {
    QFileDialog dlg(parent, r.Caption, r.Folder, r.Filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(r.DefaultSuffix);
    return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
               ? dlg.selectedFiles().first()
               : QString();
  }
  }
  // Reached only with a kind outside the enum's cases.
  return QString();
}

void TMessageBoxHandler::Install() {
  // A function-local static, so the pointer the service keeps stays valid for the rest of the run.
  static TMessageBoxHandler handler;
  TMessageService::SetStandardHandler(&handler);
}
