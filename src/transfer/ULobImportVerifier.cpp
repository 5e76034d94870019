/*
 * Checks a table after an import: each row must hold the bytes of the file whose name, and folder
 * where the task stores one, the import turned into that row's key. SetSession or ImportSession
 * must be set first. BeforeRun describes the select and decides whether the column holds large
 * objects. It then calls IndexFiles, which uses the importer's own scanner and name setup to build
 * FKeys, and opens the row digests. ConvertCurrentRecord looks each row's key up in FKeys and
 * compares the row's digest with those files. AfterRun drops the keys.
 */
#include "ULobImportVerifier.h"

#include <QFile>
#include <libpq-fe.h>

#include "UDBDictionary.h"
#include "UException.h"
#include "UFolderScanner.h"
#include "UImportNames.h"
#include "UImportStatements.h"
#include "ULargeObjectColumn.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "UNameLookup.h"
#include "UPgConnection.h"
#include "UPgField.h"
#include "UPgParam.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"
#include "UStringUtils.h"

TLobImportVerifier::TLobImportVerifier(TDBObjectFactory* factory) : TLobVerifier(factory) {}

TLobImportVerifier::~TLobImportVerifier() = default;

// A null session clears both pointers; a session of any other kind throws before either pointer
// changes.
void TLobImportVerifier::SetSession(TTaskSession* session) {
  auto* importSession = dynamic_cast<TLobImportSession*>(session);
  if (session && !importSession)
    throw Exception(InvalidCastMessage());
  ImportSession = importSession;
  Session = session;
}

QString TLobImportVerifier::KeyOf(const QString& name, const QString& folder) {
  // The NUL between the two parts keeps "ab"+"c" and "a"+"bc" apart; a key without a folder ends
  // in the NUL.
  return name + QChar(0) + folder;
}

// Casts each value to the column's type on the server and returns its text form in the input order
// ("with ordinality ... order by i"), so result i belongs to value i.
QStringList TLobImportVerifier::ServerTexts(const QStringList& values, quint32 typeOid) {
  TPgConnection* c = DBQuery()->Connection();
  // format_type gives the type's SQL spelling, which is pasted into the cast.
  const QString type =
      c->SelectValue(QStringLiteral("select pg_catalog.format_type($1::oid, null)"),
                     {qint64(typeOid)})
          .toString();
  const QString sql = QStringLiteral("select cast(v as ") + type +
                      QStringLiteral(")::text from unnest(cast($1 as text[])) with ordinality "
                                     "x(v, i) order by i");
  const auto ask = [&](const QStringList& some) {
    QStringList texts;
    TPgBindings b;
    b.AddText(c->Session().EncodeText(TNameLookup::ArrayLiteral(some)));
    const TPgResultPtr r = c->Exec(c->Session().EncodeText(sql), &b, 0);
    for (int row = 0; row < PQntuples(r.get()); ++row)
      texts << c->Session().DecodeText(PQgetvalue(r.get(), row, 0), PQgetlength(r.get(), row, 0));
    return texts;
  };
  QStringList texts;
  // Values go TNameLookup::Batch at a time; a batch that fails is asked again one value at a time,
  // so a bad value costs only its own key.
  for (qsizetype first = 0; first < values.size(); first += TNameLookup::Batch) {
    const QStringList batch = values.mid(first, TNameLookup::Batch);
    try {
      texts << ask(batch);
    } catch (const std::exception&) {
      // A broken connection is rethrown, since asking again would fail the same way.
      if (c->IsBroken())
        throw;
      // A value the column cannot take gives no key: its file is no row's.
      for (const QString& value : batch) {
        try {
          texts << ask({value});
        } catch (const std::exception&) {
          if (c->IsBroken())
            throw;
          // A null string keeps the value's place, so the texts stay aligned with the values;
          // IndexFiles drops these for columns that are not text.
          texts << QString();
        }
      }
    }
  }
  return texts;
}

void TLobImportVerifier::IndexFiles(TFieldType nameKind, quint32 nameType, bool withFolder) {
  const TLobImportSession& s = *ImportSession;
  TFolderScanner scanner;
  // The importer's own set-up helpers choose the files and names, so the keys are the ones the
  // import would make, in the same order.
  TLobImporter::SetUpScanner(scanner, s);
  scanner.Scan();
  TImportNames names(nameKind, s.NameField, DBQuery()->Session());
  TLobImporter::SetUpNames(names, scanner, s);
  // Keys in the order the import meets the files: the first name that
  // shows a date layout fixes it for the run.
  QString format;
  QStringList keyNames, folders;
  QList<QByteArray> paths;
  Index.Begin(scanner.Folder);
  // root is the byte length of the folder's encoded name; the rest of each native path is the
  // file's path in the index.
  const qsizetype root = QFile::encodeName(scanner.Folder).size();
  for (qint64 i = 0; i < scanner.FileCount; ++i) {
    const TScannedFile file = scanner.File(i);
    const QByteArray relative = file.NativePath.mid(root);
    // Every scanned file goes into the index, even one with a problem, which is flagged by the
    // second argument; only files that give a name get a key.
    Index.Add(relative, file.Problem.isEmpty());
    QString name, folder;
    try {
      if (!file.Problem.isEmpty())
        throw Exception(file.Problem);
      name = names.ParamText(
          TImportNames::NameValueOf(names.FileNameOf(file), nameKind, s.IncludeNameExt), format);
      if (withFolder)
        folder = names.FolderValueOf(file);
    } catch (const std::exception&) {
      // A file the import would fail gives no row a key.
      continue;
    }
    paths << relative;
    keyNames << name;
    folders << folder;
  }
  Index.Finish();
  // A text name column is matched with the name as it is; other kinds are respelt by the server,
  // for example "007" cast to integer comes back as "7".
  const bool text = IsStringFieldType(nameKind) || IsTextLobFieldType(nameKind);
  if (!text)
    keyNames = ServerTexts(keyNames, nameType);
  FKeys.clear();
  // One key may list several files, kept in scan order, so front() is the first one the import
  // met.
  for (qsizetype i = 0; i < paths.size(); ++i)
    if (!(keyNames[i].isNull() && !text))
      FKeys[KeyOf(keyNames[i], folders[i])].push_back(Index.Find(paths[i]));
}

