/*
 * Opens the LOB tools' dialogs modally over the frame's top-level window. Each import, export or
 * merge dialog is built on the stack with Transfer and fills its schema list first. It then
 * selects a schema and table or loads a task file, runs with exec, and is destroyed when exec
 * returns. OpenTaskFile chooses the import or export path from the file's extension.
 */
#include "UTarnwickFormManager.h"

#include <QMdiArea>

#include "UDebugHelper.h"
#include "UDialogFactory.h"
#include "ULobExportForm.h"
#include "ULobImportForm.h"
#include "ULobMergeForm.h"
#include "ULogViewerForm.h"
#include "UScheduledTasksForm.h"

QWidget* TTarnwickFormManager::Owner() const {
  // Dialogs get the top-level window as parent even when MainForm is a widget inside it.
  return MainForm->window();
}

void TTarnwickFormManager::OpenTaskFile(const QString& fileName) {
  if (fileName.endsWith(QLatin1String(".ilt"), Qt::CaseInsensitive))
    OpenImportTask(fileName);
  else if (fileName.endsWith(QLatin1String(".elt"), Qt::CaseInsensitive))
    OpenExportTask(fileName);
}

void TTarnwickFormManager::ShowImportDialog(const QString& schema, const QString& table) {
  TLobImportForm form(Transfer, Owner());
  form.FillSchemas();
  form.SelectSchemaTable(schema, table);
  form.exec();
}

void TTarnwickFormManager::ShowExportDialog(const QString& schema, const QString& table) {
  TLobExportForm form(Transfer, Owner());
  form.FillSchemas();
  form.SelectSchemaTable(schema, table);
  form.exec();
}

void TTarnwickFormManager::ShowMergeDialog() {
  TLobMergeForm form(Transfer, Owner());
  form.FillSchemas();
  form.exec();
}

void TTarnwickFormManager::OpenImportTask(const QString& fileName) {
  TLobImportForm form(Transfer, Owner());
  form.FillSchemas();
  form.LoadTask(fileName);
  form.exec();
}

void TTarnwickFormManager::OpenExportTask(const QString& fileName) {
  TLobExportForm form(Transfer, Owner());
  form.FillSchemas();
  form.LoadTask(fileName);
  form.exec();
}

void TTarnwickFormManager::ShowScheduledTasks() {
  // The form is a temporary that lives only until Execute returns.
  TScheduledTasksForm(Owner()).Execute();
}

void TTarnwickFormManager::ShowLog() {
  TLogViewerForm form(Owner());
  // The log text is read once as the window opens, so entries written later do not appear in it.
  form.SetLogText(TDebugHelper::GetDebugLogText());
  form.exec();
}
