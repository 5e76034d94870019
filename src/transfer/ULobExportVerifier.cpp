/*
 * Checks an export folder against the rows the export would write. BeforeRun checks the session
 * and indexes the folder, leaving out the export's temporary files. It then describes the row
 * select to learn how the value column is read, and opens the row digests together with the name,
 * extension and sub-folder columns. For each row, ConvertCurrentRecord builds the file's path with
 * the exporter's own naming helpers, finds that path in the index, and either checks the file
 * against the row's digest or reports it missing. SetSession must be given an export session
 * before the run.
 */
#include "ULobExportVerifier.h"

#include <QFile>

#include "UChecksumFile.h"
#include "UContentType.h"
#include "UDBDictionary.h"
#include "UException.h"
#include "UExportFiles.h"
#include "UExportStatements.h"
#include "UFileUtils.h"
#include "ULargeObjectColumn.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "UPgField.h"
#include "UPgQuery.h"
#include "UPgTypeMap.h"
#include "URegularFile.h"
#include "UStringUtils.h"

void TLobExportVerifier::SetSession(TTaskSession* session) {
  auto* exportSession = dynamic_cast<TLobExportSession*>(session);
  // A session of another kind throws the invalid-cast error; null clears both pointers.
  if (session && !exportSession)
    throw Exception(InvalidCastMessage());
  ExportSession = exportSession;
  Session = session;
}

QString TLobExportVerifier::BuildRowSelect() const {
  const TLobExportSession& s = *ExportSession;
  const TExportStatements statements(s, *Catalog());
  // A query export is checked against exactly the select the export runs.
  if (statements.UsesQuery())
    return statements.BuildExportSelect();
  // The export's columns, each once: the values are hashed, never sent.
  const TDBDictionary* catalog = Catalog();
  QStringList columns{catalog->QuoteName(s.LobField)};
  if (s.NameType == 0)
    columns << catalog->QuoteName(s.NameField);
  if (s.ExtType == 0)
    columns << catalog->QuoteName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    columns << catalog->QuoteName(s.SubField);
  // If, for example, NameField equals LobField, the column is selected once.
  columns.removeDuplicates();
  const QString sql = TExportStatements::AppendWhere(
      QStringLiteral("select ") + columns.join(u',') + QStringLiteral(" from ") +
          catalog->QualifiedName(s.Schema, s.Table),
      s.Where);
  // A trailing semicolon is dropped, since the select is later reached through the sv_q alias used
  // for the columns below.
  return sql.endsWith(u';') ? sql.chopped(1) : sql;
}

void TLobExportVerifier::BeforeRun() {
  if (!ExportSession)
    throw Exception(QStringLiteral("No export session is set."));
  Session = ExportSession;
  TLobVerifier::BeforeRun();
  // Cleared first, so no pointer into a previous run's query survives a setup that throws.
  FNameColumn = FExtColumn = FSubColumn = nullptr;
  const TLobExportSession& s = *ExportSession;
  FFolderPath = TExportFolderPath(s.SubFolderPath, s.StripPrefix);
  if (Trim(s.UnloadFolder).isEmpty())
    throw Exception(QStringLiteral("The task names no folder to check."));
  if (s.SubFolderCreateType == 1 && s.SubCount < 1)
    throw Exception(QStringLiteral("The number of rows per sub-folder must be at least 1."));
  Index.Scan(s.UnloadFolder, [](const QByteArray& name) {
    // A run of the export going on, or killed, leaves its temporary files.
    return TExportFiles::TempNamePid(name) >= 0;
  });
  // The index entry of the checksum list, or -1 when there is none. MayBeUnnamed lets this file
  // stand without a row.
  FChecksums = Index.Find(QByteArray(TChecksumFile::FileName));

  const QString select = BuildRowSelect();
  // Decided before the query is set here, because for a query export the detection itself sets and
  // describes the same query.
  const bool largeObjects = TLobExporter::IsLargeObjectColumn(*this, s);
  TPgQuery* q = DBQuery();
  q->Close();
  q->SetSQL(select);
  q->Describe();
  // A column of values must be one of bytes or text.
  const TValueDigest::TSource source =
      SourceOf(largeObjects ? *q->FieldByName(s.LobField) : *LobFieldByName(s.LobField),
               largeObjects, s.LobField);

  const TDBDictionary* catalog = Catalog();
  const auto column = [&](const QString& name) {
    return QStringLiteral("sv_q.") + catalog->QuoteName(name);
  };
  QStringList columns;
  if (s.NameType == 0)
    columns << column(s.NameField);
  if (s.ExtType == 0)
    columns << column(s.ExtField);
  if (s.SubFolderCreateType == 2)
    columns << column(s.SubField);

  // Serial names and folders per count follow the rows' order.
  OpenDigests(select, columns, source, column(s.LobField),
              !TExportStatements(s, *catalog).UsesQuery(),
              s.NameType == 0 && s.SubFolderCreateType != 1);
  if (s.NameType == 0)
    FNameColumn = q->FieldByName(s.NameField);
  if (s.ExtType == 0)
    FExtColumn = q->FieldByName(s.ExtField);
  if (s.SubFolderCreateType == 2)
    FSubColumn = q->FieldByName(s.SubField);
}

