/*
 * Edits and runs an import of a folder's files into a table's LOB column, either inserting rows or
 * updating them. The constructor sets the defaults and gives the session and its executor to the
 * base with SetTask before BindVerify. Choosing a table fills the LOB, name, folder and
 * content-type lists from one load of its field types, using TColumnChoice's defaults. The click
 * handlers enable the controls that depend on each choice. SessionToControls calls them after
 * setting the states, so a loaded task shows the same enabled controls as a clicked one.
 */
#include "ULobImportForm.h"

#include "UCaption.h"
#include "UColumnChoice.h"
#include "UFieldTypesInfo.h"
#include "UGuardedSlot.h"
#include "ULobImportSession.h"
#include "ULobImportSessionExecutor.h"
#include "UProgressConvertOutputer.h"
#include "UStringUtils.h"
#include "ui_ULobImportForm.h"

TLobImportForm::TLobImportForm(const TTransferContext& context, QWidget* parent)
    : TLobTransferForm(context, parent), ui(std::make_unique<Ui::TLobImportForm>()),
      FSession(std::make_unique<TLobImportSession>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Import Lob"));
  // rgImportTypeClick tests index 0 (Insert), and rgExtClick and CheckInput test index 1 (Custom),
  // so the order of the items must stay.
  ui->rgImportType->SetItems({QStringLiteral("Insert"), QStringLiteral("Update")}, 2);
  ui->rgImportType->SetItemIndex(0);
  ui->rgExt->SetItems({QStringLiteral("All"), QStringLiteral("Custom")});
  ui->rgExt->SetItemIndex(0);
  ui->edtLoadFolder->Kind = TBrowseEdit::TKind::Folder;
  ui->Splitter1->setStretchFactor(0, 1);

  // SetTask must precede BindVerify, which builds the check's executor on the task session.
  FExecutor = std::make_unique<TLobImportSessionExecutor>(LobFactory());
  SetTask(FSession.get(), FExecutor.get());
  BindCommon(ui->cbbSchema, ui->cbTable, ui->cbLobField, ui->pgcOutput, ui->btnImport, ui->btnStop,
             ui->btnSave);

  BindOptions(ui->gbOptions, ui->cbLargeObject);
  BindVerify(ui->btnVerify);

  ConnectGuarded(ui->rgImportType, &TRadioGroup::itemClicked, this,
                 [this] { rgImportTypeClick(); });
  ConnectGuarded(ui->chkBatchCommit, &QCheckBox::toggled, this, [this] { chkBatchCommitClick(); });
  ConnectGuarded(ui->rgExt, &TRadioGroup::itemClicked, this, [this] { rgExtClick(); });
  ConnectGuarded(ui->chkFolderField, &QCheckBox::clicked, this, [this] { chkFolderFieldClick(); });
  ConnectGuarded(ui->btnImport, &QPushButton::clicked, this, [this] { RunImport(); });
}

TLobImportForm::~TLobImportForm() = default;

void TLobImportForm::cbTableChange() {
  if (Trim(ui->cbTable->currentText()).isEmpty())
    return;
  const std::unique_ptr<TFieldTypesInfo> lists = TableFields();
  // File names go into text columns as well as into numbers and dates;
  // folders into text columns.
  const QString lob = TColumnChoice::DefaultLobField(*lists);
  SetItems(ui->cbLobField, lists->LobFields, false);
  SelectText(ui->cbLobField, lob);
  // No name is chosen first except the default. Without a default, the box stays empty and
  // CheckInput rejects the run.
  SetItems(ui->cbNameField, TColumnChoice::NameFields(*lists), false);
  SelectText(ui->cbNameField, TColumnChoice::DefaultNameField(*lists, lob));
  // The folder list gets no first choice; a loaded task picks its saved column.
  SetItems(ui->cbbFolderField, TColumnChoice::TextFields(*lists), false);
  // No column is the default: the types go nowhere unless asked for.
  SetItems(ui->cbContentTypeField, QStringList{QString()} + TColumnChoice::TextFields(*lists),
           true);
}

void TLobImportForm::rgExtClick() {
  // Only Custom (1) uses the box.
  ui->edtExt->setEnabled(ui->rgExt->ItemIndex() == 1);
}

void TLobImportForm::chkFolderFieldClick() {
  // The folder column and the relative flag apply only while the box is checked.
  ui->cbbFolderField->setEnabled(ui->chkFolderField->isChecked());
  ui->chkFolderRelative->setEnabled(ui->chkFolderField->isChecked());
}

// Names are looked up only when rows are inserted.
void TLobImportForm::rgImportTypeClick() {
  // Index 0 is Insert.
  ui->chkSkipExistingNames->setEnabled(ui->rgImportType->ItemIndex() == 0);
}

void TLobImportForm::chkBatchCommitClick() {
  const bool batches = ui->chkBatchCommit->isChecked();
  ui->seBatchFiles->setEnabled(batches);
  ui->seBatchMiB->setEnabled(batches);
}

