#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <map>
#include <memory>

#include "ULobCellKinds.h"

class TPgDataSource;
class TPgField;
class TPgQuery;

// How the grid shows a column.
enum class TGridColumnKind {
  Default,
  Text,   // currency: plain text
  Button, // character and byte fields: a "..." button opens their editor
  Image,  // large objects: a picture for empty, binary or text values; text
          // values show the start of their first line beside it
};

// The rows of the query window's dataset for a QTableView. Rows are those
// the dataset has read so far; the view asks for more as it scrolls (the
// dataset then reads its next batch). Large-object cells show a picture
// chosen from the value's kind and size, which the dataset knows without
// reading the value. Edits of a cell are posted at once through the
// dataset; a failed post is handed to the dataset's update-error handler.
class TDataSetGridModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TDataSetGridModel(TPgQuery* dataSet, QObject* parent = nullptr);
  ~TDataSetGridModel() override;

  TPgQuery* DataSet() const { return FDataSet; }
  TGridColumnKind ColumnKind(int column) const;
  // The image index of a large-object cell: 0 for no value (NULL or no
  // bytes), 5 for text large objects, 1 for binary ones.
  int LobImageIndex(int row, int column) const;
  // The bytes of a large-object cell (for an oid column, of the object it
  // names, read from the server when first asked for).
  qint64 LobSize(int row, int column) const;
  // Whether a large-object column shows text beside its picture: the start
  // of text values, the kind and size of binary values and of objects an
  // oid names.
  bool ShowsLobText(int column) const;
  // The first line of the start the rows carry, or the kind and size of a
  // binary value told from its first bytes (the value itself is not read
  // for this).
  QString LobText(int row, int column) const;
  // A row is coming or going at the dataset's current place.
  bool RowsMoving() const { return FRowsMoving; }
  // Grid updates are held while the dataset is opened and taken in once.
  void BeginUpdate();
  void EndUpdate();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

  // Refuses in-cell editing of large-object and byte columns, and of
  // columns the result cannot write.
  bool EditAccept(int column) const;
  // Whether this cell is edited in place: columns EditAccept takes, and
  // text values short enough for a cell (on one line, known whole without
  // reading more); longer text opens the field editor.
  bool EditsInPlace(int row, int column) const;
  // NULL, as the row now stands (with what was typed into it).
  bool CellIsNull(int row, int column) const;
  // The cell becomes NULL; the row stays in edit until it is posted.
  void SetNull(const QModelIndex& index);
  // A text value that fits a cell: at most this many characters.
  static constexpr int MaxInPlaceChars = 200;

  // Errors of the dataset that are not update errors (a lost connection
  // while reading more rows).
  std::function<void(const QString& message)> OnError;

Q_SIGNALS:
  // The dataset's current row moved (after the rows it read are in).
  void CurrentRowMoved(int row);

private:
  void DataSetEvent();
  // The row's value typed since its edit began, if any.
  bool Typed(int row, int column) const;
  // The whole text of a text value the rows carry complete; false when it
  // is longer than a cell takes or must be read first.
  bool WholeShortText(int row, int column, QString& text) const;
  // Puts the value into the current row's field, the row going into edit.
  bool SetCell(const QModelIndex& index, const std::function<void(TPgField&)>& put);
  void Reset();
  // Oid columns whose values name large objects show and edit the objects;
  // each table column is looked at once.
  void FindLargeObjectColumns();

  TPgQuery* FDataSet;
  std::unique_ptr<TPgDataSource> FWatch;
  int FRows = 0;
  int FColumns = 0;
  int FCurrentRow = -1;
  bool FInserting = false;
  bool FRowsMoving = false;
  int FHeld = 0;
  bool FFetchFailed = false;
  mutable bool FSizeFailed = false;
  std::map<std::pair<quint32, int>, bool> FLargeObjectColumns;
  mutable TLobCellKinds FKinds;
};
