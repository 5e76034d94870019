#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "UMessageService.h"

// Answers message, input and file boxes from a queue and records every box
// shown. Installed for its lifetime.
class TScriptedMessageHandler : public TMessageHandler {
public:
  TScriptedMessageHandler();
  ~TScriptedMessageHandler() override;

  struct TShown {
    TMsgKind Kind;
    QString Title;
    QString Text;
    TMsgButtons Buttons;
    bool DefaultCancel;
  };
  QList<TShown> Shown;
  QStringList InputPrompts;
  QList<TFileRequest> FileRequests;

  // Answers used in order; when none is left, questions get Cancel (No when
  // there is no Cancel) and plain boxes OK.
  QList<TMsgResult> Answers;
  QList<std::pair<bool, QString>> InputAnswers;
  QStringList FileAnswers;

  TMsgResult Show(QWidget* parent, const TMsgRequest& request) override;
  bool Input(QWidget* parent, const QString& caption, const QString& prompt,
             QString& value) override;
  QString FileBox(QWidget* parent, const TFileRequest& request) override;

  QStringList Texts() const;

private:
  TMessageHandler* FPrevious;
};
