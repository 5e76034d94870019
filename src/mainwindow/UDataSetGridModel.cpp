#include "UDataSetGridModel.h"

#include <QIcon>
#include <QLocale>

#include "UException.h"
#include "UImages.h"
#include "ULargeObjectColumn.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"

namespace {

bool IsByteFieldType(TFieldType kind) {
  return kind == ftBytes || kind == ftVarBytes;
}

} // namespace

TDataSetGridModel::TDataSetGridModel(TPgQuery* dataSet, QObject* parent)
    : QAbstractTableModel(parent), FDataSet(dataSet),
      FWatch(std::make_unique<TPgDataSource>(dataSet)) {
  FWatch->OnDataChange = [this](TPgDataSource&, TPgField*) { DataSetEvent(); };
  FWatch->OnStateChange = [this](TPgDataSource&) { DataSetEvent(); };
  Reset();
}

TDataSetGridModel::~TDataSetGridModel() {
  FWatch->OnDataChange = nullptr;
  FWatch->OnStateChange = nullptr;
}

void TDataSetGridModel::BeginUpdate() {
  ++FHeld;
}

void TDataSetGridModel::EndUpdate() {
  if (FHeld > 0 && --FHeld == 0)
    Reset();
}

void TDataSetGridModel::FindLargeObjectColumns() {
  TPgConnection* conn = FDataSet->Connection();
  if (!conn || !conn->IsOpen())
    return;
  for (int c = 0; c < FDataSet->FieldCount(); ++c) {
    const TPgField* field = FDataSet->Fields(c);
    if (field->TypeOid() != PgOid::Oid || field->TableOid() == 0)
      continue;
    const auto key = std::make_pair(field->TableOid(), field->TableColumn());
    auto it = FLargeObjectColumns.find(key);
    if (it == FLargeObjectColumns.end()) {
      bool found = false;
      try {
        found = TLargeObjectColumn::Detect(*conn, key.first, key.second);
      } catch (const std::exception& e) {
        // Shown as a plain number then; the grid still opens.
        if (OnError)
          OnError(ExceptionMessage(e));
      }
      it = FLargeObjectColumns.emplace(key, found).first;
    }
    if (it->second)
      FDataSet->SetLargeObjectColumn(c);
  }
}

void TDataSetGridModel::Reset() {
  if (FDataSet->Active())
    FindLargeObjectColumns();
  beginResetModel();
  FFetchFailed = false;
  FSizeFailed = false;
  FKinds.Clear();
  const bool active = FDataSet->Active();
  FColumns = active ? FDataSet->FieldCount() : 0;
  FRows = active ? FDataSet->RecordCount() : 0;
  FCurrentRow = active ? FDataSet->RecNo() - 1 : -1;
  endResetModel();
}

void TDataSetGridModel::DataSetEvent() {
  if (FHeld > 0)
    return;
  const bool active = FDataSet->Active();
  const int columns = active ? FDataSet->FieldCount() : 0;
  const int rows = active ? FDataSet->RecordCount() : 0;
  if (columns != FColumns || rows < FRows) {
    Reset();
    return;
  }
  if (rows > FRows) {
    beginInsertRows(QModelIndex(), FRows, rows - 1);
    FRows = rows;
    endInsertRows();
  }
  const int current = active ? FDataSet->RecNo() - 1 : -1;
  if (current != FCurrentRow) {
    const int before = FCurrentRow;
    FCurrentRow = current;
    if (before >= 0 && before < FRows)
      Q_EMIT headerDataChanged(Qt::Vertical, before, before);
    if (current >= 0 && current < FRows)
      Q_EMIT headerDataChanged(Qt::Vertical, current, current);
    Q_EMIT CurrentRowMoved(current);
  }
  // The current row may have been written back or edited.
  if (current >= 0 && current < FRows && FColumns > 0) {
    FKinds.Forget(current);
    Q_EMIT dataChanged(index(current, 0), index(current, FColumns - 1));
  }
}

TGridColumnKind TDataSetGridModel::ColumnKind(int column) const {
  if (column < 0 || column >= FColumns)
    return TGridColumnKind::Default;
  const TFieldType kind = FDataSet->Fields(column)->DataType();
  if (IsStringFieldType(kind) || IsByteFieldType(kind))
    return TGridColumnKind::Button;
  if (kind == ftCurrency)
    return TGridColumnKind::Text;
  if (IsLobFieldType(kind))
    return TGridColumnKind::Image;
  return TGridColumnKind::Default;
}

qint64 TDataSetGridModel::LobSize(int row, int column) const {
  if (!FDataSet->IsLargeObjectColumn(column))
    return FDataSet->CellSize(row + 1, column);
  // While another window's statement or a large value being read holds
  // the connection, the size waits: the grid is painted again afterwards.
  if (const TPgConnection* c = FDataSet->Connection(); c && c->BackgroundRun())
    return 0;
  // Read from the server when first shown; a failure shows as no value
  // rather than breaking the painting of the grid.
  try {
    return FDataSet->CellSize(row + 1, column);
  } catch (const std::exception& e) {
    if (!FSizeFailed && OnError)
      OnError(ExceptionMessage(e));
    FSizeFailed = true;
    return 0;
  }
}

