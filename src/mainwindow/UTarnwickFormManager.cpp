#include "UTarnwickFormManager.h"

#include <QMdiArea>

#include "UDebugHelper.h"
#include "UDialogFactory.h"
#include "ULogViewerForm.h"
#include "UScheduledTasksForm.h"

QWidget* TTarnwickFormManager::Owner() const {
  return MainForm->window();
}

void TTarnwickFormManager::OpenTaskFile(const QString& fileName) {
  if (fileName.endsWith(QLatin1String(".ilt")))
    OpenImportTask(fileName);
  else if (fileName.endsWith(QLatin1String(".elt")))
    OpenExportTask(fileName);
}

void TTarnwickFormManager::ShowImportDialog(const QString&, const QString&) {
  TDialogFactory::ShowNotAvailable(QStringLiteral("Import LOB"), Owner());
}

void TTarnwickFormManager::ShowExportDialog(const QString&, const QString&) {
  TDialogFactory::ShowNotAvailable(QStringLiteral("Export LOB"), Owner());
}

void TTarnwickFormManager::ShowMergeDialog() {
  TDialogFactory::ShowNotAvailable(QStringLiteral("Merge LOBs to a file"), Owner());
}

void TTarnwickFormManager::OpenImportTask(const QString&) {
  TDialogFactory::ShowNotAvailable(QStringLiteral("Import Lob Task"), Owner());
}

void TTarnwickFormManager::OpenExportTask(const QString&) {
  TDialogFactory::ShowNotAvailable(QStringLiteral("Export Lob Task"), Owner());
}

void TTarnwickFormManager::ShowScheduledTasks() {
  TScheduledTasksForm(Owner()).Execute();
}

void TTarnwickFormManager::ShowLog() {
  TLogViewerForm form(Owner());
  form.SetLogText(TDebugHelper::GetDebugLogText());
  form.exec();
}
