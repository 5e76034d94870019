#include "UMessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <cstdio>

namespace {

// Widgets when a window run has them; otherwise the text goes to standard
// error and every question gets the cautious answer.
class TStandardHandler : public TMessageHandler {
public:
  TMsgResult Show(QWidget* parent, const TMsgRequest& r) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
      std::fprintf(stderr, "%s\n", qPrintable(r.Text));
      switch (r.Buttons) {
      case TMsgButtons::OK:
        return TMsgResult::OK;
      case TMsgButtons::YesNo:
        return TMsgResult::No;
      default:
        return TMsgResult::Cancel;
      }
    }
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
    default:
      return TMsgResult::Cancel;
    }
  }

  bool Input(QWidget* parent, const QString& caption, const QString& prompt,
             QString& value) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return false;
    bool ok = false;
    QString v = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
      value = v;
    return ok;
  }

  QString FileBox(QWidget* parent, const TFileRequest& r) override {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
      return QString();
    switch (r.Kind) {
    case TFileBoxKind::Open:
      return QFileDialog::getOpenFileName(parent, r.Caption, r.Folder, r.Filter);
    case TFileBoxKind::Folder:
      return QFileDialog::getExistingDirectory(parent, r.Caption, r.Folder);
    case TFileBoxKind::Save: {
      QFileDialog dlg(parent, r.Caption, r.Folder, r.Filter);
      dlg.setAcceptMode(QFileDialog::AcceptSave);
      dlg.setDefaultSuffix(r.DefaultSuffix);
      return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()
                 ? dlg.selectedFiles().first()
                 : QString();
    }
    }
    return QString();
  }
};

TStandardHandler& Standard() {
  static TStandardHandler handler;
  return handler;
}

TMessageHandler* Current = nullptr;

TMsgResult Ask(QWidget* parent, TMsgKind kind, TMsgButtons buttons, const QString& text,
               const QString& title, bool defaultCancel = false) {
  return TMessageService::Handler()->Show(parent,
                                          TMsgRequest{kind, title, text, buttons, defaultCancel});
}

} // namespace

void TMessageService::SetHandler(TMessageHandler* handler) {
  Current = handler;
}

TMessageHandler* TMessageService::Handler() {
  return Current ? Current : &Standard();
}

void TMessageService::Information(const QString& text, QWidget* parent, const QString& title) {
  Ask(parent, TMsgKind::Information, TMsgButtons::OK, text, title);
}

void TMessageService::Warning(const QString& text, QWidget* parent, const QString& title) {
  Ask(parent, TMsgKind::Warning, TMsgButtons::OK, text, title);
}

void TMessageService::Error(const QString& text, QWidget* parent, const QString& title) {
  Ask(parent, TMsgKind::Error, TMsgButtons::OK, text, title);
}

bool TMessageService::ConfirmOkCancel(const QString& text, QWidget* parent, const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::OKCancel, text, title) == TMsgResult::OK;
}

bool TMessageService::ConfirmYesNo(const QString& text, QWidget* parent, const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::YesNo, text, title) == TMsgResult::Yes;
}

TMsgResult TMessageService::ConfirmYesNoCancel(const QString& text, QWidget* parent,
                                               const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::YesNoCancel, text, title);
}

bool TMessageService::ConfirmDestructive(const QString& text, QWidget* parent,
                                         const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::OKCancel, text, title, true) ==
         TMsgResult::OK;
}

TMsgResult TMessageService::AskSaveChanges(const QString& text, QWidget* parent,
                                           const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::SaveDiscardCancel, text, title);
}

bool TMessageService::Input(const QString& caption, const QString& prompt, QString& value,
                            QWidget* parent) {
  return Handler()->Input(parent, caption, prompt, value);
}

QString TMessageService::GetOpenFileName(const QString& caption, const QString& folder,
                                         const QString& filter, QWidget* parent) {
  return Handler()->FileBox(parent, TFileRequest{TFileBoxKind::Open, caption, folder, filter, {}});
}

QString TMessageService::GetSaveFileName(const QString& caption, const QString& folder,
                                         const QString& filter, const QString& defaultSuffix,
                                         QWidget* parent) {
  return Handler()->FileBox(
      parent, TFileRequest{TFileBoxKind::Save, caption, folder, filter, defaultSuffix});
}

QString TMessageService::GetExistingDirectory(const QString& caption, const QString& folder,
                                              QWidget* parent) {
  return Handler()->FileBox(parent, TFileRequest{TFileBoxKind::Folder, caption, folder, {}, {}});
}
