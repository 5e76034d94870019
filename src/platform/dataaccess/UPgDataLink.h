#pragma once

#include <QString>
#include <functional>

#include "UPgQuery.h"

class TPgDataSource;

// Binds one consumer (an editor, a viewer) to one field of a data source's
// query. The field is looked up by name whenever it is asked for, so the
// link survives the query being opened again.
class TPgDataLink {
public:
  TPgDataLink() = default;
  ~TPgDataLink();
  TPgDataLink(const TPgDataLink&) = delete;
  TPgDataLink& operator=(const TPgDataLink&) = delete;

  TPgDataSource* DataSource() const { return FDataSource; }
  void SetDataSource(TPgDataSource* source);
  const QString& FieldName() const { return FFieldName; }
  void SetFieldName(const QString& name);
  TPgQuery* DataSet() const;
  // The named field of the open query; null otherwise.
  TPgField* Field() const;
  bool Active() const;
  // A read-only link never puts the query into edit mode.
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  // The query is in edit mode and this link may write.
  bool Editing() const;
  // The link may write its field: not read-only, the field exists and can
  // be modified.
  bool CanModify() const;
  // Puts the query into edit mode unless the link is read-only; returns
  // Editing.
  bool Edit();
  // The consumer changed its copy of the value: OnUpdateData will be asked
  // to write it before the row is posted.
  void Modified() { FModified = true; }
  // Asks the consumer to write a pending change into the field now.
  void UpdateRecord();

  std::function<void()> OnDataChange;
  std::function<void()> OnUpdateData;
  std::function<void()> OnActiveChange;
  std::function<void()> OnEditingChange;

  // From the data source.
  void DataEvent(TDataEvent event, TPgField* field);
  void DataSourceDestroyed();

private:
  TPgDataSource* FDataSource = nullptr;
  QString FFieldName;
  bool FReadOnly = false;
  bool FModified = false;
  bool FWasActive = false;
  bool FWasEditing = false;
};
