#pragma once

#include "UMessageService.h"

// The message, input and file boxes of a window program; installed by the
// window run, so a command-line run of the same program never opens one.
class TMessageBoxHandler : public TMessageHandler {
public:
  TMsgResult Show(QWidget* parent, const TMsgRequest& request) override;
  bool Input(QWidget* parent, const QString& caption, const QString& prompt,
             QString& value) override;
  bool InputSecret(QWidget* parent, const QString& caption, const QString& prompt,
                   QString& value) override;
  QString FileBox(QWidget* parent, const TFileRequest& request) override;

  // Makes these boxes the message service's standard handler.
  static void Install();
};
