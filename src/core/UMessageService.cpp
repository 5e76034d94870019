/*
 * Routes every message, input and file box to one handler: a replacement set by SetHandler, else
 * the standard one, else a built-in console handler. The typed helpers turn each call into a
 * request, pass it to Handler(), and reduce the answer to a bool where the caller needs only OK or
 * Yes. The console handler prints the text to standard error and gives each question its cautious
 * answer, so a program without windows cancels rather than proceeds.
 */
#include "UMessageService.h"

#include <cstdio>

namespace {

// A program without windows: the text goes to standard error and every
// question gets the cautious answer.
class TConsoleHandler : public TMessageHandler {
public:
  // The title and kind are not printed. OKCancel, YesNoCancel and SaveDiscardCancel all fall to
  // Cancel, so ConfirmOkCancel and ConfirmDestructive return false and AskSaveChanges returns
  // Cancel.
  TMsgResult Show(QWidget*, const TMsgRequest& r) override {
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
  // Counts as cancelled and leaves value untouched; InputSecret reaches this through the base
  // class default.
  bool Input(QWidget*, const QString&, const QString&, QString&) override { return false; }
  // An empty name means cancelled, so callers get no file to open or save.
  QString FileBox(QWidget*, const TFileRequest&) override { return QString(); }
};

// Built on first use and kept for the whole process.
TMessageHandler* Console() {
  static TConsoleHandler handler;
  return &handler;
}

// Neither pointer is owned or locked; a handler must outlive its registration.
TMessageHandler* Current = nullptr;
TMessageHandler* Standard = nullptr;

// The fields follow TMsgRequest's order; only ConfirmDestructive passes defaultCancel as true.
TMsgResult Ask(QWidget* parent, TMsgKind kind, TMsgButtons buttons, const QString& text,
               const QString& title, bool defaultCancel = false) {
  return TMessageService::Handler()->Show(parent,
                                          TMsgRequest{kind, title, text, buttons, defaultCancel});
}

} // namespace

void TMessageService::SetHandler(TMessageHandler* handler) {
  Current = handler;
}

void TMessageService::SetStandardHandler(TMessageHandler* handler) {
  Standard = handler;
}

// A replaced handler comes first, then the standard one, then the console. Passing nullptr to
// SetHandler falls back to the next of these.
TMessageHandler* TMessageService::Handler() {
  if (Current)
    return Current;
  return Standard ? Standard : Console();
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
  // Any answer other than OK, including the console's Cancel, gives false.
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::OKCancel, text, title) == TMsgResult::OK;
}

bool TMessageService::ConfirmYesNo(const QString& text, QWidget* parent, const QString& title) {
  // Only Yes gives true; the console answers No.
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::YesNo, text, title) == TMsgResult::Yes;
}

TMsgResult TMessageService::ConfirmYesNoCancel(const QString& text, QWidget* parent,
                                               const QString& title) {
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::YesNoCancel, text, title);
}

bool TMessageService::ConfirmDestructive(const QString& text, QWidget* parent,
                                         const QString& title) {
  // Same buttons as ConfirmOkCancel; only the default answer moves to Cancel.
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::OKCancel, text, title, true) ==
         TMsgResult::OK;
}

TMsgResult TMessageService::AskSaveChanges(const QString& text, QWidget* parent,
                                           const QString& title) {
  // The raw result is returned, since the caller must tell Discard from Cancel.
  return Ask(parent, TMsgKind::Confirmation, TMsgButtons::SaveDiscardCancel, text, title);
}

bool TMessageService::Input(const QString& caption, const QString& prompt, QString& value,
                            QWidget* parent) {
  return Handler()->Input(parent, caption, prompt, value);
}

bool TMessageService::InputSecret(const QString& caption, const QString& prompt, QString& value,
                                  QWidget* parent) {
  return Handler()->InputSecret(parent, caption, prompt, value);
}

QString TMessageService::GetOpenFileName(const QString& caption, const QString& folder,
                                         const QString& filter, QWidget* parent) {
  // Open boxes take no default suffix.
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
  // A folder box needs neither filter nor suffix.
  return Handler()->FileBox(parent, TFileRequest{TFileBoxKind::Folder, caption, folder, {}, {}});
}
