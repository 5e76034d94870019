#pragma once

#include <QString>

#include "UExportFiles.h"
#include "ULobConverter.h"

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

  // The statement of the run: the session's query, or a select of the
  // needed columns of its table with its condition.
  QString BuildExportSelect() const;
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

protected:
  void BeforeRun() override;
  void Finish() override;
  void ConvertCurrentRecord() override;

private:
  void SaveCurrentLob();
  QString CurrentFolder();
  // Writes the current value to the descriptor: its bytes exactly, nothing
  // for NULL. Returns the error text, empty on success.
  QString WriteValue(int fd);
  // Notes a file this run already wrote; the later row's value remains.
  void NoteRewrite(const QString& path);

  TPgField* FLobColumn = nullptr;
  TPgField* FNameColumn = nullptr;
  TPgField* FExtColumn = nullptr;
  TPgField* FSubFolderColumn = nullptr;
  TExportFiles FFiles;
  qint64 FRewritten = 0;
};
