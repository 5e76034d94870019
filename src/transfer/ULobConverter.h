#pragma once

#include <QString>
#include <memory>

#include "UIterativeConverter.h"

class TDBDictionary;
class TDBObjectFactory;
class TPgBatch;
class TPgField;
class TPgQuery;
class TPgSnapshot;
class TTaskSession;

// The base of the exporter, the importer and the merger: a query on the
// application's one connection, the index of the current record and the
// task session of the run. Rows read through the query are streamed: one
// row in memory, each value handled as it arrives.
class TLobConverter : public TIterativeConverter {
public:
  // Works on the factory's connection and catalog reader; without one, on
  // those of the application's factory.
  explicit TLobConverter(TDBObjectFactory* factory = nullptr);
  ~TLobConverter() override;

  TPgQuery* DBQuery() const { return FDBQuery.get(); }
  TDBDictionary* Catalog() const;
  qint64 RecordIndex = 0;
  // The task session of the current run (not owned); empty for the merger.
  TTaskSession* Session = nullptr;

  // Takes the session of the next run. Converters that need a session of
  // their own kind throw the invalid-cast error for any other.
  virtual void SetSession(TTaskSession* session) { Session = session; }
  // Set for window runs, which keep a copy of the session as
  // "recent.<ext>" in the data folder.
  bool KeepRecentSession = false;
  void SaveRecentSession();

  // Whether the condition text (trimmed) starts with the keyword as a word
  // of its own: followed by a blank or nothing ("limited" is a column).
  static bool StartsWithKeyword(const QString& text, QLatin1String keyword);

  static QString InvalidCastMessage() { return QStringLiteral("Invalid class typecast"); }

protected:
  qint64 RecordNo() override { return RecordIndex + 1; }
  // Begins the run's snapshot, once per run: count and rows come from one
  // snapshot of the database, a transaction that AfterRun ends (read only
  // when the statement is one of ours; a user's statement may change data
  // and keeps doing so). With snapshotId, the snapshot is exported for
  // other connections first (an empty id when the connection was inside a
  // transaction of its own already).
  void BeginSnapshot(bool readOnly, QString* snapshotId = nullptr);
  // The same as part of a batch of set-up statements (one round trip for
  // all of them); SnapshotBegun takes its answers once the batch ran.
  void BeginSnapshot(bool readOnly, TPgBatch& batch);
  void SnapshotBegun(TPgBatch& batch);
  // The run's snapshot is a transaction of its own (not the user's).
  bool OwnsSnapshot() const;
  // Runs the statement forward only in the run's snapshot (begun here when
  // it was not yet). The row count is asked for at once, unless total gives
  // it (-1: unknown).
  static constexpr qint64 CountRows = -2;
  void OpenStream(const QString& sql, bool readOnly, QString* snapshotId = nullptr,
                  qint64 total = CountRows);
  // The query-based record source shared by the exporter and the merger.
  bool HasNext() override;
  void Next() override;
  // The row count the query reports; -1 (unknown, every row is read) when
  // the count cannot be had.
  void CountTotal() override;
  // The count only drives progress: every row the statement returns is
  // handled.
  bool StopsAtTotal() const override { return false; }
  void AfterRun() override;
  // Runs ConvertCurrentRecord; a failure is one failed record and the run
  // goes on.
  void ConvertOneRecord() override;
  virtual void ConvertCurrentRecord() = 0;
  // How the failure of the current record is introduced in the log.
  virtual QString ErrorContext(const std::exception& error) {
    return QStringLiteral("Serial: ") + QString::number(RecordNo());
  }
  // The result column of that name, which must hold a large-object kind.
  TPgField* LobFieldByName(const QString& name) const;

private:
  TDBObjectFactory* FFactory;
  std::unique_ptr<TPgQuery> FDBQuery;
  std::unique_ptr<TPgSnapshot> FSnapshot;
  bool FSnapshotReadOnly = false;
  qint64 FKnownTotal = CountRows;
};
