/*
 * Holds the settings of an export job and keeps them in the "Export" section of an .elt task file.
 * WriteToFile stores every setting, and ReadFromFile reads them back, parsing every choice,
 * number, boolean and the folder into locals before any member is assigned. A key that fails to
 * parse therefore leaves those members as they were. CheckRunnable refuses settings a run could
 * not use, and SameAs compares every setting with those of another session of this kind.
 */
#include "ULobExportSession.h"

#include "UMyIniFile.h"
#include "UStringUtils.h"
#include "UTaskFileReader.h"

// The section name used both for writing and for reading, so the two always agree.
const char* const TLobExportSession::Section = "Export";

TLobExportSession::TLobExportSession() {
  RecentList.SetKey(QStringLiteral("Software\\Quarnel\\Sorvanto\\ExportLobTasks"));
  FileFilter = QStringLiteral("Export Lob Task (*.elt)|*.elt");
  DefaultExt = QStringLiteral("elt");
}

void TLobExportSession::SetSubFolderCreateType(int value) {
  // Any out-of-range kind collapses to 0: 2 stays 2, while 3 or -1 is stored as 0, meaning no
  // sub-folders.
  SubFolderCreateType = (value == 1 || value == 2) ? static_cast<quint8>(value) : 0;
}

bool TLobExportSession::SameAs(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TLobExportSession*>(&other);
  // dynamic_cast gives null for a session of any other kind, so such a session never compares
  // equal.
  return o && FromType == o->FromType && Schema == o->Schema && Table == o->Table &&
         Where == o->Where && Query == o->Query && LobField == o->LobField &&
         NameType == o->NameType && NameField == o->NameField && ExtType == o->ExtType &&
         ExtField == o->ExtField && Ext == o->Ext && UnloadFolder == o->UnloadFolder &&
         SubFolderCreateType == o->SubFolderCreateType && SubCount == o->SubCount &&
         SubField == o->SubField && SubFolderPath == o->SubFolderPath &&
         StripPrefix == o->StripPrefix && SkipSameSize == o->SkipSameSize &&
         LargeObject == o->LargeObject && WriteChecksums == o->WriteChecksums &&
         Verify == o->Verify;
}

