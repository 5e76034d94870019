#pragma once

#include <QWidget>

#include "UPgDataLink.h"

class TPgDataSource;
class TXmlForm;

// The XML editor bound to one large-object field: the value is parsed
// when it changes, and every edit writes the whole document back into the
// field. An empty or broken value is never written over.
class TDBXmlEdit : public QWidget {
  Q_OBJECT
public:
  explicit TDBXmlEdit(QWidget* parent = nullptr);
  ~TDBXmlEdit() override;

  TPgDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TPgDataSource* source);
  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name);
  void SetReadOnly(bool value) { FDataLink.SetReadOnly(value); }
  TPgDataLink* DataLink() { return &FDataLink; }
  TXmlForm* Form() const { return FForm; }
  bool Loaded() const { return FLoaded; }

  // Writes the document into the field.
  void WriteBack();

private:
  void LoadValue();
  QString DocumentText() const;

  TXmlForm* FForm;
  TPgDataLink FDataLink;
  bool FLoaded = false;
  // The document as it was written right after loading.
  QString FShownText;
  bool FWriting = false;
};
