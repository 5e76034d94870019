#pragma once

#include <QByteArrayView>
#include <QString>

#include "UChecksumFile.h"
#include "UExportFiles.h"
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
  // Reads the objects of a column that holds large-object references.
  TLargeObjectReader Objects;
  // Rows of the last run whose large object did not exist: each got an
  // empty file, which does not hold what the row refers to.
  qint64 MissingObjects() const { return FMissingObjects; }

  // The statement of the run: the session's query, or a select of the
  // needed columns of its table with its condition.
  QString BuildExportSelect() const;
  // The select of a table whose large values are read in slices: such a
  // value comes as NULL, with its length and its row's place in the table.
  QString BuildSlicedSelect() const;
  // " where " + condition, or " " + condition when it starts with the word
  // "where" or "limit"; nothing for a blank condition.
  static QString AppendWhere(const QString& sql, const QString& where);

  // The naming rules. Path parts never leave the unload folder: a part
  // that would be "", "." or ".." becomes "_".
  static QString CleanName(const QString& name);
  static QString CleanExtension(const QString& extension);
  // name + "." + extension; name alone for an empty extension.
  static QString FileNameOf(const QString& name, const QString& extension);
  // "1-100", "101-200", ... for the record number and the rows per folder.
  static QString CountFolderName(qint64 recordNo, int subCount);
  // A column value as a relative folder path: "/" gives "_", "\" separates
  // folder levels.
  static QString FieldFolderName(const QString& value);
  // The sub-folder of a row's file below the unload folder ("" for none);
  // subValue is the SubField column's value.
  static QString SubFolder(const TLobExportSession& s, qint64 recordNo, const QString& subValue);
  // The extension a value gets from its content: the suffix of its type, or
  // fallback for a type that is unknown or has none.
  static QString ContentExtension(QByteArrayView head, bool truncated, const QString& fallback);
  // Whether the session's LobField holds large-object references: as the
  // task says, else found out from the column of select (the statement of
  // the run) on the converter's connection.
  static bool IsLargeObjectColumn(TLobConverter& converter, const TLobExportSession& s,
                                  const QString& select);

protected:
  void BeforeRun() override;
  // Writes SHA256SUMS when the task asks for it.
  void AfterLoop() override;
  void Finish() override;
  void AfterRun() override;
  void ConvertCurrentRecord() override;

private:
  QString BuildTableSelect(const QString& lob, const QString& extra) const;
  // Values from this size on come apart from their rows.
  qint64 SliceFrom() const;
  // The run's statement with the size of each value as its file would have
  // it, for a run that skips files already there.
  QString BuildSizedSelect(quint32 lobTypeOid) const;
  static QString LengthExpression(const QString& lob, quint32 typeOid);
  // A regular file of the current value's size is at path.
  bool HasFileOfValueSize(const QString& path);
  // Whether large values can be read in slices: a bytea column of a table
  // (views have no row positions), read in a snapshot of the run's own.
  bool CanSlice() const;
  // The run's statement with, for each row, whether its reference names no
  // object (the objects are read on a second connection in the run's
  // snapshot).
  QString BuildLargeObjectSelect() const;
  void OpenLargeObjectStream();
  QString WriteObject(int fd);
  // The notice for a row whose file is empty for want of an object.
  void NoteEmptyObject(const QString& path);
  void SaveCurrentLob();
  // The current row's extension: from its column, fixed, or from the
  // value's head.
  QString CurrentExtension();
  QString CurrentFolder();
  // The line of the file the current row wrote (or kept) in SHA256SUMS.
  void AddChecksum();
  // Writes the current value to the descriptor: its bytes exactly, nothing
  // for NULL. Returns the error text, empty on success.
  QString WriteValue(int fd);
  // Notes a file this run already wrote; the later row's value remains.
  void NoteRewrite(const QString& path);

  TPgField* FLobColumn = nullptr;
  TPgField* FNameColumn = nullptr;
  TPgField* FExtColumn = nullptr;
  TPgField* FSubFolderColumn = nullptr;
  // Set when the run reads large values in slices.
  TPgField* FLengthColumn = nullptr;
  TPgField* FTableOidColumn = nullptr;
  TPgField* FCtidColumn = nullptr;
  TPgField* FMissingColumn = nullptr;
  // The head of a value that does not come in its row (extension from
  // content).
  TPgField* FHeadColumn = nullptr;
  bool FLargeObjects = false;
  // The file of the current row: its hash when its bytes passed through
  // memory whole, and whether the run wrote it before.
  struct {
    QString Path;
    QByteArray Hash;
    bool Rewritten = false;
  } FLastFile;
  TChecksumFile FChecksums;
  // A row's file is named as the list.
  bool FChecksumsNamed = false;
  qint64 FMissingObjects = 0;
  TExportFiles FFiles;
  qint64 FRewritten = 0;
};
