#pragma once

#include <QString>
#include <memory>

class TPgBatch;
class TPgConnection;

// A REPEATABLE READ transaction, so that several statements on the
// connection see one state of the database (a row count and the rows it
// counted). A connection that is inside a transaction already keeps it: that
// transaction is neither committed nor rolled back here. The transaction is
// rolled back when the object goes without Commit.
class TPgSnapshot {
public:
  // exported: the snapshot's id is asked for with the transaction's
  // beginning, in the same round trip (see Export).
  TPgSnapshot(TPgConnection& conn, bool readOnly, bool exported = false);
  // Begins it as part of a batch of statements (one round trip for all of
  // them), the id asked for too; Begun takes the answers once it ran.
  TPgSnapshot(TPgConnection& conn, bool readOnly, TPgBatch& batch);
  void Begun(TPgBatch& batch);
  ~TPgSnapshot();
  TPgSnapshot(const TPgSnapshot&) = delete;
  TPgSnapshot& operator=(const TPgSnapshot&) = delete;

  // Whether the transaction was begun here.
  bool Owned() const { return FOwned; }
  // An id under which other connections can take this snapshot (SET
  // TRANSACTION SNAPSHOT) while the transaction lasts; empty when the
  // transaction is not ours, as its snapshot may change from one statement
  // to the next. Call it before the transaction's first query.
  QString Export();
  // A new connection like conn, inside a read-only transaction that sees
  // the exported snapshot of that id.
  static std::unique_ptr<TPgConnection> OpenReader(const TPgConnection& conn,
                                                   const QString& snapshotId);
  // Ends the reader's transaction and closes it; never throws.
  static void CloseReader(std::unique_ptr<TPgConnection>& reader) noexcept;
  // Throws when the server refuses the commit.
  void Commit();
  // Never throws: used on paths that already fail.
  void Rollback() noexcept;

private:
  TPgConnection& FConn;
  bool FOwned = false;
  QString FExportedId;
  int FBeginAt = -1, FExportAt = -1; // in the batch
};
