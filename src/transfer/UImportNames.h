#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <memory>

#include "UFieldType.h"

class TDateFormatParser;
class TPgSession;
struct TScannedFile;

// What a file's name and folder become in the table: the name value for the
// kind of the name column, the text its parameter gets, and the text a name
// or a folder is stored as.
class TImportNames {
public:
  // nameField names the column in messages; session: the connection's
  // encodings (not owned).
  TImportNames(TFieldType nameKind, QString nameField, const TPgSession& session);
  ~TImportNames();
  TImportNames(const TImportNames&) = delete;
  TImportNames& operator=(const TImportNames&) = delete;

  static bool IsNumericKind(TFieldType kind);
  static bool IsDateKind(TFieldType kind);
  // The name value of a file name for a name column of the kind.
  static QString NameValueOf(const QString& fileName, TFieldType nameKind, bool includeNameExt);
  // A last dot-part with a letter and no blank ("jpg", "x"); "31" of
  // "2020.01.31" is no extension.
  static bool IsExtension(QStringView part);
  // The folder of a file as the folder column gets it: no final "/", except
  // for the root itself.
  static QString FolderOf(const QString& path);

  // The text the name column's parameter gets for the name value; format is
  // the run's date layout, set by the first name that shows one. compared
  // gets the value as reported (digits without "_" for numbers). Throws
  // for a value the column cannot take.
  QString ParamText(const QString& nameValue, QString& format, QString* compared = nullptr) const;
  // The text a name or folder value of the file is stored as; throws when
  // the bytes cannot be stored as text, so the file is reported, never
  // stored under an altered name.
  QString StorableText(const QByteArray& native, const QString& shown, const char* what) const;
  QString FileNameOf(const TScannedFile& file) const;
  // The whole folder path of the file, or with a root set the folders below
  // it ("a/b"; empty for the root's own files).
  QString FolderValueOf(const TScannedFile& file) const;
  // The folder the scan started from, as its paths begin ("/in/").
  void SetRoot(const QByteArray& root) { FRoot = root; }

private:
  TFieldType FNameKind;
  QString FNameField;
  const TPgSession& FSession;
  std::unique_ptr<TDateFormatParser> FDateParser;
  QByteArray FRoot;
};
