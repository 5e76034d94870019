#pragma once

#include <QString>
#include <QStringList>

class QWidget;

enum class TMsgKind { Information, Warning, Error, Confirmation };
enum class TMsgButtons { OK, OKCancel, YesNo, YesNoCancel, SaveDiscardCancel };
enum class TMsgResult { OK, Cancel, Yes, No, Save, Discard };

struct TMsgRequest {
  TMsgKind Kind = TMsgKind::Information;
  QString Title;
  QString Text;
  TMsgButtons Buttons = TMsgButtons::OK;
  // Enter answers Cancel (or No): for questions whose yes cannot be undone.
  bool DefaultCancel = false;
};

enum class TFileBoxKind { Open, Save, Folder };

struct TFileRequest {
  TFileBoxKind Kind = TFileBoxKind::Open;
  QString Caption;
  QString Folder; // start folder or file
  QString Filter; // "SQL files (*.sql);;All files (*)"
  QString DefaultSuffix;
};

// What answers the boxes: the real widgets in a window run, a script of
// answers in tests, standard error where there are no windows.
class TMessageHandler {
public:
  virtual ~TMessageHandler() = default;
  virtual TMsgResult Show(QWidget* parent, const TMsgRequest& request) = 0;
  // False when the user cancelled; value holds the text otherwise.
  virtual bool Input(QWidget* parent, const QString& caption, const QString& prompt,
                     QString& value) = 0;
  // As Input, for a secret: what is typed is not shown.
  virtual bool InputSecret(QWidget* parent, const QString& caption, const QString& prompt,
                           QString& value) {
    return Input(parent, caption, prompt, value);
  }
  // Empty when the user cancelled.
  virtual QString FileBox(QWidget* parent, const TFileRequest& request) = 0;
};

// The one place forms and the engine show message, input and file boxes;
// it needs no widgets, so the command-line program has it too.
class TMessageService {
public:
  // Replaces the handler (not owned); nullptr restores the standard one.
  static void SetHandler(TMessageHandler* handler);
  static TMessageHandler* Handler();
  // What answers when no handler replaced it (not owned): the boxes of a
  // window program once it installs them; without one (nullptr), the text
  // goes to standard error and every question gets the cautious answer.
  static void SetStandardHandler(TMessageHandler* handler);

  static void Information(const QString& text, QWidget* parent = nullptr,
                          const QString& title = QString());
  static void Warning(const QString& text, QWidget* parent = nullptr,
                      const QString& title = QString());
  static void Error(const QString& text, QWidget* parent = nullptr,
                    const QString& title = QString());
  // True for OK.
  static bool ConfirmOkCancel(const QString& text, QWidget* parent = nullptr,
                              const QString& title = QString());
  // True for Yes.
  static bool ConfirmYesNo(const QString& text, QWidget* parent = nullptr,
                           const QString& title = QString());
  static TMsgResult ConfirmYesNoCancel(const QString& text, QWidget* parent = nullptr,
                                       const QString& title = QString());
  // OK/Cancel where OK cannot be undone (dropping a table): Enter and Esc
  // answer Cancel. True for OK.
  static bool ConfirmDestructive(const QString& text, QWidget* parent = nullptr,
                                 const QString& title = QString());
  // Save, Discard or Cancel for changes about to be lost.
  static TMsgResult AskSaveChanges(const QString& text, QWidget* parent = nullptr,
                                   const QString& title = QString());
  static bool Input(const QString& caption, const QString& prompt, QString& value,
                    QWidget* parent = nullptr);
  static bool InputSecret(const QString& caption, const QString& prompt, QString& value,
                          QWidget* parent = nullptr);
  static QString GetOpenFileName(const QString& caption, const QString& folder,
                                 const QString& filter, QWidget* parent = nullptr);
  static QString GetSaveFileName(const QString& caption, const QString& folder,
                                 const QString& filter, const QString& defaultSuffix = QString(),
                                 QWidget* parent = nullptr);
  static QString GetExistingDirectory(const QString& caption, const QString& folder,
                                      QWidget* parent = nullptr);
};