void TLobExportSession::WriteToFile(const QString& path) const {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  ini.WriteInteger(s, QStringLiteral("FromType"), FromType);
  ini.WriteString(s, QStringLiteral("Schema"), Schema);
  ini.WriteString(s, QStringLiteral("Table"), Table);
  // An ini value ends at its line end, so the condition and the query are flattened to one line
  // before they are stored.
  ini.WriteString(s, QStringLiteral("Where"), OneLine(Where));
  ini.WriteString(s, QStringLiteral("Query"), OneLine(Query));
  ini.WriteString(s, QStringLiteral("LobField"), LobField);
  ini.WriteInteger(s, QStringLiteral("NameType"), NameType);
  ini.WriteString(s, QStringLiteral("NameField"), NameField);
  ini.WriteInteger(s, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(s, QStringLiteral("ExtField"), ExtField);
  ini.WriteString(s, QStringLiteral("Ext"), Ext);
  // The folder is stored through StoredPath with the task file's path and its key. ReadFromFile
  // restores it through Path and SetLoadedPaths.
  ini.WriteString(s, QStringLiteral("UnloadFolder"),
                  StoredPath(path, QStringLiteral("UnloadFolder"), UnloadFolder));
  ini.WriteInteger(s, QStringLiteral("SubFolderCreateType"), SubFolderCreateType);
  ini.WriteInteger(s, QStringLiteral("SubCount"), SubCount);
  ini.WriteString(s, QStringLiteral("SubField"), SubField);
  WriteOptionalBool(ini, s, QStringLiteral("SkipSameSize"), SkipSameSize);
  // The header says that when this key is missing, the run detects the kind itself, so
  // LargeObjectDetect is handed over as the option's default.
  WriteOptionalInteger(ini, s, QStringLiteral("LargeObject"), LargeObject, LargeObjectDetect);
  WriteOptionalBool(ini, s, QStringLiteral("SubFolderPath"), SubFolderPath);
  WriteOptionalText(ini, s, QStringLiteral("StripPrefix"), StripPrefix);
  WriteOptionalBool(ini, s, QStringLiteral("WriteChecksums"), WriteChecksums);
  WriteOptionalBool(ini, s, QStringLiteral("Verify"), Verify);
}

void TLobExportSession::ReadFromFile(const QString& path) {
  const TTaskFileReader r(path, QLatin1String(Section));
  // The names follow the order of the values in the header: index 0 is table and index 1 is query.
  // The same holds for NameType and ExtType below.
  const int fromType =
      r.Choice(QStringLiteral("FromType"), {QStringLiteral("table"), QStringLiteral("query")});
  const int nameType = r.Choice(QStringLiteral("NameType"),
                                {QStringLiteral("name column"), QStringLiteral("serial number")});
  const int extType = r.Choice(QStringLiteral("ExtType"),
                               {QStringLiteral("extension column"),
                                QStringLiteral("fixed extension"), QStringLiteral("from content")});
  int subType = 0;
  if (r.HasValue(QStringLiteral("SubFolderCreateType"))) {
    subType = r.Choice(QStringLiteral("SubFolderCreateType"),
                       {QStringLiteral("none"), QStringLiteral("every SubCount rows"),
                        QStringLiteral("per SubField value")});
    // The older key may stand beside it; the newer one wins.
    r.Text(QStringLiteral("CreateSubFolder"));
  } else {
    // Older task files only knew whether to make sub-folders at all.
    subType = r.Boolean(QStringLiteral("CreateSubFolder")) ? 1 : 0;
  }
  // Still parsing into locals, so a bad value here leaves the session untouched.
  const int subCount = r.Integer(QStringLiteral("SubCount"));
  const bool skipSameSize = r.Boolean(QStringLiteral("SkipSameSize"));
  const bool subFolderPath = r.Boolean(QStringLiteral("SubFolderPath"));
  const int largeObject = ReadLargeObject(r);
  const bool writeChecksums = r.Boolean(QStringLiteral("WriteChecksums"));
  const bool verify = r.Boolean(QStringLiteral("Verify"));
  const TTaskFileReader::TPath folder = r.Path(QStringLiteral("UnloadFolder"), true);

  // Assignment begins here; every value that could be refused has already been parsed above.
  FromType = fromType;
  Schema = r.Text(QStringLiteral("Schema"));
  Table = r.Text(QStringLiteral("Table"));
  Where = r.Text(QStringLiteral("Where"));
  Query = r.Text(QStringLiteral("Query"));
  LobField = r.Text(QStringLiteral("LobField"));
  NameType = nameType;
  NameField = r.Text(QStringLiteral("NameField"));
  ExtType = extType;
  ExtField = r.Text(QStringLiteral("ExtField"));
  Ext = r.Text(QStringLiteral("Ext"));
  // The member takes the path as it will be used. SetLoadedPaths keeps, per key, the path as
  // written in the file together with its note.
  UnloadFolder = folder.Used;
  SetLoadedPaths(path,
                 {{QStringLiteral("UnloadFolder"), folder.Written, folder.Used, folder.Note}});
  // Goes through the setter, which stores anything but 1 and 2 as 0.
  SetSubFolderCreateType(subType);
  SubCount = subCount;
  SubField = r.Text(QStringLiteral("SubField"));
  SubFolderPath = subFolderPath;
  StripPrefix = r.Text(QStringLiteral("StripPrefix"));
  SkipSameSize = skipSameSize;
  LargeObject = largeObject;
  WriteChecksums = writeChecksums;
  Verify = verify;
  // Keys the reader was never asked for stay in UnknownKeys.
  UnknownKeys = r.UnknownKeys();
}

void TLobExportSession::CheckRunnable() const {
  // Only FromType 1 needs a query; every other value is treated as a table export and needs Table.
  if (FromType == 1)
    RequireValue(QStringLiteral("Query"), Query,
                 QStringLiteral("FromType=1 exports the rows of a query"));
  else
    RequireValue(QStringLiteral("Table"), Table,
                 QStringLiteral("FromType=0 exports the rows of a table"));
  RequireValue(QStringLiteral("LobField"), LobField,
               QStringLiteral("it names the column whose values are written"));
  if (NameType == 0)
    RequireValue(QStringLiteral("NameField"), NameField,
                 QStringLiteral("NameType=0 takes the file names from that column"));
  if (ExtType == 0)
    RequireValue(QStringLiteral("ExtField"), ExtField,
                 QStringLiteral("ExtType=0 takes the extensions from that column"));
  // The folder is trimmed first, so a value of blanks alone counts as no folder.
  if (IsBlankFolder(Trim(UnloadFolder)))
    RefuseTask(QStringLiteral("UnloadFolder names no folder; it is the folder the files go to"));
  // For example, kind 1 with SubCount 0 is refused here. The exporter's BeforeRun refuses the same
  // case, because it would divide by zero.
  if (SubFolderCreateType == 1 && SubCount < 1)
    RefuseTask(QStringLiteral("SubCount=%1, it must be at least 1 with SubFolderCreateType=1")
                   .arg(SubCount));
  if (SubFolderCreateType == 2)
    RequireValue(QStringLiteral("SubField"), SubField,
                 QStringLiteral("SubFolderCreateType=2 makes a sub-folder per value of that "
                                "column"));
}

bool TLobExportSession::IsBlank() const {
  // A session counts as blank only when it was loaded from no file and names no folder.
  return FileName.isEmpty() && IsBlankFolder(UnloadFolder);
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateSameKind() const {
  return std::make_unique<TLobExportSession>();
}

QString TLobExportSession::GetDescription() const {
  // A FromType other than 0 or 1 gives an empty From part, so the description starts with the line
  // break before "To : ".
  QString from = FromType == 0   ? QStringLiteral("From : ") + Table
                 : FromType == 1 ? QStringLiteral("From : ") + Query
                                 : QString();
  return from + QStringLiteral("\r\nTo : ") + UnloadFolder;
}

QStringList TLobExportSession::PathNotes() const {
  return PathNote(QStringLiteral("UnloadFolder"), UnloadFolder);
}
