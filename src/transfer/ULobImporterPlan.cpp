/*
 * Sets up an import run before its file loop, in a fixed order. ProbeColumns needs ImportSession
 * set. It runs an empty select that returns only column types, records the LOB and name kinds, and
 * creates the name helper. It then picks one of two paths: a large-object loader, or a type check
 * plus an optional stream loader. ScanFolder sets up the scanner and gives the name helper its
 * root, which only works once ProbeColumns has created that helper, and then lists the files. The
 * SQL builders and UsesFolderField each build a fresh statements object from the session and
 * catalog, so nothing here is cached between runs.
 */
#include "ULobImporter.h"

#include <QFile>
#include <utility>

#include "UDBDictionary.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UFolderScanner.h"
#include "UImportNames.h"
#include "UImportStatements.h"
#include "ULargeObjectColumn.h"
#include "ULargeObjectLoader.h"
#include "ULobImportSession.h"
#include "ULobStreamLoader.h"
#include "UPgConnection.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "UStringUtils.h"

// What an import run settles before its file loop: the statements, the
// kind and checks of the LOB column, and the scan of the load folder.

TImportStatements TLobImporter::Statements() const {
  // A new object is built on every call, so a session changed between runs is read afresh.
  return TImportStatements(*ImportSession, *Catalog());
}

bool TLobImporter::UsesFolderField() const {
  return Statements().UsesFolderField();
}

QString TLobImporter::BuildInsertSql(const QString& lobValue) const {
  return Statements().BuildInsertSql(lobValue);
}

QString TLobImporter::BuildUpdateSql(const QString& lobValue) const {
  return Statements().BuildUpdateSql(lobValue);
}

void TLobImporter::ProbeColumns() {
  const TLobImportSession& s = *ImportSession;
  const TDBDictionary* catalog = Catalog();
  TPgQuery* q = DBQuery();
  q->Close();
  q->SetUniDirectional(false);
  q->SetFetchAll(true);
  // The "where 1=0" yields no rows, only the result columns' types. The column order is relied on
  // below: 0 is the LOB, 1 is the name, 2 is the folder only when it is used.
  q->SetSQL(
      QStringLiteral("select ") + catalog->QuoteName(s.LobField) + u',' +
      catalog->QuoteName(s.NameField) +
      (UsesFolderField() ? u',' + catalog->QuoteName(s.FolderField) : QString()) +
      (Statements().UsesTypeField() ? u',' + catalog->QuoteName(s.ContentTypeField) : QString()) +
      QStringLiteral(" from ") + catalog->QualifiedName(s.Schema, s.Table) +
      QStringLiteral(" where 1=0"));
  q->Open();
  LobKind = q->Fields(0)->DataType();
  NameKind = q->Fields(1)->DataType();
  FNameTypeOid = q->Fields(1)->TypeOid();
  // Replaced on each probe so the name kind matches the current column; ScanFolder sets its root
  // only when it exists.
  FNames = std::make_unique<TImportNames>(NameKind, s.NameField, q->Session());
  FFolderTypeOid = UsesFolderField() ? q->Fields(2)->TypeOid() : 0;
  // Both loaders are dropped first, so a loader from an earlier run with another column kind
  // cannot survive.
  FStreamLoader.reset();
  FObjectLoader.reset();
  FLargeObjects = IsLargeObjectColumn(q->Fields(0));
  // A reference column is never text and skips CheckLobType, which would reject an oid column;
  // ContinueRecord lets a stop interrupt a file being loaded.
  if (FLargeObjects) {
    FLobAsText = false;
    FObjectLoader = std::make_unique<TLargeObjectLoader>();
    FObjectLoader->KeepGoing = [this] { return ContinueRecord(); };
  } else {
    CheckLobType(q->Fields(0));
  }
  if (!FLargeObjects && TLobStreamLoader::CanStream(q->Fields(0)->TypeOid()))
    FStreamLoader = std::make_unique<TLobStreamLoader>(
        q->Connection(), q->Fields(0)->TypeOid(),
        QStringLiteral("select ") + catalog->QuoteName(s.LobField) + QStringLiteral(" from ") +
            catalog->QualifiedName(s.Schema, s.Table));
  if (FStreamLoader)
    FStreamLoader->KeepGoing = [this] { return ContinueRecord(); };
  q->Close();
  // Cleared so that the first file of this run fixes the date layout anew.
  DetectedFormat.clear();
}

