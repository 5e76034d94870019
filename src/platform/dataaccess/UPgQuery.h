#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "UPgColumn.h"
#include "UPgField.h"
#include "UPgLargeObjectCells.h"
#include "UPgParam.h"
#include "UPgResult.h"
#include "UPgResultOrigin.h"
#include "UPgRowMap.h"
#include "UPgRowSource.h"
#include "UPgStatementPlan.h"
#include "UPgValue.h"

class Exception;
class QIODevice;
class TPgBindings;
class TPgConnection;
class TPgDataSource;
class TPgSession;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };
enum TDataEvent {
  deFieldChange,
  deRecordChange,
  deDataSetChange,
  deDataSetScroll,
  deUpdateRecord,
  deUpdateState
};
// What a failed Post or Delete does after OnUpdateError: raise the error,
// drop the edit quietly, or keep the row as it is and end the command
// quietly (EAbort) because the handler has shown the error.
enum TUpdateAction { uaFail, uaAbort, uaKeep };

// A statement and its rows: the layer's dataset. How rows are read is chosen
// before Open:
//  - UniDirectional: streaming, forward only, one row in memory at a time,
//    on the given connection (busy until the rows are read or Close);
//  - FetchAll (the default): every row read at Open on the given connection;
//  - neither: browsing, FetchRows rows at a time through a cursor on a
//    connection of its own, large-object values read when asked for.
// A browsing or fetch-all result of one table with a primary key (or a
// unique index on not-null columns) can be edited; Post writes the row back
// on the given connection.
class TPgQuery {
public:
  explicit TPgQuery(TPgConnection* connection = nullptr);
  virtual ~TPgQuery();
  TPgQuery(const TPgQuery&) = delete;
  TPgQuery& operator=(const TPgQuery&) = delete;

  TPgConnection* Connection() const { return FConnection; }
  void SetConnection(TPgConnection* connection);
  const QString& SQL() const { return FSQL; }
  // Closes the query; the parameters follow the new text's ":name" markers
  // and keep the values of names still used.
  void SetSQL(const QString& sql);
  TPgParams& Params() { return FParams; }
  TPgParam& ParamByName(const QString& name) { return FParams.ParamByName(name); }

  bool UniDirectional() const { return FUniDirectional; }
  void SetUniDirectional(bool value) { FUniDirectional = value; }
  bool FetchAll() const { return FFetchAll; }
  void SetFetchAll(bool value) { FFetchAll = value; }
  int FetchRows() const { return FFetchRows; }
  void SetFetchRows(int rows) { FFetchRows = rows > 0 ? rows : 1; }
  // Counts the rows of the whole result at Open, so RecordCount is the total
  // from the start (costs one extra run of the statement on the server).
  bool QueryRecCount() const { return FQueryRecCount; }
  void SetQueryRecCount(bool value) { FQueryRecCount = value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value) { FReadOnly = value; }

  virtual void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  // Runs the statement for its effect; statements without parameters may be
  // several. Returns the number of rows affected.
  qint64 Execute();
  qint64 RowsAffected() const { return FRowsAffected; }
  // Keeps the statement planned on the server, so each Execute sends only
  // the values. Lasts until the text or the connection changes.
  void Prepare();
  bool Prepared() const { return !FPreparedName.isEmpty(); }
  // The server's name of the prepared statement; empty when not prepared.
  const QByteArray& PreparedName() const { return FPreparedName; }
  // The length of the message that would carry the current values to the
  // server (see TPgBindings::MaxMessageLength).
  qint64 BindMessageLength() const;
  // Learns the result's columns without running the statement; the query
  // stays closed, its fields carry no values.
  void Describe();

  int FieldCount() const { return int(FFields.size()); }
  TPgField* Fields(int i) const { return FFields[i].get(); }
  TPgField* FindField(const QString& name) const;
  // Throws "Field 'name' not found".
  TPgField* FieldByName(const QString& name) const;

