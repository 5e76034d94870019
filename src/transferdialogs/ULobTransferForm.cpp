/*
 * Holds what the export, import and merge dialogs share: the schema, table and LOB-column lists,
 * the output pages, the run, stop, save and verify buttons, the large-object option, the task
 * session and its executors, and the run guard. Subclass constructors bind their controls with
 * BindCommon, BindOptions, SetTask and then BindVerify. RunTask and RunVerify check the input,
 * copy the controls into the session and run an executor inside RunGuarded, which locks the
 * controls during the run and puts off a close until it ends. TellOutcome then reports the result.
 * done sends every close through FormCloseQuery, so a changed session can be saved first.
 */
#include "ULobTransferForm.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "UConvertStatus.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UExceptionStat.h"
#include "UGuardedSlot.h"
#include "ULobObjectFactory.h"
#include "ULobVerifier.h"
#include "ULobVerifySessionExecutor.h"
#include "UMessageService.h"
#include "UOutputPages.h"
#include "UProgressConvertOutputer.h"
#include "USessionExecutor.h"
#include "USessionManager.h"
#include "USessionSaveDlg.h"
#include "USessionSaver.h"
#include "UStringUtils.h"
#include "UTableFieldTypesInfo.h"
#include "UTaskSession.h"

TLobTransferForm::TLobTransferForm(const TTransferContext& context, QWidget* parent)
    : QDialog(parent), Context(context), FOutputer(std::make_unique<TProgressConvertOutputer>()) {
  // Without a factory in the context, the source database's factory is used. Without a session
  // manager, the form owns one of its own.
  if (!Context.DBObjectFactory)
    Context.DBObjectFactory = SourceDBObjectFactory;
  if (!Context.SessionManager) {
    FOwnSessionManager = std::make_unique<TSessionManager>();
    Context.SessionManager = FOwnSessionManager.get();
  }
}

TLobTransferForm::~TLobTransferForm() = default;

void TLobTransferForm::BindCommon(QComboBox* schema, QComboBox* table, QComboBox* lobField,
                                  TOutputPages* pages, QPushButton* runButton,
                                  QPushButton* stopButton, QPushButton* saveButton) {
  FSchema = schema;
  FTable = table;
  FLobField = lobField;
  FRunButton = runButton;
  FStopButton = stopButton;
  FSaveButton = saveButton;
  FPages = pages;
  pages->BindTo(*FOutputer);
  ConnectGuarded(FSchema, &QComboBox::activated, this, [this] { cbbSchemaChange(); });
  ConnectGuarded(FTable, &QComboBox::activated, this, [this] { cbTableChange(); });
  // An editable table list changes when the user has typed a name.
  if (FTable->isEditable())
    ConnectGuarded(FTable->lineEdit(), &QLineEdit::editingFinished, this,
                   [this] { cbTableChange(); });
  ConnectGuarded(FStopButton, &QPushButton::clicked, this, [this] { btnStopClick(); });
  // A form without a save button gets no status bar either.
  if (FSaveButton) {
    ConnectGuarded(FSaveButton, &QPushButton::clicked, this, [this] { SaveTask(); });
    // Where the task went is said at the bottom, as a window's status bar
    // does.
    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    layout()->addWidget(FStatusBar);
  }
}

void TLobTransferForm::BindOptions(QGroupBox* options, QComboBox* largeObject) {
  FOptions = options;
  FLargeObject = largeObject;
  // The order Detect, Yes, No is what LargeObjectChoice and SetLargeObjectChoice map.
  SetItems(FLargeObject, {QStringLiteral("Detect"), QStringLiteral("Yes"), QStringLiteral("No")},
           true);
}

int TLobTransferForm::LargeObjectChoice() const {
  // Index 1 (Yes) gives 1 and index 2 (No) gives 0. Index 0, or -1 when nothing is chosen, gives
  // LargeObjectDetect.
  switch (FLargeObject->currentIndex()) {
  case 1:
    return 1;
  case 2:
    return 0;
  default:
    return TTaskSession::LargeObjectDetect;
  }
}

