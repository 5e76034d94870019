/*
 * Fills the create-table dialog from the helper's start values and shows it modally. The
 * dictionary, helper and table creator must all be set before Execute, which uses each of them;
 * the creator is also passed on to the dialog at once.
 */
#include "UCreateTableCommand.h"

#include "UCreateTableDlg.h"
#include "UTableCreateHelper.h"
#include "UTableCreator.h"

TCreateTableCommand::TCreateTableCommand() : FDialog(std::make_unique<TCreateTableDlg>()) {}

TCreateTableCommand::~TCreateTableCommand() = default;

void TCreateTableCommand::SetTableCreator(TTableCreator* creator) {
  FTableCreator = creator;
  FDialog->SetTableCreator(creator);
}

bool TCreateTableCommand::Execute() {
  FDialog->LoadSchemas(FDictionary);
  FDialog->SetTableName(FHelper->InitTableName);
  // Prepared columns win over bare field names, which get the creator's default type; with
  // neither, the grid starts empty. FColumns is a member because the dialog keeps a pointer to the
  // list.
  if (!FHelper->InitColumns.IsEmpty())
    FColumns = FHelper->InitColumns;
  else if (!FHelper->InitFieldNames.isEmpty())
    FColumns = FHelper->ColumnsFromFieldNames(FTableCreator->DefaultType());
  else
    FColumns.Clear();
  FDialog->SetInitColumns(&FColumns);
  FDialog->exec();
  return FDialog->Created();
}