QString TLobExportVerifier::ExtensionOf(qsizetype file, const QString& fallback) {
  // A non-regular entry gives no extension, so it can only match the bare name.
  if (!Index.Entry(file).Regular)
    return QString();
  TRegularFile f(Index.NativePath(file), Index.ShownPath(file));
  // The extension comes from the first HeadSize bytes. The flag tells whether the file goes on
  // past them.
  const QByteArray head = f.Head(TContentType::HeadSize);
  return TLobExporter::CleanExtension(
      TLobExporter::ContentExtension(head, f.Size() > head.size(), fallback));
}

qsizetype TLobExportVerifier::FindByContent(const QString& folder, const QString& name,
                                            const QString& fallback) {
  // The file is name.extension, or name alone for no extension, with the
  // name made safe as the export makes it.
  const QByteArray stem = QFile::encodeName(folder + TLobExporter::FileNameOf(name, {}));
  // The candidates are the stem with any extension, then the stem alone.
  std::vector<qsizetype> candidates = Index.WithStem(stem);
  if (const qsizetype bare = Index.Find(stem); bare >= 0)
    candidates.push_back(bare);
  for (const qsizetype file : candidates) {
    try {
      const QString expected = folder + TLobExporter::FileNameOf(name, ExtensionOf(file, fallback));
      // A candidate counts only when the name its own content gives is its real name. For example,
      // report.png whose content reads as another type expects another name and is passed over.
      if (QFile::encodeName(expected) == Index.Path(file))
        return file;
    } catch (const std::exception&) {
      // A file that cannot be read is no candidate.
    }
  }
  return -1;
}

void TLobExportVerifier::ConvertCurrentRecord() {
  const TLobExportSession& s = *ExportSession;
  const QString context = QStringLiteral("Serial: ") + QString::number(RecordNo());
  // Serial names use RecordNo, which is 1-based.
  const QString name = TLobExporter::RowFileName(s, s.NameType != 0 ? QString::number(RecordNo())
                                                                    : FNameColumn->AsString());
  QString folder = TLobExporter::SubFolder(s, FFolderPath, RecordNo(),
                                           FSubColumn ? FSubColumn->AsString() : QString());
  // A trailing slash lets folder plus file name form the relative path; an empty folder adds
  // nothing.
  if (!folder.isEmpty())
    folder += u'/';
  const TValueDigest digest = RowDigest();
  qsizetype file = -1;
  QString expected;
  if (s.ExtType == 2) {
    file = FindByContent(folder, name, TLobExporter::CleanExtension(StripLeadingDot(s.Ext)));
    // For content-based extensions the path in the report shows "*" in place of the unknown
    // extension.
    expected = folder + TLobExporter::FileNameOf(name, QStringLiteral("*"));
  } else {
    const QString extension = StripLeadingDot(s.ExtType != 0 ? s.Ext : FExtColumn->AsString());
    expected = folder + TLobExporter::FileNameOf(name, TLobExporter::CleanExtension(extension));
    file = Index.Find(QFile::encodeName(expected));
  }
  // When the row's object is reported missing, the row ends here. A file that was found is still
  // claimed, so it is not left over as an extra file.
  if (ReportMissingObject(context)) {
    if (file >= 0)
      Index.Entry(file).Claimed = true;
    return;
  }
  if (file < 0) {
    ReportMissing(context, QStringLiteral("The file %1 is missing%2.")
                               .arg(s.UnloadFolder + u'/' + expected,
                                    s.ExtType == 2 ? QStringLiteral(" (with the extension its "
                                                                    "content gives)")
                                                   : QString()));
    return;
  }
  // The file exists, so its content is compared with the row's digest.
  Check(context, file, digest);
}
