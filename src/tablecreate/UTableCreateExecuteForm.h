#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class TTableCreator;
class TTableInfo;
namespace Ui {
class TTableCreateExecuteForm;
}

// Shows the generated DDL for a last look and edit, and runs it.
class TTableCreateExecuteForm : public QDialog {
public:
  explicit TTableCreateExecuteForm(QWidget* parent = nullptr);
  ~TTableCreateExecuteForm() override;

  void SetTableCreator(TTableCreator* creator) { FTableCreator = creator; }
  // Builds the statements, shows them modally and returns the result text.
  QString Run(TTableInfo* tableInfo);
  // Empty at first, then the last of "created", "failed" and "canceled".
  QString Result() const { return FResult; }

  void BitBtn1Click();
  void BitBtn2Click();

private:
  std::unique_ptr<Ui::TTableCreateExecuteForm> ui;
  TTableCreator* FTableCreator = nullptr;
  QString FResult;
};
