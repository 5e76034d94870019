#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "UTransferContext.h"

class QComboBox;
class QGroupBox;
class QPushButton;
class QStatusBar;
class TFieldTypesInfo;
class TLobObjectFactory;
class TLobVerifier;
class TOutputPages;
class TProgressConvertOutputer;
class TSessionExecutor;
class TTaskSession;

// What the export, import and merge dialogs share: the schema and table
// lists, the progress pages and the guard that keeps one run at a time.
class TLobTransferForm : public QDialog {
  Q_OBJECT
public:
  TLobTransferForm(const TTransferContext& context, QWidget* parent);
  ~TLobTransferForm() override;

  void FillSchemas();
  void SelectSchemaTable(const QString& schema, const QString& table);
  virtual void cbbSchemaChange();
  virtual void cbTableChange() = 0;
  TProgressConvertOutputer* Outputer() const { return FOutputer.get(); }
  // The task of the export and import dialogs.
  void LoadTask(const QString& path);
  // True when the task file now holds the dialog's settings.
  bool SaveTask();
  virtual void ControlsToSession() {}
  virtual void SessionToControls() {}
  virtual bool CheckInput() = 0;
  // Ends the run after the current record.
  virtual void btnStopClick();
  bool Running() const { return FRunning; }

  // A close during a run stops it and closes once it ended.
  void done(int result) override;

protected:
  // Binds the controls every dialog has; call once after the form is built.
  void BindCommon(QComboBox* schema, QComboBox* table, QComboBox* lobField, TOutputPages* pages,
                  QPushButton* runButton, QPushButton* stopButton, QPushButton* saveButton);
  // The options group is disabled during a run like the commands; the
  // large-object choice gets its items here.
  void BindOptions(QGroupBox* options, QComboBox* largeObject);
  // The choice as the sessions keep it: TTaskSession::LargeObjectDetect, 1
  // or 0.
  int LargeObjectChoice() const;
  void SetLargeObjectChoice(int value);
  // Shows an input error and moves the focus to the control concerned.
  bool Reject(const QString& message, QWidget* control);
  // The column lists of the chosen table.
  std::unique_ptr<TFieldTypesInfo> TableFields();
  // Runs the command with Stop enabled and the other commands disabled;
  // they come back also when the command throws.
  void RunGuarded(const std::function<void()>& command);
  // The export and import dialogs edit a session and run it with an
  // executor; both live as long as the dialog.
  void SetTask(TTaskSession* session, TSessionExecutor* executor);
  // Checks the input, then runs the session with a cleared display.
  void RunTask();
  // The button that checks the folder against the column with the
  // dialog's settings (nothing is written).
  void BindVerify(QPushButton* verify);
  // Checks the input, then the folder, with a cleared display; the outcome
  // is told in a message.
  void RunVerify();
  // Asks to save a changed session: Yes saves, No leaves it, Cancel (or a
  // save that did not happen) keeps the dialog open. True to close.
  bool FormCloseQuery();
  // The application's converter factory, or one of the dialog's own.
  TLobObjectFactory& LobFactory();

  static void SelectText(QComboBox* combo, const QString& text);
  static void SetItems(QComboBox* combo, const QStringList& items, bool selectFirst);

  TTransferContext Context;
  QComboBox* FSchema = nullptr;
  QComboBox* FTable = nullptr;
  QComboBox* FLobField = nullptr;

private:
  // Runs the executor guarded; the text of its report of errors (an
  // expected failure, not a fault) instead of the report, empty for none.
  // ran: whether the run went to its end.
  QString RunExecutor(TSessionExecutor& executor, bool& ran);
  // Tells the outcome of a run in a plain message: what failed, and what a
  // check of the folder found.
  void TellOutcome(const QString& failure, const TLobVerifier* verified, bool ran);

  std::unique_ptr<TProgressConvertOutputer> FOutputer;
  std::unique_ptr<TSessionManager> FOwnSessionManager;
  std::unique_ptr<TLobObjectFactory> FOwnLobFactory;
  TTaskSession* FTaskSession = nullptr;
  TSessionExecutor* FTaskExecutor = nullptr;
  std::unique_ptr<TSessionExecutor> FVerifyExecutor;
  QPushButton* FRunButton = nullptr;
  QPushButton* FStopButton = nullptr;
  QPushButton* FSaveButton = nullptr;
  QPushButton* FVerifyButton = nullptr;
  TOutputPages* FPages = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QGroupBox* FOptions = nullptr;
  QComboBox* FLargeObject = nullptr;
  bool FRunning = false;
  bool FCloseAfterRun = false;
  int FCloseResult = 0;
};
