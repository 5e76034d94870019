#pragma once

#include <QString>

class TDBDictionary;
class TLobImportSession;

// The insert and update an import run sends each file with: the name, the
// value and, where the task says, the file's folder and its content type.
// Column names are quoted by the catalog reader; a file's values are
// parameters, never text of the statement.
class TImportStatements {
public:
  TImportStatements(const TLobImportSession& session, const TDBDictionary& catalog);

  // The parameter names of the columns; Folder and Type are empty when the
  // run stores no folder or no content type.
  struct TParamNames {
    QString Name, Lob, Folder, Type;
  };
  TParamNames ParamNames() const;
  // A folder column that is the name column is not stored.
  bool UsesFolderField() const;
  bool UsesTypeField() const;

  // The LOB value is the parameter of the LOB column unless an expression
  // is given.
  QString BuildInsertSql(const QString& lobValue = QString()) const;
  QString BuildUpdateSql(const QString& lobValue = QString()) const;

private:
  const TLobImportSession& FSession;
  const TDBDictionary& FCatalog;
};