void TLobImportVerifier::BeforeRun() {
  if (!ImportSession)
    throw Exception(QStringLiteral("No import session is set."));
  // Session is pointed at the import session before the base class runs.
  Session = ImportSession;
  TLobVerifier::BeforeRun();
  // Cleared so that a failure before the end leaves no pointer to an earlier run's fields.
  FNameColumn = FFolderColumn = nullptr;
  const TLobImportSession& s = *ImportSession;
  if (Trim(s.LoadFolder).isEmpty())
    throw Exception(QStringLiteral("The task names no folder to check."));
  const TDBDictionary* catalog = Catalog();
  const QString table = catalog->QualifiedName(s.Schema, s.Table);
  // The folder column counts only where the import's statements would fill it.
  const bool withFolder = TImportStatements(s, *catalog).UsesFolderField();
  QString select = QStringLiteral("select ") + catalog->QuoteName(s.LobField) + u',' +
                   catalog->QuoteName(s.NameField);
  if (withFolder)
    select += u',' + catalog->QuoteName(s.FolderField);
  select += QStringLiteral(" from ") + table;

  TPgQuery* q = DBQuery();
  q->Close();
  q->SetSQL(select);
  // Describe gives the column types without fetching rows: field 0 is the LOB column, field 1 the
  // name.
  q->Describe();
  const TPgField* lob = q->Fields(0);
  const TPgField* name = q->Fields(1);
  // An explicit LargeObject setting wins; with LargeObjectDetect, only an oid column that
  // TLargeObjectColumn::Detect confirms counts as large objects.
  const bool largeObjects =
      s.LargeObject != TTaskSession::LargeObjectDetect
          ? s.LargeObject != 0
          : lob->TypeOid() == PgOid::Oid &&
                TLargeObjectColumn::Detect(*q->Connection(), table, s.LobField);
  const TValueDigest::TSource source = SourceOf(*lob, largeObjects, s.LobField);
  IndexFiles(name->DataType(), name->TypeOid(), withFolder);

  const auto column = [&](const QString& c) {
    return QStringLiteral("sv_q.") + catalog->QuoteName(c);
  };
  // The name and the folder come back as text, so they compare with keys that are spelt as the
  // server spells them.
  QStringList columns{column(s.NameField) + QStringLiteral("::text as sv_name")};
  if (withFolder)
    columns << column(s.FolderField) + QStringLiteral("::text as sv_folder");

  OpenDigests(select, columns, source, column(s.LobField), true, true);
  // The fields are looked up only after OpenDigests has opened the query.
  FNameColumn = q->FieldByName(QStringLiteral("sv_name"));
  if (withFolder)
    FFolderColumn = q->FieldByName(QStringLiteral("sv_folder"));
}

void TLobImportVerifier::ConvertCurrentRecord() {
  const QString name = FNameColumn->AsString();
  const QString folder = FFolderColumn ? FFolderColumn->AsString() : QString();
  QString context = FNameColumn->IsNull() ? QStringLiteral("A row without a name")
                                          : QStringLiteral("Row \"%1\"").arg(name);
  if (FFolderColumn)
    context += QStringLiteral(" in \"%1\"").arg(folder);
  // A row with a null name matches no key.
  const auto it = FNameColumn->IsNull() ? FKeys.constEnd() : FKeys.constFind(KeyOf(name, folder));
  // When ReportMissingObject takes the row, its files are still marked claimed.
  if (ReportMissingObject(context)) {
    if (it != FKeys.constEnd())
      for (const qsizetype file : *it)
        Index.Entry(file).Claimed = true;
    return;
  }
  if (it == FKeys.constEnd()) {
    ReportMissing(context, QStringLiteral("No file of the folder gives this name."));
    return;
  }
  const TValueDigest digest = RowDigest();
  // Several files may give one name (a.pdf and a.txt without extensions):
  // the row's is the one that holds its value.
  for (const qsizetype file : *it) {
    // Entries that are not regular files are skipped.
    if (!Index.Entry(file).Regular)
      continue;
    try {
      TRegularFile f(Index.NativePath(file), Index.ShownPath(file));
      // The sizes are compared first, so a file is read and hashed only when its size is the
      // row's.
      if (f.Size() == digest.Size && TValueDigest::Of(f, digest.PieceSize) == digest) {
        Index.Entry(file).Claimed = true;
        return;
      }
    } catch (const std::exception&) {
      // Reported below with the first file.
    }
  }
  // No file holds the value: all of them are claimed, and the mismatch is reported against the
  // first.
  for (const qsizetype file : *it)
    Index.Entry(file).Claimed = true;
  Check(context, it->front(), digest);
}

void TLobImportVerifier::AfterRun() {
  // The keys are dropped before the base class ends the run.
  FKeys.clear();
  TLobVerifier::AfterRun();
}
