#pragma once

#include <QWidget>

#include "UPgDataLink.h"

class TPgDataSource;
class TPgField;
class TXmlForm;

// The XML editor bound to one large-object field: the value is parsed
// when it changes, and every edit writes the document back into the field.
// An empty or broken value is never written over, and an unchanged
// document writes nothing.
class TDBXmlEdit : public QWidget {
  Q_OBJECT
public:
  explicit TDBXmlEdit(QWidget* parent = nullptr);
  ~TDBXmlEdit() override;

  TPgDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TPgDataSource* source);
  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name);
  void SetReadOnly(bool value);
  TPgDataLink* DataLink() { return &FDataLink; }
  TXmlForm* Form() const { return FForm; }
  bool Loaded() const { return FLoaded; }

  // Writes the document into the field when it differs from the value.
  void WriteBack();
  // Replaces the document with a new one that has only a root element.
  void NewDocument();

private:
  void LoadValue();
  // Text columns take the document as text; bytes keep its encoding.
  static bool IsTextField(const TPgField* field);
  // Puts the document into the field, in edit mode; false when the field
  // holds it already or cannot be edited.
  bool PutDocument(TPgField* field);

  TXmlForm* FForm;
  TPgDataLink FDataLink;
  bool FLoaded = false;
  bool FWriting = false;
};
