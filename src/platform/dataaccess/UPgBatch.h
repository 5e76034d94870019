#pragma once

#include <QByteArray>
#include <vector>

#include "UPgResult.h"

class TPgBindings;
class TPgConnection;

// Statements sent together through libpq's pipeline mode and answered
// together: one round trip for all of them, where one each would cost a
// round trip apiece across a slow link. Statements go in groups that end
// with a sync point (EndGroup); an error skips the rest of its group, as
// the server does until the sync point, but not the groups after it
// (unless they run in the same transaction block, which the error aborted).
class TPgBatch {
public:
  explicit TPgBatch(TPgConnection& conn);
  ~TPgBatch();
  TPgBatch(const TPgBatch&) = delete;
  TPgBatch& operator=(const TPgBatch&) = delete;

  // Each returns the statement's index among the results. Values are sent
  // as given (the bindings must live until Run).
  int Add(const QByteArray& sql, TPgBindings* values = nullptr, int resultFormat = 0);
  // A statement kept under a name (the unnamed one for an empty name), with
  // the bindings' types, and the description of one.
  int AddPrepare(const QByteArray& name, const QByteArray& sql, TPgBindings* types = nullptr);
  int AddDescribe(const QByteArray& name);
  // The statements since the last sync point make a group.
  void EndGroup();

  // Sends everything and reads every answer. Throws only when the
  // connection is lost; a statement's own failure is kept for Result.
  void Run();
  // The statement's result; throws its error when it failed (or the error
  // that skipped it).
  TPgResultPtr Result(int index);
  bool Failed(int index) const;

private:
  struct TItem {
    TPgResultPtr Result;
    int Group = 0;
    bool Skipped = false;
  };
  [[noreturn]] void Lost();

  TPgConnection& FConn;
  std::vector<TItem> FItems;
  int FGroup = 0;
  bool FInPipeline = false;
};