bool TLobImporter::IsLargeObjectColumn(const TPgField* lob) const {
  const TLobImportSession& s = *ImportSession;
  const bool isOid = lob->TypeOid() == PgOid::Oid;
  // In detect mode only an oid column that the table-level detection accepts counts; otherwise any
  // nonzero setting means yes and zero means no.
  if (s.LargeObject == TTaskSession::LargeObjectDetect)
    return isOid &&
           TLargeObjectColumn::Detect(*DBQuery()->Connection(),
                                      Catalog()->QualifiedName(s.Schema, s.Table), s.LobField);
  // Only an oid names an object; other numbers would name any object.
  if (s.LargeObject != 0 && !isOid)
    throw Exception(QStringLiteral("The column \"%1\" holds no large-object references: it is "
                                   "no oid column.")
                        .arg(s.LobField));
  return s.LargeObject != 0;
}

void TLobImporter::CheckLobType(const TPgField* lob) {
  // A result column of a domain carries the domain's base type.
  switch (lob->TypeOid()) {
  case PgOid::Bytea:
    FLobAsText = false;
    return;
  case PgOid::Text:
  case PgOid::VarChar:
  case PgOid::BpChar:
  case PgOid::Json:
  case PgOid::Jsonb:
  case PgOid::Xml:
    FLobAsText = true;
    return;
  default:
    break;
  }
  // An oid column that detection did not confirm gets the detection message rather than the
  // generic type message below.
  if (lob->TypeOid() == PgOid::Oid && ImportSession->LargeObject == TTaskSession::LargeObjectDetect)
    throw Exception(TLargeObjectColumn::NotDetectedMessage(ImportSession->LobField));
  // Any other type would take the file's bytes as its own binary form and
  // store garbage ("abcd" as the integer 1633837924).
  const QVariant type = DBQuery()->Connection()->SelectValue(
      QStringLiteral("select pg_catalog.format_type($1::oid, null)"), {qint64(lob->TypeOid())});
  throw Exception(QStringLiteral("The column \"%1\" is of type %2: files can be imported only "
                                 "into bytea or text columns (text, varchar, char, json, jsonb, "
                                 "xml).")
                      .arg(ImportSession->LobField, type.toString()));
}

void TLobImporter::SetUpScanner(TFolderScanner& scanner, const TLobImportSession& s) {
  // The leading dot is stripped, so ".txt" and "txt" both give the mask "*.txt"; an empty Ext
  // matches any name via "*.*".
  const QString ext = StripLeadingDot(s.Ext);
  QString folder = s.LoadFolder;
  // Trailing slashes are removed but "/" itself is kept, then exactly one is appended: "/data//"
  // becomes "/data/", and "/" stays "/".
  while (folder.size() > 1 && folder.endsWith(u'/'))
    folder.chop(1);
  scanner.Reset();
  scanner.Folder = folder == QLatin1String("/") ? folder : folder + u'/';
  scanner.Mask = s.Ext.isEmpty() ? QStringLiteral("*.*") : QStringLiteral("*.") + ext;
  scanner.Recursive = s.IncludeSubFolder;
}

void TLobImporter::SetUpNames(TImportNames& names, const TFolderScanner& scanner,
                              const TLobImportSession& s) {
  // Reads scanner.Folder, so it must follow SetUpScanner; the root is the folder in local
  // file-name encoding, or empty when values are not relative.
  names.SetRoot(s.FolderRelative ? QFile::encodeName(scanner.Folder) : QByteArray());
}

void TLobImporter::ScanFolder() {
  SetUpScanner(*FScanner, *ImportSession);
  if (FNames)
    SetUpNames(*FNames, *FScanner, *ImportSession);
  FScanner->Scan();
}
