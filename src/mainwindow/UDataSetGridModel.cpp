#include "UDataSetGridModel.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QScopedValueRollback>

#include "UException.h"
#include "UImages.h"
#include "ULargeObjectColumn.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"

namespace {

// A boolean as the rows give it: binary values read "True", text ones "t".
bool IsTrueText(const QString& text) {
  return text == QLatin1String("True") || text == QLatin1String("t");
}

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
  FInserting = active && FDataSet->State() == dsInsert;
  endResetModel();
}

void TDataSetGridModel::DataSetEvent() {
  if (FHeld > 0)
    return;
  const bool active = FDataSet->Active();
  const int columns = active ? FDataSet->FieldCount() : 0;
  const int rows = active ? FDataSet->RecordCount() : 0;
  const bool inserting = active && FDataSet->State() == dsInsert;
  const bool newRow = inserting && !FInserting && rows == FRows + 1;
  const bool rowGone = columns == FColumns && rows == FRows - 1 && FCurrentRow >= 0;
  FInserting = inserting;
  if (newRow || rowGone) {
    // A row came or went at the current place; the view keeps its scroll.
    const int at = newRow ? int(FDataSet->RecNo() - 1) : FCurrentRow;
    // The view moves its current cell meanwhile; the dataset already
    // stands where it should.
    const QScopedValueRollback<bool> moving(FRowsMoving, true);
    if (newRow)
      beginInsertRows(QModelIndex(), at, at);
    else
      beginRemoveRows(QModelIndex(), at, at);
    FRows = rows;
    FCurrentRow = -1;
    // The kinds are kept by row number, which moved for the rows below.
    FKinds.Clear();
    newRow ? endInsertRows() : endRemoveRows();
  } else if (columns != FColumns || rows < FRows) {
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
  const int row = index.row();
  const int recNo = row + 1;
  const int column = index.column();
  const TGridColumnKind kind = ColumnKind(column);
  const bool typed = Typed(row, column);
  // A new row shows blank what the table's defaults will fill.
  const bool blank = !typed && FInserting && row == FDataSet->RecNo() - 1;
  const bool null = !blank && CellIsNull(row, column);
  switch (role) {
  case Qt::ForegroundRole:
    return null ? QVariant(QColor(Qt::gray)) : QVariant();
  case Qt::FontRole:
    if (null) {
      QFont italic;
      italic.setItalic(true);
      return italic;
    }
    return QVariant();
  case Qt::CheckStateRole:
    if (FDataSet->Fields(column)->DataType() != ftBoolean)
      return QVariant();
    // NULL shows an empty box beside its mark, and a click still sets it.
    if (null || blank)
      return Qt::Unchecked;
    return (typed ? FDataSet->Fields(column)->AsBoolean()
                  : IsTrueText(FDataSet->CellText(recNo, column)))
               ? Qt::Checked
               : Qt::Unchecked;
  default:
    break;
  }
  if (kind == TGridColumnKind::Image) {
    QString text;
    switch (role) {
    case Qt::DecorationRole:
      return GridImage(LobImageIndex(row, column));
    case Qt::UserRole:
      return LobImageIndex(row, column);
    case Qt::DisplayRole:
      if (null)
        return QStringLiteral("NULL");
      if (typed && IsTextLobFieldType(FDataSet->Fields(column)->DataType()))
        return FDataSet->Fields(column)->AsString().section(u'\n', 0, 0);
      return ShowsLobText(column) ? QVariant(LobText(row, column)) : QVariant();
    case Qt::EditRole:
      return WholeShortText(row, column, text) ? QVariant(text) : QVariant();
    case Qt::ToolTipRole:
      if (null)
        return QStringLiteral("NULL");
      return QLocale().toString(LobSize(row, column)) + QStringLiteral(" bytes");
    default:
      return QVariant();
    }
  }
  switch (role) {
  case Qt::DisplayRole:
    if (null)
      return QStringLiteral("NULL");
    if (FDataSet->Fields(column)->DataType() == ftBoolean)
      return QVariant();
    [[fallthrough]];
  case Qt::EditRole:
    if (null || blank)
      return QString();
    return typed ? FDataSet->Fields(column)->AsString() : FDataSet->CellText(recNo, column);
  default:
    return QVariant();
  }
}

bool TDataSetGridModel::Typed(int row, int column) const {
  return FDataSet->Editing() && row == FDataSet->RecNo() - 1 && FDataSet->FieldChanged(column);
}

bool TDataSetGridModel::CellIsNull(int row, int column) const {
  if (Typed(row, column))
    return FDataSet->Fields(column)->IsNull();
  if (FInserting && row == FDataSet->RecNo() - 1)
    return false;
  return FDataSet->CellIsNull(row + 1, column);
}

bool TDataSetGridModel::WholeShortText(int row, int column, QString& text) const {
  const TPgField* field = FDataSet->Fields(column);
  if (!IsTextLobFieldType(field->DataType()) || FDataSet->IsLargeObjectColumn(column))
    return false;
  if (Typed(row, column)) {
    text = field->IsNull() ? QString() : field->AsString();
  } else if (CellIsNull(row, column)) {
    text.clear();
  } else {
    // The start the rows carry is the whole value when its bytes are all
    // of them.
    text = FDataSet->CellPreview(row + 1, column);
    if (text.toUtf8().size() != FDataSet->CellSize(row + 1, column))
      return false;
  }
  return text.size() <= MaxInPlaceChars && !text.contains(u'\n') && !text.contains(u'\r');
}

bool TDataSetGridModel::EditsInPlace(int row, int column) const {
  if (column < 0 || column >= FColumns || row < 0 || row >= FRows)
    return false;
  if (ColumnKind(column) != TGridColumnKind::Image)
    return EditAccept(column);
  QString text;
  return !FDataSet->IsFieldReadOnly(column) && WholeShortText(row, column, text);
}

QVariant TDataSetGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole)
    return QVariant();
  if (orientation == Qt::Horizontal)
    return section < FColumns ? FDataSet->Fields(section)->FieldName() : QVariant();
  // The row indicator marks the dataset's current row, and whether it is
  // being edited or is new.
  if (section != FCurrentRow)
    return QString::number(section + 1);
  if (FInserting)
    return QStringLiteral("*");
  return FDataSet->Editing() ? QStringLiteral("\u270E") : QStringLiteral("\u25B6");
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
  if (!index.isValid() || !EditsInPlace(index.row(), index.column()))
    return f;
  if (FDataSet->Fields(index.column())->DataType() == ftBoolean)
    return f | Qt::ItemIsUserCheckable;
  return f | Qt::ItemIsEditable;
}