void TLobImportForm::ControlsToSession() {
  TLobImportSession& s = *FSession;
  s.Schema = ui->cbbSchema->currentText();
  s.Table = ui->cbTable->currentText();
  s.LobField = ui->cbLobField->currentText();
  s.NameField = ui->cbNameField->currentText();
  s.LoadFolder = ui->edtLoadFolder->FileName();
  s.IncludeSubFolder = ui->chkIncludeSubFolder->isChecked();
  s.IncludeNameExt = ui->chkIncludeNameExt->isChecked();
  s.HasFolderField = ui->chkFolderField->isChecked();
  // An unchecked folder option stores no folder column and no relative flag, so a stale choice is
  // not saved.
  s.FolderField = s.HasFolderField ? ui->cbbFolderField->currentText() : QString();
  s.FolderRelative = s.HasFolderField && ui->chkFolderRelative->isChecked();
  s.ImportType = ui->rgImportType->ItemIndex();
  s.ExtType = ui->rgExt->ItemIndex();
  // All (0) stores no extension.
  s.Ext = s.ExtType == 0 ? QString() : ui->edtExt->text();
  s.SkipExistingNames = ui->chkSkipExistingNames->isChecked();
  s.BatchCommit = ui->chkBatchCommit->isChecked();
  // The batch sizes are stored even when batch commits are off.
  s.BatchFiles = ui->seBatchFiles->value();
  s.BatchMiB = ui->seBatchMiB->value();
  s.LargeObject = LargeObjectChoice();
  // The empty first item of this list stores an empty name.
  s.ContentTypeField = ui->cbContentTypeField->currentText();
  s.Verify = ui->chkVerify->isChecked();
}

void TLobImportForm::SessionToControls() {
  const TLobImportSession& s = *FSession;
  // A saved schema or table that is not listed clears the choice, and only a found one reloads the
  // lists below it.
  const int schema = ui->cbbSchema->findText(s.Schema);
  ui->cbbSchema->setCurrentIndex(schema);
  if (schema >= 0)
    cbbSchemaChange();
  const int table = ui->cbTable->findText(s.Table);
  ui->cbTable->setCurrentIndex(table);
  // The table's lists are refilled before the saved columns are chosen.
  if (table >= 0)
    cbTableChange();
  SelectText(ui->cbLobField, s.LobField);
  SelectText(ui->cbNameField, s.NameField);
  SelectText(ui->cbbFolderField, s.FolderField);
  ui->edtLoadFolder->SetFileName(s.LoadFolder);
  ui->rgExt->SetItemIndex(s.ExtType);
  ui->edtExt->setEnabled(s.ExtType == 1);
  ui->edtExt->setText(s.Ext);
  ui->rgImportType->SetItemIndex(s.ImportType);
  ui->chkIncludeSubFolder->setChecked(s.IncludeSubFolder);
  ui->chkIncludeNameExt->setChecked(s.IncludeNameExt);
  ui->chkFolderField->setChecked(s.HasFolderField);
  ui->chkFolderRelative->setChecked(s.FolderRelative);
  // setChecked does not emit clicked, which is the signal this handler is connected to, so it is
  // called here.
  chkFolderFieldClick();
  ui->chkSkipExistingNames->setChecked(s.SkipExistingNames);
  rgImportTypeClick();
  ui->chkBatchCommit->setChecked(s.BatchCommit);
  ui->seBatchFiles->setValue(s.BatchFiles);
  ui->seBatchMiB->setValue(s.BatchMiB);
  // toggled fires only on a change, so this call also covers a state that stayed the same.
  chkBatchCommitClick();
  SetLargeObjectChoice(s.LargeObject);
  // An empty saved name matches the empty first item exactly.
  SelectText(ui->cbContentTypeField, s.ContentTypeField);
  ui->chkVerify->setChecked(s.Verify);
}

// The first check that fails shows its message, focuses its control and returns false.
bool TLobImportForm::CheckInput() {
  if (ui->cbTable->currentText().isEmpty())
    return Reject(QStringLiteral("select a table"), ui->cbTable);
  if (ui->cbLobField->currentText().isEmpty())
    return Reject(QStringLiteral("select a lob field"), ui->cbLobField);
  if (ui->cbNameField->currentText().isEmpty())
    return Reject(QStringLiteral("select a field as name"), ui->cbNameField);
  if (ui->chkFolderField->isChecked() && ui->cbbFolderField->currentText().isEmpty())
    return Reject(QStringLiteral("select a folder field "), ui->cbbFolderField);
  // Custom needs an extension.
  if (ui->rgExt->ItemIndex() == 1 && ui->edtExt->text().isEmpty())
    return Reject(QStringLiteral("input file extension"), ui->edtExt);
  const QString folder = ui->edtLoadFolder->FileName();
  // The placeholder counts as no folder chosen.
  if (folder.isEmpty() || folder == QLatin1String(TTaskSession::FolderPlaceholder))
    return Reject(QStringLiteral("select a directory"), ui->edtLoadFolder);
  return true;
}
