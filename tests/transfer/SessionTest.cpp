#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "ULobExportSession.h"
#include "ULobImportSession.h"
#include "UMRUList.h"
#include "UMyIniFile.h"

namespace {
QString Read(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}
void Fill(TLobExportSession& s) {
  s.FromType = 1;
  s.Schema = "public";
  s.Table = "docs";
  s.Where = "id > 5\r\nand id < 9";
  s.Query = "select *\r\nfrom docs";
  s.LobField = "body";
  s.NameType = 0;
  s.NameField = "name";
  s.ExtType = 1;
  s.ExtField = "ext";
  s.Ext = ".pdf";
  s.UnloadFolder = "/tmp/out";
  s.SubFolderCreateType = 2;
  s.SubCount = 100;
  s.SubField = "folder";
}
} // namespace

TEST(TaskSession, ExportFileFormatAndRoundTrip) {
  QString f = TTestEnv::Home() + "/nightly.elt";
  TLobExportSession s;
  Fill(s);
  EXPECT_TRUE(s.IsModified());
  s.SaveToFile(f);
  EXPECT_EQ(Read(f),
            "[Export]\r\nFromType=1\r\nSchema=public\r\nTable=docs\r\nWhere=id > 5 and id < 9\r\n"
            "Query=select * from docs\r\nLobField=body\r\nNameType=0\r\nNameField=name\r\n"
            "ExtType=1\r\nExtField=ext\r\nExt=.pdf\r\nUnloadFolder=/tmp/out\r\n"
            "SubFolderCreateType=2\r\nSubCount=100\r\nSubField=folder\r\n");
  TLobExportSession l;
  l.LoadFromFile(f);
  EXPECT_EQ(l.FileName, f);
  EXPECT_EQ(l.Where, "id > 5 and id < 9");
  EXPECT_EQ(l.SubFolderCreateType, 2);
  EXPECT_EQ(l.Ext, ".pdf");
  s.Where = l.Where;
  s.Query = l.Query;
  EXPECT_TRUE(l.SameAs(s));
  EXPECT_FALSE(s.IsModified());
  s.Query = "SELECT * from docs";
  EXPECT_TRUE(s.IsModified()) << "letter case counts";
  EXPECT_EQ(l.GetTitle(), f);
  TLobExportSession blank;
  EXPECT_TRUE(blank.IsBlank());
  blank.UnloadFolder = "select a directory";
  EXPECT_TRUE(blank.IsBlank());
  EXPECT_EQ(blank.GetTitle(), "From : \r\nTo : select a directory");
  EXPECT_FALSE(l.IsBlank());
  EXPECT_FALSE(l.SameAs(TLobImportSession()));
}

TEST(TaskSession, SavingKeepsOtherSectionsAndABackup) {
  QString f = TTestEnv::Home() + "/task.elt";
  TMyIniFile(f).WriteString("SourceDB", "Server", "db1");
  TLobExportSession s;
  Fill(s);
  s.SaveToFile(f);
  s.Table = "other";
  s.SaveToFile(f);
  EXPECT_TRUE(Read(f + ".bak").contains("Table=docs\r\n"));
  EXPECT_TRUE(Read(f).contains("Table=other\r\n"));
  EXPECT_TRUE(Read(f).startsWith("[SourceDB]\r\nServer=db1\r\n"));
  auto perms = QFile::permissions(f);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
      << "a task file with a logon section is private";
}

TEST(TaskSession, OlderAndOddValues) {
  QString f = TTestEnv::Home() + "/old.elt";
  {
    TMyIniFile ini(f);
    ini.WriteString("Export", "CreateSubFolder", "1");
    ini.WriteString("Export", "NameType", "0x1");
    ini.WriteString("Export", "ExtType", "one");
  }
  TLobExportSession s;
  s.LoadFromFile(f);
  EXPECT_EQ(s.SubFolderCreateType, 1);
  EXPECT_EQ(s.NameType, 1);
  EXPECT_EQ(s.ExtType, 0);
  // Line breaks of this platform's editors are made single-line too.
  s.Where = "a = 1\nor b = 2\r";
  s.Query = "select 1\n";
  s.SaveToFile(f);
  EXPECT_TRUE(Read(f).contains("\r\nWhere=a = 1 or b = 2 \r\nQuery=select 1 \r\nLobField="));
  TMyIniFile(f).WriteString("Export", "SubFolderCreateType", "7");
  s.LoadFromFile(f);
  EXPECT_EQ(s.SubFolderCreateType, 0);

  TLobExportSession missing;
  missing.LoadFromFile(TTestEnv::Home() + "/none.elt");
  EXPECT_EQ(missing.Table, "");
  EXPECT_EQ(TMRUList("Software\\Quarnel\\Sorvanto\\ExportLobTasks").Items().first(),
            TTestEnv::Home() + "/none.elt")
      << "a missing file is still listed";
}

TEST(TaskSession, ImportFileFormat) {
  QString f = TTestEnv::Home() + "/load.ilt";
  TLobImportSession s;
  s.Schema = "public";
  s.Table = "docs";
  s.LobField = "body";
  s.LoadFolder = "/data/in";
  s.IncludeSubFolder = true;
  s.NameField = "name";
  s.HasFolderField = true;
  s.FolderField = "folder";
  s.IncludeNameExt = false;
  s.ImportType = 1;
  s.ExtType = 1;
  s.Ext = "pdf";
  s.SaveToFile(f);
  EXPECT_EQ(Read(f),
            "[Import]\r\nSchema=public\r\nTable=docs\r\nLobField=body\r\nLoadFolder=/data/in\r\n"
            "IncludeSubFolder=1\r\nNameField=name\r\nHasFolderField=1\r\n"
            "FolderField=folder\r\nIncludeNameExt=0\r\nImportType=1\r\nExtType=1\r\nExt=pdf\r\n");
  TLobImportSession l;
  TMyIniFile(f).WriteString("Import", "ImportType", "0x1");
  l.LoadFromFile(f);
  EXPECT_TRUE(l.SameAs(s));
  EXPECT_EQ(l.GetDescription(), "From : /data/in\r\nTo : docs");
}

TEST(TaskSession, RecentListsKeepTheTenNewest) {
  TLobExportSession s;
  for (int i = 1; i <= 11; ++i)
    s.SaveToFile(TTestEnv::Home() + QString("/t%1.elt").arg(i));
  s.SaveToFile(TTestEnv::Home() + "/t5.elt");
  QStringList items = TMRUList("Software\\Quarnel\\Sorvanto\\ExportLobTasks").Items();
  ASSERT_EQ(items.size(), 10);
  EXPECT_EQ(items[0], TTestEnv::Home() + "/t5.elt");
  EXPECT_EQ(items[1], TTestEnv::Home() + "/t11.elt");
  EXPECT_FALSE(items.contains(TTestEnv::Home() + "/t1.elt"));
  EXPECT_TRUE(TMRUList("Software\\Quarnel\\Sorvanto\\ImportLobTasks").Items().isEmpty());
}
