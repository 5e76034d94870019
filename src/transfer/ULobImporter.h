#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "UFieldType.h"
#include "UImportStatements.h"
#include "ULobConverter.h"

class TLargeObjectBatch;
class TLargeObjectLoader;
class TLargeObjectUpdate;
class TLargeObjectWriter;
class TFolderScanner;
class TImportBatches;
class TImportNames;
class TLobStreamLoader;
class TImportPipeline;
class TRegularFile;
class TPgParam;
struct TScannedFile;
class TLobImportSession;

// Loads every file of a folder (optionally of its whole tree) into the LOB
// column of a table: one INSERT per file, or one UPDATE of the rows whose
// name column matches the file's name. Each file is read when its turn
// comes and sent as one parameter of a statement prepared once per run
// (bytes in binary for bytea, the file's text for text-like columns); each
// execution takes effect on its own (auto-commit).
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
  // column ends the run with the server's error, a LOB column of a type that
  // takes neither bytes nor text with a message that names the type.
  void ProbeColumns();
  // True when the LOB column takes the file as text (text, varchar, char,
  // json, jsonb, xml and domains over them), false for bytea.
  bool LobAsText() const { return FLobAsText; }
  // True when the LOB column holds large-object references (the task's
  // setting, else found out by ProbeColumns): each file becomes a new object
  // and its oid goes into the row.
  bool LargeObjects() const { return FLargeObjects; }
  // Files of the last run that were imported but not as asked: in update
  // mode, those that matched no row or more than one.
  int UnsettledFiles() const { return FUnmatched + FAmbiguous; }
  // The LOB value is the parameter of the LOB column unless an expression
  // is given.
  QString BuildInsertSql(const QString& lobValue = QString()) const;
  QString BuildUpdateSql(const QString& lobValue = QString()) const;
  // Lists the files of the run.
  void ScanFolder();
  // Sets the scanner to the files a run of the session imports.
  static void SetUpScanner(TFolderScanner& scanner, const TLobImportSession& s);
  // Names set up for the task's folder (folder values relative to it, when
  // the task says so); after SetUpScanner.
  static void SetUpNames(TImportNames& names, const TFolderScanner& scanner,
                         const TLobImportSession& s);

protected:
  void BeforeRun() override;
  void Start() override;
  void Finish() override;
  void AfterLoop() override;
  void AfterRun() override;
  bool HasNext() override;
  void Next() override;
  void CountTotal() override;
  void ConvertOneRecord() override;
  void ConvertCurrentRecord() override;
  QString ErrorContext(const std::exception& error) override;

private:
  TImportStatements Statements() const;
  bool UsesFolderField() const;
  // Sets the content-type column's parameter from the file's first bytes.
  void SetTypeParam(TRegularFile& file);
  void ImportOneFile(const TScannedFile& file);
  // Writes the file into a new large object and runs the statement with its
  // oid as one unit of FObjectBatch, so a file that fails leaves no object
  // behind. Returns the rows affected.
  qint64 ImportAsObject(TRegularFile& file);
  bool IsLargeObjectColumn(const TPgField* lob) const;
  // An insert that stored no row (a trigger or rule of the table discarded
  // it) fails its file.
  void CheckStored(qint64 rows) const;
  static QString NothingStoredMessage() {
    return QStringLiteral("The insert stored no row: a trigger or rule of the table discarded "
                          "it; the file was not imported.");
  }
  // A file went in: settled at once, or when its batch is committed.
  void Done(qint64 file, const QString& nameValue, qint64 rows);
  // Counts the file imported and reports an update that matched no row or
  // several.
  void Settle(qint64 file, const QString& nameValue, qint64 rows);
  bool Batched() const;
  bool BatchFull() const;
  void CommitBatch();
  // A file of a batch the server refused to commit, imported again in a
  // transaction of its own.
  void ImportAlone(qint64 file);
  bool Alone() const;
  // Reads the file into the LOB column's parameter.
  void LoadLobParam(TRegularFile& file);
  void CheckLobType(const TPgField* lob);
  // Sets the name column's parameter from the name value; returns the value
  // as compared.
  QString SetNameParam(const QString& nameValue);
  // Resuming: which files' keys (name value, and folder where one is
  // stored) the table holds already.
  void LookUpStored();
  // A lost connection ends the run, saying which files were committed,
  // which are in doubt and which were not imported. firstUnsent: the first
  // file that did not go to the server (-1: the one after the current).
  void CheckConnection(qint64 firstUnsent = -1);
  // The outcomes of a batched run's files, and a file sent again.
  void FileDone(qint64 file, qint64 rows, const QByteArray& value);
  void FileFailed(qint64 file, const QString& message, const QString& sqlState);
  void Resend(qint64 file);
  void ReportUnmatched(const QString& path, const QString& nameValue);
  void ReportAmbiguous(const QString& path, const QString& nameValue, qint64 rows);

  std::unique_ptr<TFolderScanner> FScanner;
  std::unique_ptr<TImportNames> FNames;
  std::unique_ptr<TLobStreamLoader> FStreamLoader;   // none when the type cannot stream
  std::unique_ptr<TLargeObjectLoader> FObjectLoader; // only for large-object columns
  std::unique_ptr<TLargeObjectBatch> FObjectBatch;   // only for large-object columns
  std::unique_ptr<TLargeObjectUpdate> FObjectUpdate; // only for those in update mode
  std::unique_ptr<TImportPipeline> FPipeline;        // none for batched large-object files
  std::unique_ptr<TLargeObjectWriter> FObjectWriter; // large-object files of a pipeline
  QHash<qint64, QString> FSentNames;                 // name values of files in flight
  std::unique_ptr<TImportBatches> FBatches;          // only for a batched run
  std::vector<bool> FStored; // per file, when resuming: its key is stored already
  quint32 FNameTypeOid = 0;
  quint32 FFolderTypeOid = 0;
  TImportStatements::TParamNames FParams;
  // The statement's parameters, found once a run rather than by name for
  // every file (null: not in the statement).
  struct TParamSlots {
    TPgParam* Name = nullptr;
    TPgParam* Lob = nullptr;
    TPgParam* Folder = nullptr;
    TPgParam* Type = nullptr;
  } FSlots;
  TPgParam& Param(TPgParam* slot, const QString& name) const;
  int FUnmatched = 0;
  int FAmbiguous = 0;
  bool FLobAsText = false;
  bool FLargeObjects = false;
};