  bool Bof() const { return FBof; }
  bool Eof() const { return FEof; }
  bool IsEmpty() const;
  // 1 for the first row; 0 when there is none.
  qint64 RecNo() const { return FCurrent + 1; }
  void SetRecNo(qint64 recNo);
  void First();
  // On the last row Next leaves the row where it is and sets Eof. A
  // streaming query lets its row go when it reads the next, so after Next
  // reached the end its fields read as NULL.
  void Next();
  void Prior();
  void Last();
  // QueryRecCount: the total counted at Open (a failed count throws its
  // error here); otherwise the rows read so far. 0 while closed.
  qint64 RecordCount() const;
  bool CanFetchMore() const;
  // A background run on another thread holds the connection further rows
  // come from (reading a large value of these rows): FetchMore waits.
  bool FetchBusy() const;
  // Reads the next FetchRows rows of a browsing result; returns how many.
  int FetchMore();

  // An oid column whose values name large objects: its field is a binary
  // large object whose value is the object's bytes, and a value posted
  // into it becomes a new object whose oid goes into the row (the object
  // the row named before is left in place: other rows may name it too).
  void SetLargeObjectColumn(int column);
  bool IsLargeObjectColumn(int column) const { return FLargeObjects.Has(column); }
  // The object sizes of the large-object cells of the rows shown at
  // positions firstRow to endRow - 1 (0-based, those read so far), in one
  // statement. CellSize asks for SizeWindow rows from the one it is asked
  // for.
  void LoadLargeObjectSizes(qint64 firstRow, qint64 endRow);
  static constexpr qint64 SizeWindow = 128;
  // Bytes this query has read from large objects, for tests and
  // benchmarks that check a value was not read whole.
  qint64 LargeObjectBytesRead() const { return FLargeObjects.BytesRead(); }

  // Grid access to any row read so far (1-based), without moving the
  // current row and without reading large-object values: their cells read
  // as empty text, with their null state and size.
  QString CellText(qint64 recNo, int column);
  bool CellIsNull(qint64 recNo, int column);
  qint64 CellSize(qint64 recNo, int column);
  // The start of a cell's text, at most TPgColumn::PreviewChars characters:
  // for a large-object column read on demand, the slice the rows carry (the
  // value itself is not read); empty for NULL and for binary values.
  QString CellPreview(qint64 recNo, int column);
  // The first bytes of a cell's value, at most TPgColumn::HeadBytes: the
  // slice the rows carry for a bytea column read on demand, the head of the
  // object an oid names (read from the server), the start of a value held
  // whole; empty for NULL.
  QByteArray CellHead(qint64 recNo, int column);

  TDataSetState State() const { return FState; }
  bool Editing() const { return FState == dsEdit || FState == dsInsert; }
  bool CanModify();
  QString ReadOnlyReason();
  void Edit();
  // A new, empty row before the current one (at the end of an empty
  // result); Post inserts it into the table, Cancel drops it.
  void Insert();
  // Deletes the current row from the table (an unposted new row is only
  // dropped). Fails, and keeps the row, when the table no longer holds it
  // as it was read.
  void Delete();
  // Runs the statement again and goes back to the same row number.
  void Refresh();
  // Rows a script returned have no statement of their own to run again.
  bool CanRefresh() const { return Active() && !FSQL.isEmpty() && !FUniDirectional; }
  void Post();
  void Cancel();
  bool Modified() const { return !FEdits.empty(); }
  // The column holds a value typed since the edit began.
  bool FieldChanged(int column) const { return FEdits.count(column) != 0; }
  // The current row's key as "column = value, ..."; empty when the result
  // has no key or the row is new.
  QString RowKeyText();
  // Counts the rows of the whole result on the server (the rows fetched
  // stay as they are); rows inserted and deleted here are counted in.
  qint64 CountAllRows();
  // Before moving: posts a changed row, drops an unchanged edit.
  void CheckBrowseMode();

  std::function<void(TPgQuery&)> AfterOpen;
  std::function<void(TPgQuery&)> AfterScroll;
  std::function<void(TPgQuery&)> AfterPost;
  std::function<void(TPgQuery&)> AfterCancel;
  // After Execute, and after every statement a script runs for this query.
  std::function<void(TPgQuery&, qint64 rowsAffected)> AfterExecute;
  std::function<void(TPgQuery&, const Exception& error, TUpdateAction& action)> OnUpdateError;

