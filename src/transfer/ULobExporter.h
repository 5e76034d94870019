#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "UChecksumFile.h"
#include "UExportColumn.h"
#include "UExportFiles.h"
#include "UExportFolderPath.h"
#include "UExportStatements.h"
#include "UExportWriter.h"
#include "ULargeObjectReader.h"
#include "ULobConverter.h"
#include "ULobSliceReader.h"

class TLobExportSession;

// Writes the large-object value of every row of a table or query to a file
// of its own, named from a column or the row's serial number, with an
// extension from a column or a fixed one, optionally in sub-folders. Every
// value goes to its file as its row arrives.
class TLobExporter : public TLobConverter {
public:
  using TLobConverter::TLobConverter;

  // Set before Execute (not owned); each run reads every setting afresh.
  TLobExportSession* ExportSession = nullptr;
  void SetSession(TTaskSession* session) override;

  // Values of a bytea column of a table over this size are read in slices
  // (Slices), so that no value is held in memory whole twice.
  qint64 LargeValueSize = 32 << 20;
  TLobSliceReader Slices;
  // Values over LargeValueSize that no second connection can read in
  // slices (of a query, a view, a text column) come in parts of this size,
  // each part a row of the run's statement of its own.
  qint64 PartSize = 8 << 20;
  // Called with each part's bytes as it is written (for tests).
  std::function<void(qint64 bytes)> OnPart;
  // Reads the objects of a column that holds large-object references.
  TLargeObjectReader Objects;
  // Objects up to this size come with their rows; of larger ones, that
  // much comes with the row and the rest in pieces.
  qint64 HeadSize = qint64(1) << 20;
  // Rows of the last run whose large object did not exist: each got an
  // empty file, which does not hold what the row refers to.
  qint64 MissingObjects() const { return FMissingObjects; }

  // The statement of the run: the session's query (FromType 1), or a select
  // of the needed columns of its table with its condition.
  QString BuildExportSelect() const;
  bool UsesQuery() const;

