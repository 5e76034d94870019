#include "ULobMergeForm.h"

#include "UCaption.h"
#include "UColumnChoice.h"
#include "UFieldTypesInfo.h"
#include "UGuardedSlot.h"
#include "ULobMerger.h"
#include "UProgressConvertOutputer.h"
#include "UStringUtils.h"
#include "ui_ULobMergeForm.h"

TLobMergeForm::TLobMergeForm(const TTransferContext& context, QWidget* parent)
    : TLobTransferForm(context, parent), ui(std::make_unique<Ui::TLobMergeForm>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Merge LOBs to a file"));
  ui->memWhere->setToolTip(
      QStringLiteral("For example: where rownum<=100, \r\nor: where filetype='pdf'"));
  ui->edtSaveFile->Kind = TBrowseEdit::TKind::SaveFile;
  ui->pgcOutput->SetLogCaption(QStringLiteral("Output"));
  ui->Splitter1->setStretchFactor(0, 1);
  BindCommon(ui->cbbSchema, ui->cbTable, ui->cbLobField, ui->pgcOutput, ui->btnSave, ui->btnStop,
             nullptr);
  BindOptions(ui->gbOptions, ui->cbLargeObject);
  ConnectGuarded(ui->btnSave, &QPushButton::clicked, this, [this] { RunMerge(); });
}

TLobMergeForm::~TLobMergeForm() = default;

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
  Outputer()->SetStatus(merger.Status());
  Outputer()->Attach();
  FMerger = &merger;
  struct TForget {
    TLobMerger*& Merger;
    ~TForget() { Merger = nullptr; }
  } forget{FMerger};
  RunGuarded([&merger] { merger.Execute(); });
}

void TLobMergeForm::btnStopClick() {
  if (FMerger)
    FMerger->Stop();
}
