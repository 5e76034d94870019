#pragma once

#include <QByteArray>
#include <QString>

#include "UExportFolderPath.h"
#include "ULobVerifier.h"

class TLobExportSession;

// Checks an export task's folder against its rows: every row's file, named
// as the export names it, must hold the row's value. The folder's own
// SHA256SUMS is no extra file.
class TLobExportVerifier : public TLobVerifier {
public:
  using TLobVerifier::TLobVerifier;

  // Set before Execute (not owned).
  TLobExportSession* ExportSession = nullptr;
  void SetSession(TTaskSession* session) override;

  // The rows as the export reads them: its query, or the needed columns of
  // its table with its condition.
  QString BuildRowSelect() const;

protected:
  void BeforeRun() override;
  void ConvertCurrentRecord() override;
  bool MayBeUnnamed(qsizetype file) const override { return file == FChecksums; }

private:
  // The file of a row whose extension comes from its content: of the files
  // of the folder (relative, "" or ending in "/") named name + "." +
  // anything (or name alone), the one whose own content gives its
  // extension; -1 when there is none.
  qsizetype FindByContent(const QString& folder, const QString& name, const QString& fallback);
  QString ExtensionOf(qsizetype file, const QString& fallback);

  TPgField* FNameColumn = nullptr;
  TPgField* FExtColumn = nullptr;
  TPgField* FSubColumn = nullptr;
  TExportFolderPath FFolderPath;
  qsizetype FChecksums = -1;
};
