/*
 * Holds the settings of one import task and moves them between the object and the "Import" section
 * of a task file. WriteToFile writes every setting under the keys ReadFromFile reads, with the
 * later keys going through the optional writers. ReadFromFile reads and checks every value that
 * can be refused before it assigns any member. SameAs compares every stored setting. CheckRunnable
 * refuses a task that lacks a value the run needs. IsBlank, GetDescription and PathNotes each
 * report on the session's current values.
 */
#include "ULobImportSession.h"

#include "UMyIniFile.h"
#include "UStringUtils.h"
#include "UTaskFileReader.h"

// The writer and the reader both use this one name, so a task written here is read back from the
// same section.
const char* const TLobImportSession::Section = "Import";

TLobImportSession::TLobImportSession() {
  // Recent tasks of this kind are kept under their own key; the filter and the default extension
  // tie the file dialogs to ".ilt" files.
  RecentList.SetKey(QStringLiteral("Software\\Quarnel\\Sorvanto\\ImportLobTasks"));
  FileFilter = QStringLiteral("Import Lob Task (*.ilt)|*.ilt");
  DefaultExt = QStringLiteral("ilt");
}

bool TLobImportSession::SameAs(const TTaskSession& other) const {
  // A session of another kind gives a null cast, and the && stops there, so it never equals this
  // one; FileName is not compared.
  auto* o = dynamic_cast<const TLobImportSession*>(&other);
  return o && Schema == o->Schema && Table == o->Table && LobField == o->LobField &&
         NameField == o->NameField && FolderField == o->FolderField &&
         LoadFolder == o->LoadFolder && Ext == o->Ext && ImportType == o->ImportType &&
         ExtType == o->ExtType && IncludeSubFolder == o->IncludeSubFolder &&
         IncludeNameExt == o->IncludeNameExt && HasFolderField == o->HasFolderField &&
         FolderRelative == o->FolderRelative && SkipExistingNames == o->SkipExistingNames &&
         LargeObject == o->LargeObject && BatchCommit == o->BatchCommit &&
         BatchFiles == o->BatchFiles && BatchMiB == o->BatchMiB &&
         ContentTypeField == o->ContentTypeField && Verify == o->Verify;
}