bool TDataSetGridModel::SetCell(const QModelIndex& index,
                                const std::function<void(TPgField&)>& put) {
  // A failure is told through the dataset's handlers or OnError; the
  // toolkit that called must not see it.
  try {
    FDataSet->SetRecNo(index.row() + 1);
    if (FDataSet->RecNo() != index.row() + 1)
      return false;
    FDataSet->Edit();
    put(*FDataSet->Fields(index.column()));
  } catch (const EAbort&) {
    return false;
  } catch (const std::exception& e) {
    if (OnError)
      OnError(ExceptionMessage(e));
    return false;
  }
  Q_EMIT dataChanged(this->index(index.row(), 0), this->index(index.row(), FColumns - 1));
  Q_EMIT headerDataChanged(Qt::Vertical, index.row(), index.row());
  return true;
}

bool TDataSetGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || !EditsInPlace(index.row(), index.column()))
    return false;
  if (role == Qt::CheckStateRole)
    return SetCell(index,
                   [&](TPgField& field) { field.SetAsBoolean(value.toInt() == Qt::Checked); });
  if (role != Qt::EditRole)
    return false;
  const QString text = value.toString();
  // An editor opened and left as it was changes nothing, NULL included.
  if (text == data(index, Qt::EditRole).toString())
    return false;
  return SetCell(index, [&](TPgField& field) {
    // An emptied cell of a column that is not text means "no value"; text
    // takes the empty value, NULL being its own command.
    if (text.isEmpty() && !IsStringFieldType(field.DataType()) &&
        !IsTextLobFieldType(field.DataType()))
      field.Clear();
    else
      field.SetAsString(text);
  });
}

void TDataSetGridModel::SetNull(const QModelIndex& index) {
  if (!index.isValid() || CellIsNull(index.row(), index.column()) ||
      FDataSet->IsFieldReadOnly(index.column()))
    return;
  SetCell(index, [](TPgField& field) { field.Clear(); });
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
