/*
 * Writes the LOB values of a table's rows into one file, with a chosen separator between the
 * values. There is no task session: BindCommon gets no save button, and btnSave starts the run.
 * Each RunMerge builds a TLobMerger on the stack from the controls and runs it through RunGuarded.
 * FMerger points to it only while it runs, so Stop can reach it. The separator is chosen first
 * from config.ini.
 */
#include "ULobMergeForm.h"

#include <QFileInfo>

#include "UCaption.h"
#include "UColumnChoice.h"
#include "UFieldTypesInfo.h"
#include "UGuardedSlot.h"
#include "ULobMerger.h"
#include "UMyIniFile.h"
#include "UOutputPages.h"
#include "UProgressConvertOutputer.h"
#include "UStorage.h"
#include "UStringUtils.h"
#include "ui_ULobMergeForm.h"

TLobMergeForm::TLobMergeForm(const TTransferContext& context, QWidget* parent)
    : TLobTransferForm(context, parent), ui(std::make_unique<Ui::TLobMergeForm>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Merge LOBs to a file"));
  ui->memWhere->setToolTip(
      QStringLiteral("For example: where id<=100, \r\nor: where filetype='pdf'"));
  ui->edtSaveFile->Kind = TBrowseEdit::TKind::SaveFile;
  ui->pgcOutput->SetLogCaption(QStringLiteral("Output"));
  ui->Splitter1->setStretchFactor(0, 1);
  // Here btnSave is the run button. The null save button means no task saving and no status bar.
  BindCommon(ui->cbbSchema, ui->cbTable, ui->cbLobField, ui->pgcOutput, ui->btnSave, ui->btnStop,
             nullptr);
  BindOptions(ui->gbOptions, ui->cbLargeObject);
  // Each item's data holds the separator's bytes, which findData and currentData map to and from.
  ui->cbSeparator->addItem(QStringLiteral("CR LF"), QByteArray("\r\n"));
  ui->cbSeparator->addItem(QStringLiteral("LF"), QByteArray("\n"));
  ui->cbSeparator->addItem(QStringLiteral("None"), QByteArray());
  SelectConfiguredSeparator();
  ConnectGuarded(ui->btnSave, &QPushButton::clicked, this, [this] { RunMerge(); });
}

TLobMergeForm::~TLobMergeForm() = default;

void TLobMergeForm::SelectConfiguredSeparator() {
  const QString file = GetConfigIniFileName();
  const QString text = QFileInfo::exists(file)
                           ? TMyIniFile(file).ReadString(QStringLiteral("Merge"),
                                                         QStringLiteral("Separator"), QString())
                           : QString();
  QByteArray separator = "\r\n";
  // An empty or missing setting keeps CR LF. Text that SeparatorFromText does not accept is
  // reported on the output page.
  if (!text.isEmpty() && !TLobMerger::SeparatorFromText(text, separator))
    ui->pgcOutput->memOutput->appendPlainText(
        QStringLiteral("config.ini [Merge] Separator=%1 is not crlf, lf or none; CR LF is used.")
            .arg(text));
  ui->cbSeparator->setCurrentIndex(ui->cbSeparator->findData(separator));
}

void TLobMergeForm::cbTableChange() {
  if (ui->cbTable->currentText().isEmpty())
    return;
  const std::unique_ptr<TFieldTypesInfo> lists = TableFields();
  SetItems(ui->cbLobField, lists->LobFields, false);
  SelectText(ui->cbLobField, TColumnChoice::DefaultLobField(*lists));
}

bool TLobMergeForm::CheckInput() {
  if (ui->cbTable->currentText().isEmpty())
    return Reject(QStringLiteral("select a table"), ui->cbTable);
  if (ui->cbLobField->currentText().isEmpty())
    return Reject(QStringLiteral("select a lob field"), ui->cbLobField);
  if (ui->edtSaveFile->FileName().isEmpty())
    return Reject(QStringLiteral("select a file"), ui->edtSaveFile);
  return true;
}

void TLobMergeForm::RunMerge() {
  if (Running() || !CheckInput())
    return;
  TLobMerger merger(Context.DBObjectFactory);
  merger.SetSchema(ui->cbbSchema->currentText());
  merger.SetTable(ui->cbTable->currentText());
  merger.SetWhere(ui->memWhere->toPlainText());
  merger.SetLobField(ui->cbLobField->currentText());
  merger.SetOutputFileName(ui->edtSaveFile->FileName());
  merger.SetLargeObject(LargeObjectChoice());
  merger.SetSeparator(ui->cbSeparator->currentData().toByteArray());
  Outputer()->SetStatus(merger.Status());
  Outputer()->Attach();
  // TForget clears FMerger on every way out of this method, including an exception, so
  // btnStopClick never reaches a merger that has gone.
  FMerger = &merger;
  struct TForget {
    TLobMerger*& Merger;
    ~TForget() { Merger = nullptr; }
  } forget{FMerger};
  // RunGuarded locks the controls and ignores a second start while the merge runs.
  RunGuarded([&merger] { merger.Execute(); });
}

// This replaces the base's stop, which stops executors that this form does not have.
void TLobMergeForm::btnStopClick() {
  if (FMerger)
    FMerger->Stop();
}