void TLobImportSession::WriteToFile(const QString& path) const {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  ini.WriteString(s, QStringLiteral("Schema"), Schema);
  ini.WriteString(s, QStringLiteral("Table"), Table);
  ini.WriteString(s, QStringLiteral("LobField"), LobField);
  // LoadFolder goes through StoredPath with the task file's path and its key rather than being
  // written as it is; ReadFromFile reads it back through r.Path.
  ini.WriteString(s, QStringLiteral("LoadFolder"),
                  StoredPath(path, QStringLiteral("LoadFolder"), LoadFolder));
  ini.WriteBool(s, QStringLiteral("IncludeSubFolder"), IncludeSubFolder);
  ini.WriteString(s, QStringLiteral("NameField"), NameField);
  ini.WriteBool(s, QStringLiteral("HasFolderField"), HasFolderField);
  ini.WriteString(s, QStringLiteral("FolderField"), FolderField);
  ini.WriteBool(s, QStringLiteral("IncludeNameExt"), IncludeNameExt);
  ini.WriteInteger(s, QStringLiteral("ImportType"), ImportType);
  ini.WriteInteger(s, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(s, QStringLiteral("Ext"), Ext);
  // Each of the later keys is given the value it falls back to: LargeObjectDetect,
  // DefaultBatchFiles (500) or DefaultBatchMiB (64).
  WriteOptionalBool(ini, s, QStringLiteral("SkipExistingNames"), SkipExistingNames);
  WriteOptionalInteger(ini, s, QStringLiteral("LargeObject"), LargeObject, LargeObjectDetect);
  WriteOptionalBool(ini, s, QStringLiteral("BatchCommit"), BatchCommit);
  WriteOptionalInteger(ini, s, QStringLiteral("BatchFiles"), BatchFiles, DefaultBatchFiles);
  WriteOptionalInteger(ini, s, QStringLiteral("BatchMiB"), BatchMiB, DefaultBatchMiB);
  WriteOptionalBool(ini, s, QStringLiteral("FolderRelative"), FolderRelative);
  WriteOptionalString(ini, s, QStringLiteral("ContentTypeField"), ContentTypeField);
  WriteOptionalBool(ini, s, QStringLiteral("Verify"), Verify);
}

void TLobImportSession::ReadFromFile(const QString& path) {
  const TTaskFileReader r(path, QLatin1String(Section));
  const bool includeSubFolder = r.Boolean(QStringLiteral("IncludeSubFolder"));
  const bool hasFolderField = r.Boolean(QStringLiteral("HasFolderField"));
  const bool includeNameExt = r.Boolean(QStringLiteral("IncludeNameExt"));
  const bool folderRelative = r.Boolean(QStringLiteral("FolderRelative"));
  const bool skipExistingNames = r.Boolean(QStringLiteral("SkipExistingNames"));
  // A missing LargeObject key leaves LargeObjectDetect, so the run finds out when it starts.
  const int largeObject = ReadLargeObject(r);
  const bool batchCommit = r.Boolean(QStringLiteral("BatchCommit"));
  // A missing BatchFiles or BatchMiB key gives 500 or 64.
  const int batchFiles = r.Integer(QStringLiteral("BatchFiles"), DefaultBatchFiles);
  const int batchMiB = r.Integer(QStringLiteral("BatchMiB"), DefaultBatchMiB);
  // A batch of no files would never commit.
  if (batchFiles < 1)
    r.RefuseValue(QStringLiteral("BatchFiles"), QStringLiteral("a whole number of at least 1"));
  // The importer turns BatchMiB into bytes with a shift of 20, so 64 gives 67,108,864; zero or
  // less is refused.
  if (batchMiB < 1)
    r.RefuseValue(QStringLiteral("BatchMiB"), QStringLiteral("a whole number of at least 1"));
  // The choices are listed in the order of ImportType's values: 0 insert, 1 update.
  const int importType =
      r.Choice(QStringLiteral("ImportType"), {QStringLiteral("insert"), QStringLiteral("update")});
  const int extType =
      r.Choice(QStringLiteral("ExtType"), {QStringLiteral("all files"), QStringLiteral("custom")});
  // The member takes only folder.Used; all three parts of the path are handed on to SetLoadedPaths
  // below.
  const TTaskFileReader::TPath folder = r.Path(QStringLiteral("LoadFolder"), true);
  const bool verify = r.Boolean(QStringLiteral("Verify"));

  Schema = r.Text(QStringLiteral("Schema"));
  Table = r.Text(QStringLiteral("Table"));
  LobField = r.Text(QStringLiteral("LobField"));
  LoadFolder = folder.Used;
  IncludeSubFolder = includeSubFolder;
  NameField = r.Text(QStringLiteral("NameField"));
  HasFolderField = hasFolderField;
  FolderField = r.Text(QStringLiteral("FolderField"));
  FolderRelative = folderRelative;
  IncludeNameExt = includeNameExt;
  ImportType = importType;
  ExtType = extType;
  Ext = r.Text(QStringLiteral("Ext"));
  SkipExistingNames = skipExistingNames;
  LargeObject = largeObject;
  BatchCommit = batchCommit;
  BatchFiles = batchFiles;
  BatchMiB = batchMiB;
  ContentTypeField = r.Text(QStringLiteral("ContentTypeField"));
  Verify = verify;
  // The folder as written in the file, as used and its note stay together under the key
  // "LoadFolder".
  SetLoadedPaths(path, {{QStringLiteral("LoadFolder"), folder.Written, folder.Used, folder.Note}});
  // Keys this reader did not take are kept on the session.
  UnknownKeys = r.UnknownKeys();
}

void TLobImportSession::CheckRunnable() const {
  // Schema may be empty; Table, LobField and NameField may not.
  RequireValue(QStringLiteral("Table"), Table,
               QStringLiteral("it names the table the files go into"));
  RequireValue(QStringLiteral("LobField"), LobField,
               QStringLiteral("it names the column that takes the files"));
  // The reason given follows ImportType: an insert stores the name in NameField, while an update
  // finds its row by it.
  RequireValue(QStringLiteral("NameField"), NameField,
               ImportType == 0 ? QStringLiteral("it takes each file's name")
                               : QStringLiteral("it is matched against each file's name"));
  // LoadFolder is trimmed first, so a folder given as spaces is refused as well.
  if (IsBlankFolder(Trim(LoadFolder)))
    RefuseTask(QStringLiteral("LoadFolder names no folder; it is the folder the files come from"));
  // FolderField is needed only when HasFolderField is set.
  if (HasFolderField)
    RequireValue(QStringLiteral("FolderField"), FolderField,
                 QStringLiteral("HasFolderField=1 stores each file's folder in that column"));
}

bool TLobImportSession::IsBlank() const {
  // Unlike CheckRunnable, this does not trim LoadFolder.
  return FileName.isEmpty() && IsBlankFolder(LoadFolder);
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateSameKind() const {
  return std::make_unique<TLobImportSession>();
}

QString TLobImportSession::GetDescription() const {
  // LoadFolder "in" and Table "docs" give "From : in", a CRLF, then "To : docs".
  return QStringLiteral("From : ") + LoadFolder + QStringLiteral("\r\nTo : ") + Table;
}

QStringList TLobImportSession::PathNotes() const {
  return PathNote(QStringLiteral("LoadFolder"), LoadFolder);
}