  // The naming rules. Path parts never leave the unload folder: a part
  // that would be "", "." or ".." becomes "_".
  static QString CleanName(const QString& name);
  static QString CleanExtension(const QString& extension);
  // name + "." + extension; name alone for an empty extension.
  static QString FileNameOf(const QString& name, const QString& extension);
  // "1-100", "101-200", ... for the record number and the rows per folder.
  static QString CountFolderName(qint64 recordNo, int subCount);
  // The sub-folder of a row's file below the unload folder ("" for none);
  // subValue is the SubField column's value. Throws as paths.FolderOf.
  static QString SubFolder(const TLobExportSession& s, const TExportFolderPath& paths,
                           qint64 recordNo, const QString& subValue);
  // The name part of a row's file, made safe as the task's folders need.
  static QString RowFileName(const TLobExportSession& s, const QString& name);
  // The extension a value gets from its content: the suffix of its type, or
  // fallback for a type that is unknown or has none.
  static QString ContentExtension(QByteArrayView head, bool truncated, const QString& fallback);
  // Whether the session's LobField holds large-object references: as the
  // task says, else found out from the column, on the converter's
  // connection (asked once, before the rows stream); column: a table's
  // column as the run already looked it up, when it did.
  static bool IsLargeObjectColumn(TLobConverter& converter, const TLobExportSession& s,
                                  const TExportColumn* column = nullptr);

protected:
  void BeforeRun() override;
  // Writes SHA256SUMS when the task asks for it.
  void AfterLoop() override;
  void Finish() override;
  void AfterRun() override;
  void Next() override;
  void ConvertCurrentRecord() override;

private:
  TExportStatements Statements() const;
  // Values from this size on come apart from their rows.
  qint64 SliceFrom() const;
  // A regular file of the current value's size has that name in the
  // current folder.
  bool HasFileOfValueSize(const QByteArray& fileName);
  // Whether large values can be read in slices: a bytea column of a table
  // (views have no row positions), read in a snapshot of the run's own.
  bool CanSlice() const;
  // A table's: what the run needs to know of its LOB column, asked in one
  // round trip with the beginning of the run's snapshot.
  void LookUpColumn();
  void OpenLargeObjectStream();
  // The rows of a column of values that no second connection reads:
  // parted where the statement allows it.
  void OpenValueStream();
  bool CanPart(quint32 lobTypeOid) const;
  // The parted select when the server takes it, else empty.
  QString TryPartedSelect(quint32 lobTypeOid, const QStringList& columns);
  // Whether a value is over LargeValueSize; total gets the row count (-1
  // when the statement cannot be counted).
  bool ProbeSizes(quint32 lobTypeOid, qint64& total);
  // Writes the parts of the current record's value, reading the rows that
  // hold them.
  QString WriteParts(int fd);
  // The column of the values (not large-object references) to write.
  TPgField* ValueField() const;
  QString WriteObject(int fd);
  // The notice for a row whose file is empty for want of an object.
  void NoteEmptyObject(const QString& path);
  void SaveCurrentLob();
  // The current row's file name, as the file system gets it.
  QByteArray CurrentFileName();
  // Whether the naming rules would change none of the name's bytes (text
  // as the file system has it).
  static bool PlainName(QByteArrayView raw);
  // The current row's file, as messages show it.
  QString LastPath() const;
  // The current row's folder below UnloadFolder; empty for that folder.
  QString CurrentSubFolder() const;
  // The current row's extension: from its column, fixed, or from the
  // value's head.
  QString CurrentExtension();
  // The line of the file the current row wrote (or kept) in SHA256SUMS.
  void AddChecksum();
  // Writes the current value to the descriptor: its bytes exactly, nothing
  // for NULL. Returns the error text, empty on success.
  QString WriteValue(int fd);
  // Notes a file this run already wrote; the later row's value remains.
  // serial: the row's, the current one's when -1.
  void NoteRewrite(const QString& path, qint64 serial = -1);
  // Queues the current row's value for FWriter when it may be written
  // behind; false when it is to be written now.
  bool WriteBehind(const QByteArray& name);
  // Counts and tells what became of the files written behind; with wait,
  // of every file queued.
  void TakeWritten(bool wait);

  TPgField* FLobColumn = nullptr;
  TPgField* FNameColumn = nullptr;
  TPgField* FExtColumn = nullptr;
  TPgField* FSubFolderColumn = nullptr;
  // Set when the run reads large values in slices.
  TPgField* FLengthColumn = nullptr;
  TPgField* FTableOidColumn = nullptr;
  TPgField* FCtidColumn = nullptr;
  TPgField* FMissingColumn = nullptr;
  // The first bytes of the row's object (FHeadLength of them, one more
  // when it goes on), or the head of a value read apart (extension from
  // content).
  TPgField* FHeadColumn = nullptr;
  qint64 FHeadLength = -1;
  // Set when the run's statement cuts large values into parts.
  TPgField* FPartsColumn = nullptr;
  TPgField* FPartColumn = nullptr;
  TPgField* FPartNoColumn = nullptr;
  TExportColumn FColumn;
  bool FLargeObjects = false;
  // The file of the current row: its hash when its bytes passed through
  // memory whole, and whether the run wrote it before.
  struct {
    QString Sub;     // its folder below UnloadFolder
    QByteArray Name; // its name in that folder
    QByteArray Hash;
    bool Rewritten = false;
  } FLastFile;
  TChecksumFile FChecksums;
  // A row's file is named as the list.
  bool FChecksumsNamed = false;
  qint64 FMissingObjects = 0;
  TExportFiles FFiles;
  TExportFolderPath FFolderPath;
  // The fixed extension, and as file names take it.
  QString FFixedExtensionText;
  QByteArray FFixedExtension;
  // The last row's extension, and as file names take it.
  QString FLastExtension;
  QByteArray FLastExtensionBytes;
  // The name column's bytes may be taken as they come (see PlainName).
  bool FPlainNames = false;
  bool FWriteBehind = false;
  // Made for the first value written behind; it writes through FFiles.
  std::unique_ptr<TExportWriter> FWriter;
  qint64 FRewritten = 0;
};
