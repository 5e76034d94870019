#include "ULobExportSession.h"

#include "UMyIniFile.h"

const char* const TLobExportSession::Section = "Export";

TLobExportSession::TLobExportSession() {
  RecentList.SetKey(QStringLiteral("Software\\Quarnel\\Sorvanto\\ExportLobTasks"));
  FileFilter = QStringLiteral("Export Lob Task (*.elt)|*.elt");
  DefaultExt = QStringLiteral("elt");
}

void TLobExportSession::SetSubFolderCreateType(int value) {
  SubFolderCreateType = (value == 1 || value == 2) ? static_cast<quint8>(value) : 0;
}

bool TLobExportSession::SameAs(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TLobExportSession*>(&other);
  return o && FromType == o->FromType && Schema == o->Schema && Table == o->Table &&
         Where == o->Where && Query == o->Query && LobField == o->LobField &&
         NameType == o->NameType && NameField == o->NameField && ExtType == o->ExtType &&
         ExtField == o->ExtField && Ext == o->Ext && UnloadFolder == o->UnloadFolder &&
         SubFolderCreateType == o->SubFolderCreateType && SubCount == o->SubCount &&
         SubField == o->SubField;
}

void TLobExportSession::WriteToFile(const QString& path) const {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  ini.WriteInteger(s, QStringLiteral("FromType"), FromType);
  ini.WriteString(s, QStringLiteral("Schema"), Schema);
  ini.WriteString(s, QStringLiteral("Table"), Table);
  ini.WriteString(s, QStringLiteral("Where"), OneLine(Where));
  ini.WriteString(s, QStringLiteral("Query"), OneLine(Query));
  ini.WriteString(s, QStringLiteral("LobField"), LobField);
  ini.WriteInteger(s, QStringLiteral("NameType"), NameType);
  ini.WriteString(s, QStringLiteral("NameField"), NameField);
  ini.WriteInteger(s, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(s, QStringLiteral("ExtField"), ExtField);
  ini.WriteString(s, QStringLiteral("Ext"), Ext);
  ini.WriteString(s, QStringLiteral("UnloadFolder"), UnloadFolder);
  ini.WriteInteger(s, QStringLiteral("SubFolderCreateType"), SubFolderCreateType);
  ini.WriteInteger(s, QStringLiteral("SubCount"), SubCount);
  ini.WriteString(s, QStringLiteral("SubField"), SubField);
}

void TLobExportSession::ReadFromFile(const QString& path) {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  FromType = ini.ReadInteger(s, QStringLiteral("FromType"), 0);
  Schema = ini.ReadString(s, QStringLiteral("Schema"), QString());
  Table = ini.ReadString(s, QStringLiteral("Table"), QString());
  Where = ini.ReadString(s, QStringLiteral("Where"), QString());
  Query = ini.ReadString(s, QStringLiteral("Query"), QString());
  LobField = ini.ReadString(s, QStringLiteral("LobField"), QString());
  NameType = ini.ReadInteger(s, QStringLiteral("NameType"), 0);
  NameField = ini.ReadString(s, QStringLiteral("NameField"), QString());
  ExtType = ini.ReadInteger(s, QStringLiteral("ExtType"), 0);
  ExtField = ini.ReadString(s, QStringLiteral("ExtField"), QString());
  Ext = ini.ReadString(s, QStringLiteral("Ext"), QString());
  UnloadFolder = ini.ReadString(s, QStringLiteral("UnloadFolder"), QString());
  int sub = ini.ReadInteger(s, QStringLiteral("SubFolderCreateType"), -1);
  // Older task files only knew whether to make sub-folders at all.
  if (sub == -1)
    sub = ini.ReadBool(s, QStringLiteral("CreateSubFolder"), false) ? 1 : 0;
  SetSubFolderCreateType(sub);
  SubCount = ini.ReadInteger(s, QStringLiteral("SubCount"), 0);
  SubField = ini.ReadString(s, QStringLiteral("SubField"), QString());
}

bool TLobExportSession::IsBlank() const {
  return FileName.isEmpty() && IsBlankFolder(UnloadFolder);
}

std::unique_ptr<TTaskSession> TLobExportSession::CreateSameKind() const {
  return std::make_unique<TLobExportSession>();
}

QString TLobExportSession::GetDescription() const {
  QString from = FromType == 0   ? QStringLiteral("From : ") + Table
                 : FromType == 1 ? QStringLiteral("From : ") + Query
                                 : QString();
  return from + QStringLiteral("\r\nTo : ") + UnloadFolder;
}
