/*
 * Collects the session, log and script file names, has the logon options check them and write the
 * script, and then either reports the new script and opens it in a text editor or passes it to the
 * scheduled tasks window. The constructor points the base dialog's generic fields at this form's
 * widgets and at its own logon options, so the base dialog works on the same objects. Execute
 * fills the source, target and password labels from the options, shows the dialog modally and
 * returns Created. OK and Schedule both go through CreateBatch, and a failed check keeps the
 * dialog open.
 */
#include "ULogonBatchFileCreateDlg.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "UGuardedSlot.h"
#include "ULogonBatchOptions.h"
#include "UMessageService.h"
#include "UScheduledTasksForm.h"
#include "UTextEditorLauncher.h"

#include "ui_ULogonBatchFileCreateDlg.h"

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(QWidget* parent)
    : TBatchFileCreateDlg(parent), ui(std::make_unique<Ui::TLogonBatchFileCreateDlg>()),
      FLogonOptions(std::make_unique<TLogonBatchOptions>()) {
  ui->setupUi(this);
  // The base class's generic pointers are aimed at this form's widgets, and FOptions at the object
  // FLogonOptions owns. CreateBatch then reads and writes these through the base-class names.
  lblSessionFile = ui->lblSessionFile;
  edtSessionFile = ui->edtSessionFile;
  edtLogFile = ui->edtLogFile;
  edtBatchFile = ui->edtBatchFile;
  FOptions = FLogonOptions.get();
  FTaskList = new TScheduledTasksForm(this);
  QPalette cream = palette();
  cream.setColor(QPalette::Window, QColor(255, 251, 240));
  setPalette(cream);
  setAutoFillBackground(true);
  // The size is fixed at whichever is larger in each direction: what the layout needs, or the size
  // the form was designed at.
  setFixedSize(sizeHint().expandedTo(size()));

  ConnectGuarded(ui->btnOK, &QPushButton::clicked, this, &TLogonBatchFileCreateDlg::btnOKClick);
  ConnectGuarded(ui->btnScheduleTask, &QPushButton::clicked, this,
                 &TLogonBatchFileCreateDlg::btnScheduleTaskClick);
  ConnectGuarded(ui->btnCancel, &QPushButton::clicked, this,
                 &TLogonBatchFileCreateDlg::btnCancelClick);
  ConnectGuarded(ui->btnBrowseSessionFile, &QToolButton::clicked, this, [this] {
    // The session file is picked with an open dialog (save is false), which takes no default
    // suffix. The label's text serves as the picker's caption.
    Browse(ui->lblSessionFile, edtSessionFile, false,
           QStringLiteral("Task files (*.elt *.ilt);;All files (*)"), QString());
  });
  ConnectGuarded(ui->btnBrowseLogFile, &QToolButton::clicked, this, [this] {
    Browse(ui->lblLogFile, edtLogFile, true, QStringLiteral("Log files (*.log);;All files (*)"),
           QStringLiteral("log"));
  });
  ConnectGuarded(ui->btnBrowseBatchFile, &QToolButton::clicked, this, [this] {
    Browse(ui->lblBatchFile, edtBatchFile, true, QStringLiteral("Shell scripts (*.sh)"),
           QStringLiteral("sh"));
  });
}

TLogonBatchFileCreateDlg::~TLogonBatchFileCreateDlg() = default;

bool TLogonBatchFileCreateDlg::Execute() {
  if (const QString type = FLogonOptions->GetSourceTypeName(); !type.isEmpty())
    ui->lblSourceDBType->setText(type + QStringLiteral(" (Source DB)"));
  if (const QString type = FLogonOptions->GetTargetTypeName(); !type.isEmpty())
    ui->lblDestDBType->setText(type + QStringLiteral(" (Target DB)"));
  ui->lblSourceDBOptionString->setText(FLogonOptions->GetSourceText());
  ui->lblDestDBOptionString->setText(FLogonOptions->GetTargetText());
  ui->lblPasswordNote->setText(FLogonOptions->GetPasswordNote());
  // The note row is hidden when the options give no note, so no empty line is left in the form.
  ui->lblPasswordNote->setVisible(!ui->lblPasswordNote->text().isEmpty());
  exec();
  // Created is whatever the buttons last set: OK and Schedule set it to true, while Cancel, Escape
  // and the close box clear it.
  return Created;
}

void TLogonBatchFileCreateDlg::Browse(QLabel* label, QLineEdit* edit, bool save,
                                      const QString& filter, const QString& suffix) {
  const QString caption = label->text();
  const QString name =
      save ? TMessageService::GetSaveFileName(caption, edit->text(), filter, suffix, this)
           : TMessageService::GetOpenFileName(caption, edit->text(), filter, this);
  // A cancelled picker returns an empty name and leaves the edit as it was.
  if (!name.isEmpty())
    edit->setText(name);
}

bool TLogonBatchFileCreateDlg::CreateBatch() {
  FOptions->SessionFile = edtSessionFile->text();
  FOptions->LogFile = edtLogFile->text();
  FOptions->BatchFile = edtBatchFile->text();
  // Validate sees the three names just copied in. On failure its ErrorMessage is shown and the
  // dialog stays open for a correction.
  if (!FOptions->Validate()) {
    TMessageService::Information(FOptions->ErrorMessage, this);
    return false;
  }
  FOptions->WriteBatchFile();
  return true;
}

void TLogonBatchFileCreateDlg::btnOKClick() {
  if (!CreateBatch())
    return;
  TMessageService::Information(
      QStringLiteral("File ") + FOptions->BatchFile + QStringLiteral(" Created."), this);
  Created = true;
  // The editor gets the script's absolute path, so the script opens whatever the current folder
  // is.
  TTextEditorLauncher::Open(QFileInfo(FOptions->BatchFile).absoluteFilePath(), this);
  accept();
}

void TLogonBatchFileCreateDlg::btnScheduleTaskClick() {
  if (!CreateBatch())
    return;
  // The wizard gets the script's absolute path as the program to run. Created is set even when no
  // task is added, because the script has already been written.
  FTaskList->NewTask(QFileInfo(FOptions->BatchFile).absoluteFilePath());
  FTaskList->Execute();
  Created = true;
  accept();
}

void TLogonBatchFileCreateDlg::btnCancelClick() {
  Created = false;
  QDialog::reject();
}

void TLogonBatchFileCreateDlg::reject() {
  // Sending Escape and the close box through btnCancelClick clears Created before the dialog
  // closes.
  btnCancelClick();
}
