/*
 * Edits and runs an export of a column's LOB values to files. The rows come either from a schema,
 * table and where clause, or from a free query, and the column lists are filled from the table's
 * field types or from the query's result columns. The constructor sets every choice to its default
 * and gives the session and its executor to the base with SetTask before BindVerify, which reads
 * that session. ControlsToSession copies every control into the session before a run, save or
 * close. SessionToControls loads a session back and calls the same handlers a click would, so the
 * dependent lists and enabled states match it.
 */
#include "ULobExportForm.h"

#include <QDir>
#include <QFileInfo>

#include "UCaption.h"
#include "UColumnChoice.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UGuardedSlot.h"
#include "ULobExportSession.h"
#include "ULobExportSessionExecutor.h"
#include "UProgressConvertOutputer.h"
#include "UQueryFieldTypesInfo.h"
#include "USqlEditor.h"
#include "UStringUtils.h"
#include "UTarnwickSettings.h"
#include "ui_ULobExportForm.h"

namespace {

// A folder box that still shows this placeholder counts as having no folder; CheckInput also shows
// the placeholder as its message.
const QString NoFolder = QLatin1String(TTaskSession::FolderPlaceholder);

// Task files keep a text on one line.
QString OnOneLine(QString text) {
  // CR LF is replaced first so it becomes one space, not two: "a\r\nb" gives "a b".
  return text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(u'\n', u' ');
}

} // namespace

TLobExportForm::TLobExportForm(const TTransferContext& context, QWidget* parent)
    : TLobTransferForm(context, parent), ui(std::make_unique<Ui::TLobExportForm>()),
      FSession(std::make_unique<TLobExportSession>()) {
  ui->setupUi(this);
  SetCaption(this, QStringLiteral("Export Lob"));
  ui->rgFromType->SetItems({QStringLiteral("Table"), QStringLiteral("Query")}, 2);
  ui->rgFromType->SetItemIndex(0);
  ui->rgName->SetItems({QStringLiteral("By Field"), QStringLiteral("By Serial")});
  // CheckInput, rgExtClick and rgSubFoldersClick test these item indexes, so the order of the
  // items must stay as it is. The defaults are a serial name, a custom extension and no
  // sub-folders.
  ui->rgName->SetItemIndex(1);
  ui->rgExt->SetItems(
      {QStringLiteral("By Field"), QStringLiteral("Custom"), QStringLiteral("By Content")});
  ui->rgExt->setToolTip(QStringLiteral("By Content: each file's extension from the type of its "
                                       "first bytes (pdf, png, xml ...); the custom extension "
                                       "for values of no known type."));
  ui->rgExt->SetItemIndex(1);
  ui->rgSubFolders->SetItems({QStringLiteral("Do Not Create"), QStringLiteral("Create Per"),
                              QStringLiteral("Create By Field")});
  ui->rgSubFolders->SetItemIndex(0);
  ui->memWhere->setToolTip(QStringLiteral("For example: limit 100, \r\nor: where filetype='pdf'"));
  SetupSqlEditor(ui->edtQuery, false);
  ui->deSaveTo->Kind = TBrowseEdit::TKind::Folder;
  ui->Splitter1->setStretchFactor(0, 1);
  // Table mode is the default, so the query controls start hidden.
  ui->lblQuery->hide();
  ui->edtQuery->hide();

  // SetTask must come before BindVerify, because BindVerify builds the check's executor on the
  // task session.
  FExecutor = std::make_unique<TLobExportSessionExecutor>(LobFactory());
  SetTask(FSession.get(), FExecutor.get());
  BindCommon(ui->cbbSchema, ui->cbTable, ui->cbLobField, ui->pgcOutput, ui->btnExport, ui->btnStop,
             ui->btnSave);

  BindOptions(ui->gbOptions, ui->cbLargeObject);
  BindVerify(ui->btnVerify);

  ConnectGuarded(ui->rgFromType, &TRadioGroup::itemClicked, this, [this] { rgFromTypeClick(); });
  ConnectGuarded(ui->rgExt, &TRadioGroup::itemClicked, this, [this] { rgExtClick(); });
  ConnectGuarded(ui->rgSubFolders, &TRadioGroup::itemClicked, this,
                 [this] { rgSubFoldersClick(); });
  ConnectGuarded(ui->btnShowLob, &QPushButton::clicked, this, [this] { btnShowLobClick(); });
  ConnectGuarded(ui->btnExport, &QPushButton::clicked, this, [this] { RunExport(); });
}

TLobExportForm::~TLobExportForm() = default;

bool TLobExportForm::QueryMode() const {
  return ui->rgFromType->ItemIndex() == 1;
}

