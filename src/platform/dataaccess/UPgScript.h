#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class EPgError;
class TPgConnection;
class TPgQuery;

// What happens after a statement of a script failed: raise its error (the
// default), stop quietly, or go on with the next statement.
enum TErrorAction { eaFail, eaAbort, eaContinue };

// Runs a text of statements one after the other on a connection. Each
// statement takes effect as it runs, so those before a failure stay done.
class TPgScript {
public:
  explicit TPgScript(TPgConnection* connection = nullptr) : FConnection(connection) {}

  TPgConnection* Connection() const { return FConnection; }
  void SetConnection(TPgConnection* connection) { FConnection = connection; }
  const QString& SQL() const { return FSQL; }
  void SetSQL(const QString& sql) { FSQL = sql; }
  // Receives the rows of the last statement when it returns rows; its
  // AfterExecute runs after every statement.
  TPgQuery* DataSet() const { return FDataSet; }
  void SetDataSet(TPgQuery* dataSet) { FDataSet = dataSet; }

  // A statement failed. The handler may change the action, call BreakExec,
  // or throw (its exception leaves Execute).
  std::function<void(TPgScript&, const EPgError& error, const QString& statement,
                     TErrorAction& action)>
      OnError;
  // A statement ran; rowsAffected as the server reported it.
  std::function<void(TPgScript&, const QString& statement, qint64 rowsAffected)> AfterStatement;

  // Inside a transaction the user began, a statement the user cancels
  // (TPgBackgroundRun::Cancel) is undone alone, back to a savepoint taken
  // before it, so the transaction stays open as it was and the connection
  // usable. Costs two more round trips per statement inside a transaction.
  bool KeepTransactionOnCancel = false;

  // A failed statement inside an explicit transaction leaves the transaction
  // aborted; it is rolled back at once, so the shared connection stays usable.
  // Inside a background run that was cancelled no further statement starts.
  void Execute();
  // Stops after the statement that is running.
  void BreakExec() { FStop = true; }
  QStringList Statements() const;
  // Whether the last statement of the text ran and returned rows.
  bool LastStatementReturnedRows() const { return FLastReturnedRows; }

private:
  TPgConnection* FConnection;
  TPgQuery* FDataSet = nullptr;
  QString FSQL;
  bool FStop = false;
  bool FLastReturnedRows = false;
};
