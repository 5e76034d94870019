/*
 * Lets the user pick the task file a session is saved to. Save and Save with batch both run the
 * name check first and close only when it passes; the batch button also sets MakeBatch. Install
 * registers a callback with TSessionSaver that builds this dialog, fills in the file name, filter,
 * default extension and description, and passes the chosen name and the batch choice back through
 * its reference parameters.
 */
#include "USessionSaveDlg.h"

#include <QApplication>
#include <QFile>

#include "UCaption.h"
#include "UCreamBackground.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"
#include "USessionSaver.h"
#include "UTaskSession.h"
#include "ui_USessionSaveDlg.h"

TSessionSaveDlg::TSessionSaveDlg(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TSessionSaveDlg>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Save Session"));
  SetCreamBackground(this);
  setFixedSize(sizeHint().expandedTo(QSize(463, 159)));
  // The browse edit picks a file to save rather than an existing one to open.
  ui->edtSessionFile->Kind = TBrowseEdit::TKind::SaveFile;
  ConnectGuarded(ui->btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
  ConnectGuarded(ui->btnBatch, &QPushButton::clicked, this, [this] { btnBatchClick(); });
  ConnectGuarded(ui->btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

TSessionSaveDlg::~TSessionSaveDlg() = default;

bool TSessionSaveDlg::Execute() {
  exec();
  return Saved;
}

bool TSessionSaveDlg::CheckFileName() {
  QString name = ui->edtSessionFile->FileName();
  // The check receives the name as a variable, and a non-empty result is written back to the edit.
  // An empty message means the name passed.
  const QString message = TSessionSaver::CheckFileName(name, ui->edtSessionFile->DefaultExt);
  if (!name.isEmpty())
    ui->edtSessionFile->SetFileName(name);
  if (message.isEmpty()) {
    RemovePlaceholder(name);
    return true;
  }
  TMessageService::Information(message, this);
  ui->edtSessionFile->setFocus(Qt::OtherFocusReason);
  return false;
}

void TSessionSaveDlg::RemovePlaceholder(const QString& name) {
  // The check proves a new name by creating the file empty. A file that
  // holds nothing is no earlier task: saving over it must not keep it as a
  // backup.
  QFile f(name);
  // Only files of at most 2 bytes that can be opened are read; every other file is kept. A file
  // that is empty or holds just "\r\n" is removed.
  if (f.size() > 2 || !f.open(QIODevice::ReadOnly))
    return;
  const QByteArray content = f.readAll();
  f.close();
  if (content.isEmpty() || content == "\r\n")
    QFile::remove(name);
}

void TSessionSaveDlg::btnSaveClick() {
  if (!CheckFileName())
    return;
  Saved = true;
  accept();
}

void TSessionSaveDlg::btnBatchClick() {
  if (!CheckFileName())
    return;
  MakeBatch = true;
  Saved = true;
  accept();
}

void TSessionSaveDlg::btnCancelClick() {
  Saved = false;
  reject();
}

void TSessionSaveDlg::Install() {
  TSessionSaver::OnShowSaveDialog = [](const QString& description, const TTaskSession& session,
                                       QString& fileName, bool& makeBatch) {
    TSessionSaveDlg dlg(QApplication::activeWindow());
    dlg.ui->edtSessionFile->SetFileName(fileName);
    dlg.ui->edtSessionFile->Filter = session.FileFilter;
    dlg.ui->edtSessionFile->DefaultExt = session.DefaultExt;
    dlg.ui->lblSessionDesc->setText(description);
    const bool saved = dlg.Execute();
    // fileName changes only when the user saved, so a cancel leaves the caller's name as it was.
    if (saved)
      fileName = dlg.ui->edtSessionFile->FileName();
    // On cancel this is false, since only the batch button sets MakeBatch.
    makeBatch = dlg.MakeBatch;
    return saved;
  };
}
