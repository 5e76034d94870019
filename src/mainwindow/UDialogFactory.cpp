#include "UDialogFactory.h"

#include <QDesktopServices>
#include <QUrl>

#include "UAppSettings.h"
#include "UCreateTableDlg.h"
#include "UDBDictionary.h"
#include "UDBObjectFactory.h"
#include "UMessageService.h"
#include "UNewTableCreator.h"
#include "UTableCreator.h"
#include "UTableInfo.h"

TDialogFactory::TDialogFactory(QWidget* owner) : FOwner(owner) {}

TDialogFactory::~TDialogFactory() = default;

QString TDialogFactory::HomePageUrl;
QString TDialogFactory::SupportMailAddress;

void TDialogFactory::ShowNotAvailable(const QString& feature, QWidget* parent) {
  TMessageService::Information(feature + QStringLiteral(" is not available in this version yet."),
                               parent);
}

void TDialogFactory::ShowStartTaskDialog() {
  ShowNotAvailable(QStringLiteral("The start-task dialog"), FOwner);
}

void TDialogFactory::ShowStartTaskDialogOnce() {
  if (!TAppSettings::ShowLaunch || StartTaskShown)
    return;
  StartTaskShown = true;
  if (HasStartTaskDialog())
    ShowStartTaskDialog();
}

void TDialogFactory::CheckForUpdate() {
  ShowNotAvailable(QStringLiteral("Checking for upgrades"), FOwner);
}

void TDialogFactory::ShowAbout() {
  TMessageService::Information(
      QStringLiteral("Sorvanto %1\n\nLarge-object columns of PostgreSQL: view, export, import "
                     "and merge.\n\nBuilt with Qt %2.")
          .arg(QStringLiteral(SV_VERSION), QString::fromLatin1(qVersion())),
      FOwner, QStringLiteral("About Sorvanto"));
}

void TDialogFactory::ShowOptions() {
  ShowNotAvailable(QStringLiteral("The options dialog"), FOwner);
}

void TDialogFactory::ShowBatchFileDialog() {
  ShowNotAvailable(QStringLiteral("Creating batch files"), FOwner);
}

void TDialogFactory::ShowCreateTableDialog(TDBObjectFactory* factory) {
  TNewTableCreator().Execute(factory);
}

void TDialogFactory::ShowTableStructure(TDBObjectFactory* factory, const QString& schema,
                                        const QString& table) {
  std::unique_ptr<TTableInfo> info = factory->GetDictionary()->GetTableInfo(schema, table);
  std::unique_ptr<TTableCreator> creator = TTableCreator::CreateFor(factory->GetDBType());
  // One structure window, reused for every table.
  if (!FStructureDlg) {
    FStructureDlg = std::make_unique<TCreateTableDlg>(FOwner);
    FStructureDlg->SetViewOnly(true);
  }
  FStructureDlg->SetTableCreator(creator.get());
  FStructureDlg->LoadSchemas(factory->GetDictionary());
  FStructureDlg->LoadTableInfo(*info);
  FStructureDlg->exec();
}

void TDialogFactory::OpenHomePage() {
  if (HomePageUrl.isEmpty())
    ShowNotAvailable(QStringLiteral("The home page"), FOwner);
  else
    QDesktopServices::openUrl(QUrl(HomePageUrl));
}

void TDialogFactory::OpenSupportMail() {
  if (SupportMailAddress.isEmpty())
    ShowNotAvailable(QStringLiteral("Support mail"), FOwner);
  else
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + SupportMailAddress));
}

std::unique_ptr<TGridFieldEditor> TDialogFactory::CreateFieldEditor(TGridFieldEditorKind,
                                                                    QWidget* owner) {
  return std::make_unique<TFieldPreviewEditor>(owner);
}
