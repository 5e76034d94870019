#include "ULobImportSession.h"

#include "UMyIniFile.h"

const char* const TLobImportSession::Section = "Import";

TLobImportSession::TLobImportSession() {
  RecentList.SetKey(QStringLiteral("Software\\Quarnel\\Sorvanto\\ImportLobTasks"));
  FileFilter = QStringLiteral("Import Lob Task (*.ilt)|*.ilt");
  DefaultExt = QStringLiteral("ilt");
}

bool TLobImportSession::SameAs(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TLobImportSession*>(&other);
  return o && Schema == o->Schema && Table == o->Table && LobField == o->LobField &&
         NameField == o->NameField && FolderField == o->FolderField &&
         LoadFolder == o->LoadFolder && Ext == o->Ext && ImportType == o->ImportType &&
         ExtType == o->ExtType && IncludeSubFolder == o->IncludeSubFolder &&
         IncludeNameExt == o->IncludeNameExt && HasFolderField == o->HasFolderField;
}

void TLobImportSession::WriteToFile(const QString& path) const {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  ini.WriteString(s, QStringLiteral("Schema"), Schema);
  ini.WriteString(s, QStringLiteral("Table"), Table);
  ini.WriteString(s, QStringLiteral("LobField"), LobField);
  ini.WriteString(s, QStringLiteral("LoadFolder"), LoadFolder);
  ini.WriteBool(s, QStringLiteral("IncludeSubFolder"), IncludeSubFolder);
  ini.WriteString(s, QStringLiteral("NameField"), NameField);
  ini.WriteBool(s, QStringLiteral("HasFolderField"), HasFolderField);
  ini.WriteString(s, QStringLiteral("FolderField"), FolderField);
  ini.WriteBool(s, QStringLiteral("IncludeNameExt"), IncludeNameExt);
  ini.WriteInteger(s, QStringLiteral("ImportType"), ImportType);
  ini.WriteInteger(s, QStringLiteral("ExtType"), ExtType);
  ini.WriteString(s, QStringLiteral("Ext"), Ext);
}

void TLobImportSession::ReadFromFile(const QString& path) {
  TMyIniFile ini = IniOf(path);
  const QString s = QLatin1String(Section);
  Schema = ini.ReadString(s, QStringLiteral("Schema"), QString());
  Table = ini.ReadString(s, QStringLiteral("Table"), QString());
  LobField = ini.ReadString(s, QStringLiteral("LobField"), QString());
  LoadFolder = ini.ReadString(s, QStringLiteral("LoadFolder"), QString());
  IncludeSubFolder = ini.ReadBool(s, QStringLiteral("IncludeSubFolder"), false);
  NameField = ini.ReadString(s, QStringLiteral("NameField"), QString());
  HasFolderField = ini.ReadBool(s, QStringLiteral("HasFolderField"), false);
  FolderField = ini.ReadString(s, QStringLiteral("FolderField"), QString());
  IncludeNameExt = ini.ReadBool(s, QStringLiteral("IncludeNameExt"), false);
  ImportType = ini.ReadInteger(s, QStringLiteral("ImportType"), 0);
  ExtType = ini.ReadInteger(s, QStringLiteral("ExtType"), 0);
  Ext = ini.ReadString(s, QStringLiteral("Ext"), QString());
}

bool TLobImportSession::IsBlank() const {
  return FileName.isEmpty() && IsBlankFolder(LoadFolder);
}

std::unique_ptr<TTaskSession> TLobImportSession::CreateSameKind() const {
  return std::make_unique<TLobImportSession>();
}

QString TLobImportSession::GetDescription() const {
  return QStringLiteral("From : ") + LoadFolder + QStringLiteral("\r\nTo : ") + Table;
}
