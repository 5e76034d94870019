#pragma once

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

#include "UFieldType.h"
#include "ULobVerifier.h"

class TLobImportSession;
class TImportNames;

// Checks an import task's folder against its table: every row's file, the
// one whose name (and folder, where the task stores it) the import turns
// into the row's key, must hold the row's value. Only the files the task
// imports count (its extension, its sub-folders).
class TLobImportVerifier : public TLobVerifier {
public:
  explicit TLobImportVerifier(TDBObjectFactory* factory = nullptr);
  ~TLobImportVerifier() override;

  // Set before Execute (not owned).
  TLobImportSession* ImportSession = nullptr;
  void SetSession(TTaskSession* session) override;

protected:
  void BeforeRun() override;
  void ConvertCurrentRecord() override;
  void AfterRun() override;

private:
  // Lists the task's files and the key each one gives a row.
  void IndexFiles(TFieldType nameKind, quint32 nameType, bool withFolder);
  // The keys as the server writes the column's values, for name columns
  // that are no text: numbers and dates have many spellings.
  QStringList ServerTexts(const QStringList& values, quint32 typeOid);
  static QString KeyOf(const QString& name, const QString& folder);

  // Key -> the files that give it.
  QHash<QString, std::vector<qsizetype>> FKeys;
  TPgField* FNameColumn = nullptr;
  TPgField* FFolderColumn = nullptr;
};
