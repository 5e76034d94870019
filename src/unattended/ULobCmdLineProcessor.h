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

  // The text of "sorvanto --help", with the name of the running program.
  static QString UsageText();
  // True when an argument asks for that text ("--help" or "-h").
  static bool IsHelpRequest(const QStringList& arguments);
  // The keys the program takes, and those that name what to run.
  static const QStringList& Keys();
  static const QStringList& JobKeys();
  // What is wrong with the arguments (an unknown key, an argument without
  // "=", an empty value, nothing to run); empty when nothing is. Values are
  // not repeated: a mistyped key may carry a password.
  static QStringList ArgumentProblems(const QStringList& arguments);

protected:
  bool Execute() override;
  // A check that cannot run exits with 2, as any run that fails as a whole:
  // 0 and 3 tell same and different.
  TExitCode SetupFailedCode() const override;
  // Logs the problems of the arguments with the usage line, also on
  // standard error; false when there are any.
  bool CheckArguments();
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

private:
  // The usage names the running program; the command-line one opens no
  // window.
  static QString ForThisProgram(QString usage);
};