void TLobExportForm::cbTableChange() {
  // With a blank table name, nothing is loaded and the lists keep what they held.
  if (Trim(ui->cbTable->currentText()).isEmpty())
    return;
  FillFieldLists(*TableFields());
  // When the table's field types give no name column, the lists are read again from the result
  // columns of a select-all query on that table.
  if (ui->cbNameField->count() == 0)
    FieldListsFromQuery(Context.DBObjectFactory->GetDictionary()->GetSelectAllSql(
        ui->cbbSchema->currentText(), Trim(ui->cbTable->currentText())));
}

void TLobExportForm::FillFieldLists(const TFieldTypesInfo& lists) {
  // Text columns give names too; the option adds the binary ones.
  const QStringList names =
      TTarnwickSettings::UseLobValueAsName ? lists.AllFields : TColumnChoice::NameFields(lists);
  const QString lob = TColumnChoice::DefaultLobField(lists);
  // The LOB list gets no first choice; SelectText then picks the default, and the list stays
  // unselected when the default is empty.
  SetItems(ui->cbLobField, lists.LobFields, false);
  SelectText(ui->cbLobField, lob);
  const QString name = TColumnChoice::DefaultNameField(lists, lob);
  // The name, extension and sub-folder lists share one column list and one default. The first item
  // is selected first and is replaced by the default when the default is listed.
  for (QComboBox* combo : {ui->cbNameField, ui->cbExtField, ui->cbSubFolderField}) {
    SetItems(combo, names, true);
    SelectText(combo, name);
  }
}

void TLobExportForm::FieldListsFromQuery(const QString& sql) {
  ui->cbLobField->clear();
  ui->cbNameField->clear();
  ui->cbExtField->clear();
  TQueryFieldTypesInfo info;
  info.SetConnection(Context.DBObjectFactory->GetConnection());
  info.LoadQuery(sql);
  FillFieldLists(info);
}

QString TLobExportForm::QueryText() const {
  QString text = Trim(ui->edtQuery->text());
  // After trimming, only one trailing semicolon is dropped: "select 1;" gives "select 1".
  if (text.endsWith(u';'))
    text.chop(1);
  return text;
}

void TLobExportForm::rgFromTypeClick() {
  const bool query = QueryMode();
  for (QWidget* w : std::initializer_list<QWidget*>{ui->lblSchema, ui->cbbSchema, ui->lblTable,
                                                    ui->cbTable, ui->lblWhere, ui->memWhere})
    w->setVisible(!query);
  ui->lblQuery->setVisible(query);
  ui->edtQuery->setVisible(query);
  // In query mode, the lists stay empty until the query is read with the Show Lob button. Back in
  // table mode, they are reloaded from the chosen table.
  if (query) {
    ui->cbLobField->clear();
    ui->cbNameField->clear();
    ui->cbExtField->clear();
    ui->cbSubFolderField->clear();
  } else {
    cbTableChange();
  }
}

// The extension box follows the choice at every click, not only when a
// task is loaded. By content, it names the extension of unknown values.
void TLobExportForm::rgExtClick() {
  // By Field (0) takes the extension from a column. Custom and By Content both use the box.
  ui->edtExt->setEnabled(ui->rgExt->ItemIndex() != 0);
}

// A folder path and its prefix apply to sub-folders by field alone.
void TLobExportForm::rgSubFoldersClick() {
  // Index 2 is Create By Field.
  const bool byField = ui->rgSubFolders->ItemIndex() == 2;
  ui->chkSubFolderPath->setEnabled(byField);
  ui->edtStripPrefix->setEnabled(byField);
}

void TLobExportForm::btnShowLobClick() {
  // In query mode, an empty query leaves the lists as they are.
  if (QueryMode()) {
    if (!QueryText().isEmpty())
      FieldListsFromQuery(QueryText());
  } else {
    cbTableChange();
  }
}

void TLobExportForm::ControlsToSession() {
  TLobExportSession& s = *FSession;
  // 0 is a table, 1 a query.
  s.FromType = ui->rgFromType->ItemIndex();
  s.Schema = ui->cbbSchema->currentText();
  s.Table = ui->cbTable->currentText();
  s.Where = OnOneLine(ui->memWhere->toPlainText());
  // A query left in the hidden editor must not replace the chosen table.
  s.Query = QueryMode() ? OnOneLine(QueryText()) : QString();
  s.LobField = ui->cbLobField->currentText();
  s.NameField = ui->cbNameField->currentText();
  s.ExtField = ui->cbExtField->currentText();
  s.SubField = ui->cbSubFolderField->currentText();
  s.NameType = ui->rgName->ItemIndex();
  s.ExtType = ui->rgExt->ItemIndex();
  s.Ext = ui->edtExt->text();
  s.UnloadFolder = ui->deSaveTo->FileName();
  // This goes through a setter; SessionToControls reads it back from SubFolderCreateType.
  s.SetSubFolderCreateType(ui->rgSubFolders->ItemIndex());
  s.SubCount = ui->seSubCount->value();
  s.SubFolderPath = ui->chkSubFolderPath->isChecked();
  s.StripPrefix = ui->edtStripPrefix->text();
  s.SkipSameSize = ui->chkSkipSameSize->isChecked();
  s.LargeObject = LargeObjectChoice();
  s.WriteChecksums = ui->chkWriteChecksums->isChecked();
  s.Verify = ui->chkVerify->isChecked();
}

