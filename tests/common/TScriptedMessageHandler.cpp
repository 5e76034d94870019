/*
 * Records boxes and answers them from queues. Construction installs the handler in TMessageService
 * and destruction restores the one found then, so nested instances must end in reverse order.
 */
#include "TScriptedMessageHandler.h"

TScriptedMessageHandler::TScriptedMessageHandler() : FPrevious(TMessageService::Handler()) {
  TMessageService::SetHandler(this);
}

TScriptedMessageHandler::~TScriptedMessageHandler() {
  TMessageService::SetHandler(FPrevious);
}

TMsgResult TScriptedMessageHandler::Show(QWidget*, const TMsgRequest& r) {
  Shown.append(TShown{r.Kind, r.Title, r.Text, r.Buttons, r.DefaultCancel});
  if (!Answers.isEmpty())
    return Answers.takeFirst();
  // With the queue empty: OK boxes get OK, OKCancel and SaveDiscardCancel get Cancel, and any
  // other buttons get No.
  switch (r.Buttons) {
  case TMsgButtons::OK:
    return TMsgResult::OK;
  case TMsgButtons::OKCancel:
  case TMsgButtons::SaveDiscardCancel:
    return TMsgResult::Cancel;
  default:
    return TMsgResult::No;
  }
}

// The prompt is always recorded. Each queued pair gives the result and, only when true, the new
// value. An empty queue acts like Cancel: false, with the value unchanged.
bool TScriptedMessageHandler::Input(QWidget*, const QString&, const QString& prompt,
                                    QString& value) {
  InputPrompts << prompt;
  if (InputAnswers.isEmpty())
    return false;
  auto a = InputAnswers.takeFirst();
  if (a.first)
    value = a.second;
  return a.first;
}

QString TScriptedMessageHandler::FileBox(QWidget*, const TFileRequest& request) {
  FileRequests << request;
  // An empty string when no answer is queued, as when a file box is cancelled.
  return FileAnswers.isEmpty() ? QString() : FileAnswers.takeFirst();
}

QStringList TScriptedMessageHandler::Texts() const {
  QStringList t;
  for (const TShown& s : Shown)
    t << s.Text;
  return t;
}
