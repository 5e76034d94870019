#pragma once

#include <QByteArray>
#include <memory>

#include "UPgConnection.h"
#include "UPgRowSource.h"
#include "UPgStatementPlan.h"

class TPgBindings;

// Rows as they arrive, one at a time, in binary format (libpq single-row
// mode). Only the newest row is held: it is let go before the next one is
// read, so memory follows the largest single row, never the result. While
// rows remain, the connection is busy; Close cancels the rest.
class TPgStreamSource : public TPgRowSource, public TPgConnectionUser {
public:
  ~TPgStreamSource() override;
  static std::unique_ptr<TPgStreamSource> Open(TPgConnection& conn, const QByteArray& sql,
                                               TPgBindings& b);
  // With the statement described already.
  static std::unique_ptr<TPgStreamSource> Open(TPgConnection& conn, TPgStatementPlan plan,
                                               TPgBindings& b);

  qint64 RowCount() const override { return FRows; }
  bool FetchedAll() const override { return FDone; }
  int Fetch(int count) override;
  bool Holds(qint64 row) const override { return FCurrent && row == FRows - 1; }
  TPgValue Value(qint64 row, int column) const override;

  // Stops reading: the server is asked to cancel and what it already sent is
  // read and dropped, so the connection is free again.
  void Close();
  void ReleaseConnection() override;

private:
  explicit TPgStreamSource(TPgConnection& conn) : FConn(conn) {}
  bool ReadOne();
  void Finish();

  TPgConnection& FConn;
  TPgResultPtr FCurrent;
  qint64 FRows = 0;
  bool FDone = false;
};