void TLobExportForm::SessionToControls() {
  const TLobExportSession& s = *FSession;
  ui->rgFromType->SetItemIndex(s.FromType);
  // The mode is applied first so the right controls show. In table mode, this reloads the lists
  // for the current table before the saved schema is chosen.
  rgFromTypeClick();
  if (QueryMode()) {
    ui->edtQuery->setText(s.Query);
    if (!Trim(s.Query).isEmpty())
      FieldListsFromQuery(QueryText());
  } else {
    const int schema = ui->cbbSchema->findText(s.Schema);
    // A saved schema that is not listed clears the choice (index -1), and the table list is
    // reloaded only when the schema is found. The same holds for the table just below.
    ui->cbbSchema->setCurrentIndex(schema);
    if (schema >= 0)
      cbbSchemaChange();
    const int table = ui->cbTable->findText(s.Table);
    ui->cbTable->setCurrentIndex(table);
    if (table >= 0)
      cbTableChange();
    ui->memWhere->setPlainText(s.Where);
  }
  // Columns are chosen only after their lists have been filled. SelectText leaves a column that is
  // not listed unchosen, unless its box is editable.
  SelectText(ui->cbLobField, s.LobField);
  SelectText(ui->cbNameField, s.NameField);
  SelectText(ui->cbExtField, s.ExtField);
  SelectText(ui->cbSubFolderField, s.SubField);
  ui->rgName->SetItemIndex(s.NameType);
  ui->rgExt->SetItemIndex(s.ExtType);
  // The radio indexes are set directly, so their dependent states are set by hand: the extension
  // box here, and the sub-folder controls through rgSubFoldersClick.
  ui->rgSubFolders->SetItemIndex(s.SubFolderCreateType);
  ui->edtExt->setEnabled(s.ExtType != 0);
  ui->edtExt->setText(s.Ext);
  ui->deSaveTo->SetFileName(s.UnloadFolder);
  ui->seSubCount->setValue(s.SubCount);
  ui->chkSubFolderPath->setChecked(s.SubFolderPath);
  ui->edtStripPrefix->setText(s.StripPrefix);
  rgSubFoldersClick();
  ui->chkSkipSameSize->setChecked(s.SkipSameSize);
  SetLargeObjectChoice(s.LargeObject);
  ui->chkWriteChecksums->setChecked(s.WriteChecksums);
  ui->chkVerify->setChecked(s.Verify);
}

// Checks run in this order. The first one that fails shows its message, moves focus to its control
// and returns false.
bool TLobExportForm::CheckInput() {
  if (!QueryMode() && ui->cbTable->currentText().isEmpty())
    return Reject(QStringLiteral("select a table"), ui->cbTable);
  if (QueryMode() && QueryText().isEmpty())
    return Reject(QStringLiteral("input a query"), ui->edtQuery);
  if (ui->cbLobField->currentText().isEmpty())
    return Reject(QStringLiteral("select a lob field"), ui->cbLobField);
  if (ui->rgName->ItemIndex() == 0 && ui->cbNameField->currentText().isEmpty())
    return Reject(QStringLiteral("select a field as name"), ui->cbNameField);
  if (ui->rgExt->ItemIndex() == 0 && ui->cbExtField->currentText().isEmpty())
    return Reject(QStringLiteral("select a field as file extension"), ui->cbExtField);
  const QString folder = ui->deSaveTo->FileName();
  if (folder.isEmpty() || folder == NoFolder)
    return Reject(NoFolder, ui->deSaveTo);
  // The folder is trimmed for this check only; the session stores it as typed.
  if (!QFileInfo(Trim(folder)).isDir())
    return Reject(QStringLiteral("The \"Save To\" folder is not exists."), ui->deSaveTo);
  // A sub-folder column is needed only for Create By Field.
  if (ui->rgSubFolders->ItemIndex() == 2 && ui->cbSubFolderField->currentText().isEmpty())
    return Reject(QStringLiteral("select a field as sub folder"), ui->cbSubFolderField);
  return true;
}
