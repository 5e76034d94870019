#pragma once

#include <QString>
#include <memory>

#include "UFieldType.h"
#include "ULobConverter.h"

class TDateFormatParser;
class TFolderScanner;
class TLobImportSession;

// Loads every file of a folder (optionally of its whole tree) into the LOB
// column of a table: one INSERT per file, or one UPDATE of the rows whose
// name column matches the file's name. Each file is read when its turn
// comes and sent unchanged as one binary parameter of one statement, which
// takes effect on its own (auto-commit).
class TLobImporter : public TLobConverter {
public:
  explicit TLobImporter(TDBObjectFactory* factory = nullptr);
  ~TLobImporter() override;

  // Set before Execute (not owned); each run reads every setting afresh.
  TLobImportSession* ImportSession = nullptr;
  void SetSession(TTaskSession* session) override;

  // Kinds of the LOB and the name column, learnt by ProbeColumns.
  TFieldType LobKind = ftUnknown;
  TFieldType NameKind = ftUnknown;
  // The date layout of this run's name values, fixed by the first file
  // whose layout is known.
  QString DetectedFormat;

  // Learns the kinds of the LOB and the name column; a missing table or
  // column ends the run with the server's error.
  void ProbeColumns();
  QString BuildInsertSql() const;
  QString BuildUpdateSql() const;
  // Lists the files of the run.
  void ScanFolder();

  static bool IsNumericKind(TFieldType kind);
  static bool IsDateKind(TFieldType kind);
  // The name value of a file name for a name column of the kind.
  static QString NameValueOf(const QString& fileName, TFieldType nameKind, bool includeNameExt);
  // The folder of a file as the folder column gets it: no final "/", except
  // for the root itself.
  static QString FolderOf(const QString& path);

protected:
  void BeforeRun() override;
  void Start() override;
  void Finish() override;
  void AfterRun() override;
  bool HasNext() override;
  void Next() override;
  void CountTotal() override;
  void ConvertCurrentRecord() override;
  QString ErrorContext(const std::exception& error) override;

private:
  // The parameter names of the name, LOB and folder columns.
  struct TParamNames {
    QString Name, Lob, Folder;
  };
  TParamNames ParamNames() const;
  bool UsesFolderField() const;
  void ImportOneFile(const QString& path);
  // Sets the name column's parameter from the name value; returns the value
  // as compared (digits without "_" for numbers).
  QString SetNameParam(const QString& nameValue);
  void ReportUnmatched(const QString& path, const QString& nameValue);

  std::unique_ptr<TFolderScanner> FScanner;
  std::unique_ptr<TDateFormatParser> FDateParser;
  TParamNames FParams;
  int FUnmatched = 0;
};
