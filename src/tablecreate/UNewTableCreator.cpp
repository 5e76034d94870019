/*
 * Runs the create-table dialog for the object tree with a creator made for the connection's
 * database type and wired to its SQL executor, then keeps the dialog's table name.
 */
#include "UNewTableCreator.h"

#include "UCreateTableCommand.h"
#include "UCreateTableDlg.h"
#include "UDBObjectFactory.h"
#include "UTableCreateHelper.h"
#include "UTableCreator.h"
#include "UUniSqlExecutor.h"

bool TNewTableCreator::Execute(TDBObjectFactory* factory) {
  TCreateTableCommand command;
  TTableCreateHelper helper;
  command.SetDictionary(factory->GetDictionary());
  command.SetHelper(&helper);
  // The creator lives until Execute returns, longer than the modal dialog that uses it.
  std::unique_ptr<TTableCreator> creator = TTableCreator::CreateFor(factory->GetDBType());
  creator->SetExecutor(factory->GetSqlExecutor());
  command.SetTableCreator(creator.get());
  helper.InitTableName.clear();
  const bool created = command.Execute();
  // Read even when nothing was created, so it holds whatever the name box showed last.
  FTableName = command.Dialog()->GetTableName();
  return created;
}