void TLobTransferForm::SetLargeObjectChoice(int value) {
  // Detect maps to index 0, any other nonzero value to 1 (Yes) and 0 to 2 (No).
  FLargeObject->setCurrentIndex(value == TTaskSession::LargeObjectDetect ? 0 : value ? 1 : 2);
}

void TLobTransferForm::SelectText(QComboBox* combo, const QString& text) {
  // MatchFixedString with MatchCaseSensitive is an exact, case-sensitive match. Text that is not
  // listed is shown only in an editable box; a fixed box keeps its choice.
  const int index = combo->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (index >= 0)
    combo->setCurrentIndex(index);
  else if (combo->isEditable() && !text.isEmpty())
    combo->setEditText(text);
}

void TLobTransferForm::SetItems(QComboBox* combo, const QStringList& items, bool selectFirst) {
  combo->clear();
  combo->addItems(items);
  // -1 leaves nothing chosen, and so does an empty list.
  combo->setCurrentIndex(selectFirst && !items.isEmpty() ? 0 : -1);
}

void TLobTransferForm::FillSchemas() {
  TDBDictionary* dictionary = Context.DBObjectFactory->GetDictionary();
  SetItems(FSchema, dictionary->GetSchemas(), false);
  FSchema->setCurrentIndex(FSchema->findText(dictionary->GetCurrentSchema()));
  // The first table of the current schema is chosen, and its columns are loaded at once.
  SetItems(FTable, dictionary->GetTables(FSchema->currentText()), true);
  cbTableChange();
}

void TLobTransferForm::SelectSchemaTable(const QString& schema, const QString& table) {
  if (!schema.isEmpty() && FSchema->count() > 0) {
    const QString before = FSchema->currentText();
    // A schema that is not listed clears the choice. The table list is reloaded only when the
    // schema has changed.
    FSchema->setCurrentIndex(FSchema->findText(schema));
    // The table chosen in another schema than the current one must be found
    // in that schema's list.
    if (FSchema->currentText() != before)
      SetItems(FTable, Context.DBObjectFactory->GetDictionary()->GetTables(FSchema->currentText()),
               false);
  }
  if (!table.isEmpty() && FTable->count() > 0) {
    const int index = FTable->findText(table);
    // A table that is not listed stays as typed in an editable box; a fixed box clears its choice
    // to -1.
    if (index >= 0 || !FTable->isEditable())
      FTable->setCurrentIndex(index);
  }
  cbTableChange();
}

void TLobTransferForm::cbbSchemaChange() {
  // The LOB column of the old table is cleared.
  FLobField->setCurrentIndex(-1);
  const QString current = FTable->currentText();
  const QStringList tables =
      Context.DBObjectFactory->GetDictionary()->GetTables(FSchema->currentText());
  FTable->clear();
  FTable->addItems(tables);
  const int index = FTable->findText(current);
  // The same table name is kept when the new schema has it. Otherwise the first table is chosen,
  // or -1 when the list is empty.
  FTable->setCurrentIndex(!tables.isEmpty() && index < 0 ? 0 : index);
  cbTableChange();
}

std::unique_ptr<TFieldTypesInfo> TLobTransferForm::TableFields() {
  auto info = std::make_unique<TTableFieldTypesInfo>();
  info->SetFactory(Context.DBObjectFactory);
  info->Load(FSchema->currentText(), Trim(FTable->currentText()));
  return info;
}

bool TLobTransferForm::Reject(const QString& message, QWidget* control) {
  TMessageService::Information(message, this);
  // Focus moves only to a control that can take it; a hidden or disabled one is skipped.
  if (control && control->isEnabled() && control->isVisible())
    control->setFocus(Qt::OtherFocusReason);
  // Always false, so that a check can return Reject(...) directly.
  return false;
}

