#pragma once

#include "UTaskSession.h"

// The settings of an export job; task files ".elt", section "Export".
class TLobExportSession : public TTaskSession {
public:
  TLobExportSession();

  int FromType = 0; // 0 table, 1 query
  QString Schema;
  QString Table;
  QString Where;
  QString Query;
  QString LobField;
  int NameType = 0; // 0 from NameField, 1 serial number
  QString NameField;
  // 0 from ExtField, 1 fixed Ext, 2 from the value's content (Ext when its
  // type has no extension or is unknown).
  int ExtType = 0;
  QString ExtField;
  QString Ext;
  QString UnloadFolder;
  quint8 SubFolderCreateType = 0; // 0 none, 1 per SubCount rows, 2 per SubField value
  int SubCount = 0;
  QString SubField;
  // Per SubField value: the value's "/"-separated parts become nested
  // folders, and file names keep every character a Linux name can hold
  // (task key "SubFolderPath"; off unless set to 1).
  bool SubFolderPath = false;
  // Removed, as whole leading folders, from every SubField value (task key
  // "StripPrefix"); a value that does not begin with it fails its row.
  QString StripPrefix;
  // Resuming a run: a row whose file already exists with the value's size
  // is skipped (task key "SkipSameSize"; off unless the task says 1).
  bool SkipSameSize = false;
  // Writes the SHA-256 of every file into SHA256SUMS in UnloadFolder (task
  // key "WriteChecksums").
  bool WriteChecksums = false;
  // Checks the folder against the rows when the run is done (task key
  // "Verify").
  bool Verify = false;

  // Any value but 1 and 2 is stored as 0.
  void SetSubFolderCreateType(int value);

  // Whether LobField holds references to large objects (task key
  // "LargeObject"): 1 yes, 0 no; missing, the run finds out when it starts
  // (LargeObjectDetect).
  int LargeObject = LargeObjectDetect;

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
