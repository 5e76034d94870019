#pragma once

#include <QString>
#include <memory>

#include "UPgDataLink.h"

class QWidget;
class TPgDataSource;

// The three editors the query window opens from its grid: one for character
// columns, one for byte columns, one for large objects.
enum class TGridFieldEditorKind { String, Binary, Lob };

// Edits the value of one column of the current row of a data source, in a
// modal window. The caller points it at a field, runs Execute and unbinds it
// again, so it holds no reference to the dataset between uses.
class TGridFieldEditor {
public:
  virtual ~TGridFieldEditor() = default;

  QString DataField() const { return FDataLink.FieldName(); }
  void SetDataField(const QString& name) { FDataLink.SetFieldName(name); }
  TPgDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TPgDataSource* source) { FDataLink.SetDataSource(source); }
  bool ReadOnly() const { return FDataLink.ReadOnly(); }
  void SetReadOnly(bool value) { FDataLink.SetReadOnly(value); }
  TPgDataLink* DataLink() { return &FDataLink; }

  // False, showing nothing, when the link has no data source; true after
  // the modal window closed.
  virtual bool Execute() = 0;

protected:
  TPgDataLink FDataLink;
};

// Until the viewers are in place: shows the column's name, the value's size
// and its first bytes, read-only.
class TFieldPreviewEditor : public TGridFieldEditor {
public:
  explicit TFieldPreviewEditor(QWidget* owner) : FOwner(owner) {}
  bool Execute() override;

  // The text the window shows for the value: its size, then a hex dump of
  // its first bytes beside their printable characters.
  static QString DescribeValue(bool isNull, qint64 size, QByteArrayView head);
  static constexpr int HeadBytes = 512;

private:
  QWidget* FOwner;
};
