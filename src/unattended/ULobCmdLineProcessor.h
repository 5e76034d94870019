#pragma once

#include "UCmdLineProcessor.h"

class TDBObjectFactory;

// The unattended job of this program: log on from the command-line keys or
// the task file's [SourceDB] section, then run the task file named by
// "task" or, without one, the SQL script named by "sql".
class TLobCmdLineProcessor : public TCmdLineProcessor {
public:
  void SetDBObjectFactory(TDBObjectFactory* factory) { DBObjectFactory = factory; }

  QString SqlFile;
  // The task whose folder is checked against its column (key "verify").
  QString VerifyFile;

  // The text of "sorvanto --help".
  static QString UsageText();
  // True when an argument asks for that text ("--help" or "-h").
  static bool IsHelpRequest(const QStringList& arguments);

protected:
  bool Execute() override;
  // A check that cannot run exits with 2, as any run that fails as a whole:
  // 0 and 3 tell same and different.
  TExitCode SetupFailedCode() const override;
  bool LogonSourceDB();
  bool HasDBParams() const;
  bool TaskFileHasSection(const QString& name) const;
  void ExecuteTask();
  // A script runs statement by statement, each taking effect on its own;
  // with "singletransaction=1" (or "single=1") as one transaction that the
  // first error rolls back whole.
  void ExecuteSql();
  // Reads that switch; false (logged, exit 1) for a value that is none.
  bool SingleTransactionParam(bool& single);

  TDBObjectFactory* DBObjectFactory = nullptr;
};