  // For the layer's fields, data sources and script.
  const TPgSession& Session() const;
  TPgValue FieldValue(int column);
  bool FieldIsNull(int column);
  qint64 FieldSize(int column);
  // The current value is a stored large object (not NULL, not edited).
  bool FieldIsLargeObject(int column);
  // Up to length bytes of the value from offset; a large object is read
  // only there.
  QByteArray FieldRange(int column, qint64 offset, qint64 length);
  // The whole value into the stream, a large object piece by piece.
  void CopyField(int column, QIODevice* stream);
  void SetFieldValue(int column, TPgOwnedValue value);
  bool IsFieldReadOnly(int column);
  void AddDataSource(TPgDataSource* source);
  void RemoveDataSource(TPgDataSource* source);
  // Shows rows a script's last statement returned (read-only unless they
  // come from one table with a key).
  void AssignResult(TPgResultPtr result);
  // Shows the rows another query opened, which is closed: a query opened
  // off the window's thread, by a query nothing watches, is shown here.
  void TakeOver(TPgQuery& opened);

private:
  friend class TPgValueReader;
  // The whole value of a lazily read column, light being what the row
  // carries (its length), on the connection that holds it.
  TPgLazyValue ReadLazyValue(qint64 row, int column, const TPgValue& light);
  // The rows of the whole result, for RecordCount (a failure is kept for
  // it), and the statement's plan when describe is set.
  TPgStatementPlan CountAndDescribe(const QByteArray& sql, TPgBindings& b, bool describe = true);
  void CheckActive() const;
  void CheckBidirectional() const;
  QByteArray EncodedSql() const;
  void Activate(std::unique_ptr<TPgRowSource> source);
  void CreateFields(const std::vector<TPgColumn>& columns);
  bool Reach(qint64 row);
  void MovedTo(qint64 row);
  TPgValue RowValue(qint64 row, int column, bool whole);
  // The value's bytes in place, or converted into converted.
  QByteArrayView ValueBytes(const TPgValue& v, QByteArray& converted) const;
  // The start of a lazy text value as the rows carry it.
  TPgValue PreviewValue(qint64 row, int column);
  const TPgResultOrigin& Origin();
  void Notify(TDataEvent event, TPgField* field = nullptr);
  void LeaveEdit(const std::function<void(TPgQuery&)>& after);
  // Rows shown: read from the source, less deleted, plus inserted.
  qint64 ShownRows() const { return FRowMap.Count(FSource->RowCount()); }
  // The values of a row as the rows carry them, one per column.
  std::vector<TPgValue> ReadValues(qint64 row);
  void PostInsert(const TPgResultOrigin& origin);
  void KeepPosted(qint64 id, const TPgResultOrigin& origin, const pg_result* r);
  // Writes the edited row; false when OnUpdateError dropped the edit.
  bool WriteRow();
  // Hands a failed write to OnUpdateError and does what it says; true when
  // the edit was dropped.
  bool UpdateFailed(const Exception& e);
  // The current row is gone (deleted, or a new row cancelled).
  void DropCurrent();

  TPgConnection* FConnection = nullptr;
  QString FSQL;
  QString FParsedSql;
  TPgParams FParams;
  QByteArray FPreparedName;
  void Unprepare();
  bool FUniDirectional = false;
  bool FFetchAll = true;
  int FFetchRows = 25;
  bool FQueryRecCount = false;
  bool FReadOnly = false;

  std::unique_ptr<TPgRowSource> FSource;
  std::vector<TPgColumn> FColumns;
  std::vector<std::unique_ptr<TPgField>> FFields;
  TDataSetState FState = dsInactive;
  qint64 FCurrent = -1;
  bool FBof = true;
  bool FEof = true;
  qint64 FTotal = -1;
  QString FCountError;
  qint64 FRowsAffected = 0;

  std::unique_ptr<TPgResultOrigin> FOrigin;
  std::map<int, TPgOwnedValue> FEdits;
  std::unordered_map<qint64, std::vector<TPgOwnedValue>> FPosted; // rows written back
  qint64 FLazyRow = -1;
  std::map<int, TPgLazyValue> FLazy; // whole values of the current row
  std::vector<TPgDataSource*> FDataSources;
  TPgLargeObjectCells FLargeObjects;
  TPgRowMap FRowMap;
};