void TLobTransferForm::RunGuarded(const std::function<void()>& command) {
  // A second start during a run is ignored.
  if (FRunning)
    return;
  FRunning = true;
  FRunButton->setEnabled(false);
  if (FSaveButton)
    FSaveButton->setEnabled(false);
  if (FVerifyButton)
    FVerifyButton->setEnabled(false);
  FStopButton->setEnabled(true);
  if (FOptions)
    FOptions->setEnabled(false);
  // TRestore re-enables the controls both when the command returns and when it throws. It is built
  // inside the try, so it runs before the catch block does.
  struct TRestore {
    TLobTransferForm* Form;
    ~TRestore() {
      Form->FStopButton->setEnabled(false);
      Form->FRunButton->setEnabled(true);
      if (Form->FSaveButton)
        Form->FSaveButton->setEnabled(true);
      if (Form->FVerifyButton)
        Form->FVerifyButton->setEnabled(true);
      if (Form->FOptions)
        Form->FOptions->setEnabled(true);
      Form->FRunning = false;
    }
  };
  try {
    TRestore restore{this};
    command();
  } catch (...) {
    // A close asked for during a run that failed still happens, once the
    // error has been shown.
    if (FCloseAfterRun) {
      FCloseAfterRun = false;
      // The close is queued so it runs once the exception has been shown and the stack has
      // unwound.
      QMetaObject::invokeMethod(
          this, [this, result = FCloseResult] { done(result); }, Qt::QueuedConnection);
    }
    throw;
  }
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    // FRunning is false by now, so done goes through FormCloseQuery.
    done(FCloseResult);
  }
}

void TLobTransferForm::done(int result) {
  // During a run, the close is remembered and the run is stopped; RunGuarded closes the dialog
  // once the run has ended.
  if (FRunning) {
    FCloseAfterRun = true;
    FCloseResult = result;
    btnStopClick();
    return;
  }
  // A Cancel to the save question, or a save that did not happen, keeps
  // the dialog and its settings.
  bool close = false;
  // close stays false when FormCloseQuery throws, so the dialog then stays open.
  GuardedCall([&] { close = FormCloseQuery(); }, this);
  if (close)
    QDialog::done(result);
}

void TLobTransferForm::SetTask(TTaskSession* session, TSessionExecutor* executor) {
  FTaskSession = session;
  FTaskExecutor = executor;
  executor->SetSession(session);
  executor->SetOutputer(FOutputer.get());
}

void TLobTransferForm::LoadTask(const QString& path) {
  FTaskSession->LoadFromFile(path);
  SessionToControls();
}

bool TLobTransferForm::SaveTask() {
  ControlsToSession();
  // The save dialog hook is installed only when none is set.
  if (!TSessionSaver::OnShowSaveDialog)
    TSessionSaveDlg::Install();
  // Whether a file was written, told by its name or its time.
  const auto stamp = [this] {
    // A Save As changes the name and an overwrite changes the time, so a change in either one
    // means a file was written.
    return std::pair(FTaskSession->FileName,
                     QFileInfo(FTaskSession->FileName).fileTime(QFileDevice::FileModificationTime));
  };
  const auto before = stamp();
  Context.SessionManager->SaveSession(*FTaskSession);
  const bool written = !FTaskSession->FileName.isEmpty() && stamp() != before &&
                       QFileInfo::exists(FTaskSession->FileName);
  if (written && FStatusBar)
    FStatusBar->showMessage(QStringLiteral("Task saved to ") + FTaskSession->FileName);
  // Even without a write, a session already saved under a name and left unchanged lets the dialog
  // close.
  return written || (!FTaskSession->FileName.isEmpty() && !FTaskSession->IsModified());
}

QString TLobTransferForm::RunExecutor(TSessionExecutor& executor, bool& ran) {
  // What a run could not do (files or rows that failed, the server's
  // refusal) is an expected failure, listed on the Log page: the executor's
  // after-run report becomes a plain message that points there.
  QString failure;
  // TRestore puts the earlier hook back even when the run throws.
  const auto previous = TExceptionStat::OnShowExceptionReport;
  TExceptionStat::OnShowExceptionReport = [&failure](const QString& message) { failure = message; };
  struct TRestore {
    std::function<void(const QString&)> Previous;
    ~TRestore() { TExceptionStat::OnShowExceptionReport = Previous; }
  } restore{previous};
  // ran is set only when Execute returns. If RunGuarded throws, the exception passes on out of
  // this method.
  RunGuarded([&] { ran = executor.Execute(); });
  return failure;
}

