#pragma once

#include "UTaskSession.h"

// The settings of an import job; task files ".ilt", section "Import".
class TLobImportSession : public TTaskSession {
public:
  TLobImportSession();

  QString Schema;
  QString Table;
  QString LobField;
  QString LoadFolder;
  bool IncludeSubFolder = false;
  QString NameField;
  bool HasFolderField = false;
  QString FolderField;
  // The folder column gets the folder below LoadFolder ("a/b", empty for
  // files at the top) instead of the whole path (task key "FolderRelative";
  // off unless set to 1), so stored values do not depend on where the tree
  // was mounted.
  bool FolderRelative = false;
  bool IncludeNameExt = false;
  int ImportType = 0; // 0 insert, 1 update
  int ExtType = 0;    // the dialog's choice; the importer reads Ext only
  QString Ext;
  // Resuming an insert run: a file whose name value is already in the name
  // column is skipped (task key "SkipExistingNames"; off unless set to 1).
  bool SkipExistingNames = false;
  // Batched import: files are committed BatchFiles files or BatchMiB MiB at
  // a time, whichever comes first, each file under a savepoint (task keys
  // "BatchCommit", "BatchFiles", "BatchMiB"). Off by default: then every
  // file takes effect on its own.
  bool BatchCommit = false;
  int BatchFiles = DefaultBatchFiles;
  int BatchMiB = DefaultBatchMiB;
  static constexpr int DefaultBatchFiles = 500;
  static constexpr int DefaultBatchMiB = 64;

  // Whether LobField holds references to large objects (task key
  // "LargeObject"): 1 yes, 0 no; missing, the run finds out when it starts
  // (LargeObjectDetect).
  int LargeObject = LargeObjectDetect;
  // A text column that receives each file's MIME type ("application/pdf"),
  // told from its first bytes (task key "ContentTypeField"); empty for none.
  QString ContentTypeField;
  // Checks the folder against the rows when the run is done (task key
  // "Verify").
  bool Verify = false;

  bool SameAs(const TTaskSession& other) const override;
  void WriteToFile(const QString& path) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> CreateSameKind() const override;
  QString GetDescription() const override;
  QStringList PathNotes() const override;
  void CheckRunnable() const override;

  static const char* const Section;

protected:
  void ReadFromFile(const QString& path) override;
};
