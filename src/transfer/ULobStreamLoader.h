#pragma once

#include <QString>
#include <functional>
#include <memory>

class TPgConnection;
class TPgQuery;
class TRegularFile;

// Imports files too large to hold twice in memory. A statement parameter
// is copied whole into libpq's output buffer, so a file read into memory
// would be held twice; instead the file goes in pieces by COPY into a
// temporary table of one column of the LOB column's own type, and a
// statement prepared once per run takes the value from there.
class TLobStreamLoader {
public:
  // Files from this size on are streamed: below it, even twice the file
  // stays well within the memory a run may take beyond its largest value.
  static constexpr qint64 Threshold = qint64(16) << 20;

  // lobSource selects the LOB column (its rows are not read).
  TLobStreamLoader(TPgConnection* connection, quint32 lobTypeOid, QString lobSource);
  ~TLobStreamLoader();

  // Asked after each piece of the file; false gives the file up (a stop of
  // the run): the COPY is abandoned, so no row takes any of it.
  std::function<bool()> KeepGoing;

  // Types whose binary COPY form we can write from the file's bytes.
  static bool CanStream(quint32 lobTypeOid);
  // The expression that reads the streamed value in a statement.
  static QString ValueExpression();

  // Makes the buffer table now; a batched run does so before its first
  // transaction, so the table outlives any rollback of the run.
  void MakeBuffer();
  // Copies the file into the buffer table, then runs the statement with the
  // values of params (the LOB value excepted). Returns the rows affected.
  qint64 Import(TRegularFile& file, const QString& statement, TPgQuery& params);

private:
  void Open(const QString& statement);
  void Load(TRegularFile& file);

  TPgConnection* FConnection;
  quint32 FLobTypeOid;
  QString FLobSource;
  std::unique_ptr<TPgQuery> FQuery;
  bool FBufferMade = false;    // at least once in this run
  bool FBufferLasting = false; // made outside a transaction
};