void TLobTransferForm::TellOutcome(const QString& failure, const TLobVerifier* verified, bool ran) {
  // Without a check, only a run's failure is reported, and a clean run says nothing.
  if (!verified) {
    if (failure.isEmpty())
      return;
    FPages->setCurrentIndex(1);
    TMessageService::Warning(failure + QStringLiteral("\n\nThe Log page lists what failed."), this);
    return;
  }
  // A check tells its finding either way: the same bytes, or what differs.
  const TConvertStatus& status = *verified->Status();
  // All five must hold for a success note: the check ran, was not stopped, had no errors and no
  // differences, and no failure was reported.
  if (ran && !verified->Stopped && status.Errors == 0 && verified->Differences() == 0 &&
      failure.isEmpty()) {
    TMessageService::Information(status.SummaryNote, this);
    return;
  }
  FPages->setCurrentIndex(1);
  const QString finding = ran ? status.SummaryNote : QStringLiteral("The check could not run.");
  TMessageService::Warning(finding + QStringLiteral("\n\nThe Log page lists what differs."), this);
}

void TLobTransferForm::RunTask() {
  if (FRunning || !CheckInput())
    return;
  FOutputer->Clear();
  ControlsToSession();
  bool ran = false;
  const QString failure = RunExecutor(*FTaskExecutor, ran);
  // A verifier is reported only when the executor ran its check.
  const TLobVerifier* verified = FTaskExecutor->Verified() ? FTaskExecutor->Verifier() : nullptr;
  // Failed rows of the run are on the Log page before the check's findings.
  if (verified && FTaskExecutor->Converter()->Status()->Errors > 0)
    FPages->setCurrentIndex(1);
  // With a check, the run's failure message is dropped, because the check's finding is told
  // instead and the Log page is already shown.
  TellOutcome(verified ? QString() : failure, verified, ran);
}

void TLobTransferForm::BindVerify(QPushButton* verify) {
  FVerifyButton = verify;
  // This needs the session from SetTask.
  FVerifyExecutor = std::make_unique<TLobVerifySessionExecutor>(LobFactory(), *FTaskSession);
  FVerifyExecutor->SetSession(FTaskSession);
  FVerifyExecutor->SetOutputer(FOutputer.get());
  ConnectGuarded(verify, &QPushButton::clicked, this, [this] { RunVerify(); });
}

void TLobTransferForm::RunVerify() {
  if (FRunning || !FVerifyExecutor || !CheckInput())
    return;
  FOutputer->Clear();
  ControlsToSession();
  bool ran = false;
  const QString failure = RunExecutor(*FVerifyExecutor, ran);
  // The verify executor's converter is taken as its verifier.
  TellOutcome(failure, static_cast<const TLobVerifier*>(FVerifyExecutor->Converter()), ran);
}

void TLobTransferForm::btnStopClick() {
  if (FTaskExecutor)
    FTaskExecutor->Stop();
  if (FVerifyExecutor)
    FVerifyExecutor->Stop();
}

bool TLobTransferForm::FormCloseQuery() {
  // A form without a session, such as the merge form, closes freely.
  if (!FTaskSession)
    return true;
  // The controls are copied first, so edits that have not been saved count as changes.
  ControlsToSession();
  if (FTaskSession->IsBlank() || !FTaskSession->IsModified())
    return true;
  switch (TMessageService::ConfirmYesNoCancel(
      QStringLiteral("Save changed session now?\r\n") + FTaskSession->GetTitle(), this)) {
  case TMsgResult::Yes:
    // Yes closes the dialog only if SaveTask reports that the session was saved.
    return SaveTask();
  case TMsgResult::No:
    return true;
  // Cancel, or any other answer, keeps the dialog open.
  default:
    return false;
  }
}

TLobObjectFactory& TLobTransferForm::LobFactory() {
  // The factory is made once and put into the context, so every later call gets the same one.
  if (!Context.LobObjectFactory) {
    FOwnLobFactory = std::make_unique<TLobObjectFactory>(Context.DBObjectFactory);
    Context.LobObjectFactory = FOwnLobFactory.get();
  }
  return *Context.LobObjectFactory;
}