int TDataSetGridModel::LobImageIndex(int row, int column) const {
  if (LobSize(row, column) == 0)
    return 0;
  return IsTextLobFieldType(FDataSet->Fields(column)->DataType()) ? 5 : 1;
}

bool TDataSetGridModel::ShowsLobText(int column) const {
  return ColumnKind(column) == TGridColumnKind::Image;
}

QString TDataSetGridModel::LobText(int row, int column) const {
  if (FDataSet->IsLargeObjectColumn(column) ||
      !IsTextLobFieldType(FDataSet->Fields(column)->DataType())) {
    // An object's head is read from the server: a failure shows as no
    // kind, as a failed size does.
    try {
      return FKinds.Text(*FDataSet, row, column, LobSize(row, column));
    } catch (const std::exception& e) {
      if (!FSizeFailed && OnError)
        OnError(ExceptionMessage(e));
      FSizeFailed = true;
      return QString();
    }
  }
  QString text = FDataSet->CellPreview(row + 1, column);
  for (qsizetype i = 0; i < text.size(); ++i)
    if (text.at(i) == u'\n' || text.at(i) == u'\r') {
      text.truncate(i);
      break;
    }
  return text;
}

int TDataSetGridModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows;
}

int TDataSetGridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FColumns;
}

QVariant TDataSetGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows || index.column() >= FColumns || !FDataSet->Active())
    return QVariant();
  const int recNo = index.row() + 1;
  const int column = index.column();
  const TGridColumnKind kind = ColumnKind(column);
  if (kind == TGridColumnKind::Image) {
    switch (role) {
    case Qt::DecorationRole:
      return GridImage(LobImageIndex(index.row(), column));
    case Qt::UserRole:
      return LobImageIndex(index.row(), column);
    case Qt::DisplayRole:
      return ShowsLobText(column) ? QVariant(LobText(index.row(), column)) : QVariant();
    case Qt::ToolTipRole:
      if (FDataSet->CellIsNull(recNo, column))
        return QStringLiteral("NULL");
      return QLocale().toString(LobSize(index.row(), column)) + QStringLiteral(" bytes");
    default:
      return QVariant();
    }
  }
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole:
    return FDataSet->CellText(recNo, column);
  default:
    return QVariant();
  }
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return QVariant();
  if (orientation == Qt::Horizontal)
    return section < FColumns ? FDataSet->Fields(section)->FieldName() : QVariant();
  // The row indicator marks the dataset's current row.
  return section == FCurrentRow ? QStringLiteral("\u25B6") : QString::number(section + 1);
}

bool TDataSetGridModel::EditAccept(int column) const {
  if (column < 0 || column >= FColumns)
    return false;
  const TFieldType kind = FDataSet->Fields(column)->DataType();
  if (IsLobFieldType(kind) || IsByteFieldType(kind))
    return false;
  return !FDataSet->IsFieldReadOnly(column);
}

Qt::ItemFlags TDataSetGridModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid() && EditAccept(index.column()))
    f |= Qt::ItemIsEditable;
  return f;
}

bool TDataSetGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !index.isValid() || !EditAccept(index.column()))
    return false;
  const QString text = value.toString();
  if (text == FDataSet->CellText(index.row() + 1, index.column()))
    return false;
  FDataSet->SetRecNo(index.row() + 1);
  FDataSet->Edit();
  TPgField* field = FDataSet->Fields(index.column());
  // An emptied cell of a column that is not text means "no value".
  if (text.isEmpty() && !IsStringFieldType(field->DataType()))
    field->Clear();
  else
    field->SetAsString(text);
  // A failed post goes to the dataset's update-error handler, which drops
  // the edit; anything else it lets through is reported here.
  try {
    FDataSet->Post();
  } catch (const std::exception& e) {
    FDataSet->Cancel();
    if (OnError)
      OnError(ExceptionMessage(e));
    return false;
  }
  Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), FColumns - 1));
  return true;
}

bool TDataSetGridModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && FHeld == 0 && !FFetchFailed && FDataSet->CanFetchMore() &&
         !FDataSet->FetchBusy();
}

void TDataSetGridModel::fetchMore(const QModelIndex& parent) {
  if (parent.isValid())
    return;
  try {
    FDataSet->FetchMore();
  } catch (const std::exception& e) {
    // Asked again at every scroll otherwise; the next run starts afresh.
    FFetchFailed = true;
    if (OnError)
      OnError(ExceptionMessage(e));
  }
  // The dataset reports the new rows through its events.
}
