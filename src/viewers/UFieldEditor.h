#pragma once

#include <QString>
#include <memory>

#include "UPgDataLink.h"

class QWidget;
class TDBViewFormSelector;
class TFieldEditForm;
class TPgDataSource;

// Edits the value of one column of the current row of a data source in the
// field data editor window. The caller points it at a field, runs Execute
// and unbinds it again, so it holds no reference to the dataset between
// uses. The window, the selector and every viewer exist from construction
// on; subclasses run Init in their constructor.
class TFieldEditor {
public:
  explicit TFieldEditor(QWidget* owner);
  virtual ~TFieldEditor();
  TFieldEditor(const TFieldEditor&) = delete;
  TFieldEditor& operator=(const TFieldEditor&) = delete;

  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TPgDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TPgDataSource* source) { FDataLink.SetDataSource(source); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink.SetReadOnly(value); }
  TPgDataLink* DataLink() { return &FDataLink; }
  TFieldEditForm* Form() const { return FForm.get(); }
  TDBViewFormSelector* Selector() const { return FSelector.get(); }

  // False, showing nothing, when the link has no data source; true after
  // the modal window closed.
  virtual bool Execute();

protected:
  virtual void CreateForm() = 0;
  virtual void CreateSelector() = 0;
  // Selector first, then the window, which gets the link and the selector.
  void Init();

  QWidget* FOwner;
  TPgDataLink FDataLink;
  std::unique_ptr<TDBViewFormSelector> FSelector;
  std::unique_ptr<TFieldEditForm> FForm;
};
