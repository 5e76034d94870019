/*
 * Opens the frame's modal windows: most methods build a dialog owned by FOwner on the stack and
 * run it with exec, so each call blocks until it closes. The start-task dialog's choice is passed
 * to the main form only after the dialog is gone. The table-structure dialog is the one window
 * kept between calls. CreateFieldEditor picks the grid's field editor by kind, and features
 * without a window report themselves through ShowNotAvailable.
 */
#include "UDialogFactory.h"

#include <QApplication>
#include <QUrl>

#include "UAboutBox.h"
#include "UAppSettings.h"
#include "UBatchFileCreator.h"
#include "UBinaryEditor.h"
#include "UCreateTableDlg.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UDesktopLauncher.h"
#include "UDrumlett.h"
#include "UMainForm.h"
#include "UMessageService.h"
#include "UNewTableCreator.h"
#include "UStartTaskDlg.h"
#include "UStringEditor.h"
#include "USupportInfoForm.h"
#include "USupportSettings.h"
#include "UTableCreator.h"
#include "UTableInfo.h"
#include "UTarnwickOptionDlg.h"
#include "UUpdateCheck.h"

TDialogFactory::TDialogFactory(QWidget* owner) : FOwner(owner) {}

TDialogFactory::~TDialogFactory() = default;

void TDialogFactory::ShowNotAvailable(const QString& feature, QWidget* parent) {
  // The feature name starts the sentence, e.g. "Creating batch files is not available in this
  // version yet."
  TMessageService::Information(feature + QStringLiteral(" is not available in this version yet."),
                               parent);
}

void TDialogFactory::ShowStartTaskDialog() {
  TStartTaskDlg dlg(FOwner);
  dlg.exec();
  // With an owner that is not the main form the dialog still runs, but its choice is dropped.
  auto* main = qobject_cast<TMainForm*>(FOwner);
  if (!main)
    return;
  // The choice is carried out once the launcher is closed, so the dialog it
  // opens is not stacked on it.
  using TCommand = TStartTaskDlg::TCommand;
  // TaskFile is read only for the two Open commands; the Load commands let the main form ask for
  // the file.
  switch (dlg.Command) {
  case TCommand::None:
    break;
  case TCommand::NewImport:
    main->actImportLobExecute();
    break;
  case TCommand::NewExport:
    main->actExportLobExecute();
    break;
  case TCommand::LoadImportTask:
    main->actOpenImportTaskExecute();
    break;
  case TCommand::LoadExportTask:
    main->actOpenExportTaskExecute();
    break;
  case TCommand::OpenImportTask:
    main->OpenImportTask(dlg.TaskFile);
    break;
  case TCommand::OpenExportTask:
    main->OpenExportTask(dlg.TaskFile);
    break;
  }
}

void TDialogFactory::ShowStartTaskDialogOnce() {
  // With the launch setting off, StartTaskShown stays false, so a later call still shows the
  // dialog once the setting is on.
  if (!TAppSettings::ShowLaunch || StartTaskShown)
    return;
  // Marked before HasStartTaskDialog is asked, so a factory without the dialog is also done after
  // its first call.
  StartTaskShown = true;
  if (HasStartTaskDialog())
    ShowStartTaskDialog();
}

void TDialogFactory::CheckForUpdate() {
  QString answer;
  {
    // The check blocks the interface, so the wait cursor covers only the check and is restored
    // before the answer is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    answer = TUpdateCheck::Run();
    QApplication::restoreOverrideCursor();
  }
  TMessageService::Information(answer, FOwner, QStringLiteral("Check for Upgrade"));
}

void TDialogFactory::ShowAbout() {
  TAboutBox(FOwner).exec();
}

void TDialogFactory::ShowSupportInfo() {
  TSupportInfoForm(FOwner).exec();
}

void TDialogFactory::ShowOptions() {
  TTarnwickOptionDlg(FOwner).exec();
}

void TDialogFactory::ShowBatchFileDialog() {
  if (BatchFileCreator)
    BatchFileCreator->ShowDialog(FOwner);
  else
    ShowNotAvailable(QStringLiteral("Creating batch files"), FOwner);
}

void TDialogFactory::ShowCreateTableDialog(TDBObjectFactory* factory) {
  TNewTableCreator().Execute(factory);
}

void TDialogFactory::ShowTableStructure(TDBObjectFactory* factory, const QString& schema,
                                        const QString& table) {
  std::unique_ptr<TTableInfo> info = factory->GetDictionary()->GetTableInfo(schema, table);
  // The creator is destroyed when this method returns, so the dialog uses it only while exec runs.
  std::unique_ptr<TTableCreator> creator = TTableCreator::CreateFor(factory->GetDBType());
  // One structure window, reused for every table.
  if (!FStructureDlg) {
    FStructureDlg = std::make_unique<TCreateTableDlg>(FOwner);
    FStructureDlg->SetViewOnly(true);
  }
  // The kept dialog holds the previous table's creator, schemas and structure, so all three are
  // set again on every call.
  FStructureDlg->SetTableCreator(creator.get());
  FStructureDlg->LoadSchemas(factory->GetDictionary());
  FStructureDlg->LoadTableInfo(*info);
  FStructureDlg->exec();
}

// Both come from config.ini ([Support] HomePage, SupportEmail); without
// them the commands say so.
void TDialogFactory::OpenHomePage() {
  const QString page = TSupportSettings::HomePage();
  if (page.isEmpty())
    TMessageService::Information(
        QStringLiteral("No home page is set (config.ini, section [Support], key HomePage)."),
        FOwner);
  else
    TDesktopLauncher::Open(QUrl::fromUserInput(page), FOwner);
}

void TDialogFactory::OpenSupportMail() {
  const QString address = TSupportSettings::SupportEmail();
  if (address.isEmpty())
    TMessageService::Information(QStringLiteral("No support mail address is set (config.ini, "
                                                "section [Support], key SupportEmail)."),
                                 FOwner);
  else
    TDesktopLauncher::Open(QUrl(QStringLiteral("mailto:") + address), FOwner);
}

std::unique_ptr<TGridFieldEditor> TDialogFactory::CreateFieldEditor(TGridFieldEditorKind kind,
                                                                    QWidget* owner) {
  switch (kind) {
  case TGridFieldEditorKind::String:
    return std::make_unique<TStringEditor>(owner);
  case TGridFieldEditorKind::Binary:
    return std::make_unique<TBinaryEditor>(owner);
  case TGridFieldEditorKind::Lob:
    break;
  }
  // The Lob kind breaks out of the switch and gets TDrumlett, as does any kind the switch does not
  // name.
  return std::make_unique<TDrumlett>(owner);
}
