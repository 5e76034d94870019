#pragma once

#include <memory>

#include "UStringList.h"

class TCreateTableDlg;
class TDBDictionary;
class TTableCreateHelper;
class TTableCreator;

// Shows the create-table dialog filled from the helper's start values.
class TCreateTableCommand {
public:
  TCreateTableCommand();
  ~TCreateTableCommand();

  void SetDictionary(TDBDictionary* dictionary) { FDictionary = dictionary; }
  void SetHelper(TTableCreateHelper* helper) { FHelper = helper; }
  void SetTableCreator(TTableCreator* creator);
  TCreateTableDlg* Dialog() const { return FDialog.get(); }
  // True when the dialog created the table.
  bool Execute();

private:
  std::unique_ptr<TCreateTableDlg> FDialog;
  TStringList FColumns;
  TDBDictionary* FDictionary = nullptr;
  TTableCreator* FTableCreator = nullptr;
  TTableCreateHelper* FHelper = nullptr;
};
