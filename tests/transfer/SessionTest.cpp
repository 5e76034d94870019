/*
 * Tests how export and import task sessions save to and load from INI-style task files with CRLF
 * line endings, all under the scratch folder `TTestEnv::Home()`. The tests check the exact key
 * order, round trips through `LoadFromFile` and `SaveToFile`, and comparison through `SameAs` and
 * `IsModified`. They also check the backup and private permissions left by a save, tolerant
 * reading of older keys and switch spellings, and refusal of values that do not fit their key.
 * Saves and loads record the file's absolute path in a recent list for each kind of task, and the
 * tests read those lists back through `TMRUList`.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestEnv.h"
#include "UException.h"
#include "ULobExportSession.h"
#include "ULobImportSession.h"
#include "UMRUList.h"
#include "UMyIniFile.h"

namespace {
// Reads a whole file as UTF-8 text. The open is not checked, so an unreadable file yields an empty
// string and the `contains` or `startsWith` checks that follow fail.
QString Read(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  return QString::fromUtf8(file.readAll());
}
// Sets every classic export field away from its default. `Where` and `Query` carry CRLF breaks, so
// the saved file shows how multi-line text is flattened.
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
  // A filled session that was never saved or loaded counts as modified.
  EXPECT_TRUE(s.IsModified());
  s.SaveToFile(f);
  // Each CRLF inside `Where` and `Query` is written as one space: "id > 5\r\nand id < 9" becomes
  // "id > 5 and id < 9". Keys follow a fixed order under the single `[Export]` section.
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
  // `s` still holds the multi-line text, so the flattened values are copied back before comparing.
  // After that `s` matches what it last saved and is no longer modified.
  s.Where = l.Where;
  s.Query = l.Query;
  EXPECT_TRUE(l.SameAs(s));
  EXPECT_FALSE(s.IsModified());
  s.Query = "SELECT * from docs";
  EXPECT_TRUE(s.IsModified()) << "letter case counts";
  EXPECT_EQ(l.GetTitle(), f);
  // A default session is blank, and the folder placeholder text does not change that. Without a
  // file name, the title falls back to the "From / To" description.
  TLobExportSession blank;
  EXPECT_TRUE(blank.IsBlank());
  blank.UnloadFolder = "select a directory";
  EXPECT_TRUE(blank.IsBlank());
  EXPECT_EQ(blank.GetTitle(), "From : \r\nTo : select a directory");
  EXPECT_FALSE(l.IsBlank());
  // An import session never equals an export session, even when compared against a loaded one.
  EXPECT_FALSE(l.SameAs(TLobImportSession()));
}

TEST(TaskSession, SavingKeepsOtherSectionsAndABackup) {
  QString f = TTestEnv::Home() + "/task.elt";
  // Writes a `[SourceDB]` logon section first, so the saves that follow must keep it in place at
  // the top of the file.
  TMyIniFile(f).WriteString("SourceDB", "Server", "db1");
  TLobExportSession s;
  Fill(s);
  s.SaveToFile(f);
  s.Table = "other";
  // The second save turns the first file into `task.elt.bak`, which still says `Table=docs`.
  s.SaveToFile(f);
  EXPECT_TRUE(Read(f + ".bak").contains("Table=docs\r\n"));
  EXPECT_TRUE(Read(f).contains("Table=other\r\n"));
  EXPECT_TRUE(Read(f).startsWith("[SourceDB]\r\nServer=db1\r\n"));
  // Because the file holds a logon section, the save leaves it unreadable to group and others.
  auto perms = QFile::permissions(f);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
      << "a task file with a logon section is private";
}

TEST(TaskSession, OlderAndOddValues) {
  QString f = TTestEnv::Home() + "/old.elt";
  {
    TMyIniFile ini(f);
    // Writes only old or odd spellings: the older `CreateSubFolder` key, a hexadecimal `NameType`
    // and an empty `ExtType`.
    ini.WriteString("Export", "CreateSubFolder", "1");
    ini.WriteString("Export", "NameType", "0x1");
    ini.WriteString("Export", "ExtType", "");
  }
  TLobExportSession s;
  s.LoadFromFile(f);
  EXPECT_EQ(s.SubFolderCreateType, 1) << "the older key counts while the newer one is absent";
  EXPECT_EQ(s.NameType, 1);
  EXPECT_EQ(s.ExtType, 0) << "an empty value keeps the default";
  // Line breaks of this platform's editors are made single-line too.
  s.Where = "a = 1\nor b = 2\r";
  s.Query = "select 1\n";
  s.SaveToFile(f);
  EXPECT_TRUE(Read(f).contains("\r\nWhere=a = 1 or b = 2 \r\nQuery=select 1 \r\nLobField="));
  // With both keys in the file, `SubFolderCreateType` decides and `CreateSubFolder=1` is ignored.
  TMyIniFile(f).WriteString("Export", "SubFolderCreateType", "0");
  s.LoadFromFile(f);
  EXPECT_EQ(s.SubFolderCreateType, 0) << "the newer key wins over CreateSubFolder=1";
}

// A value that does not fit its key fails the load with a message that
// names the key and the value, and leaves the session and the recent list
// as they were.
TEST(TaskSession, ValuesThatDoNotFitTheirKeyAreRefused) {
  // A folder and a FIFO carry task-file names, so the load must refuse paths that exist but are
  // not regular files.
  const QString dir = TTestEnv::Home() + "/refused";
  QDir().mkpath(dir + "/folder.ilt");
  // Creates a named pipe readable and writable only by the owner. Opening it for reading could
  // block, so the load has to refuse it before reading.
  ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/pipe.elt").constData(), 0600), 0);
  // One case per refusal: the file name, its text (null when nothing is written) and the reason
  // expected after the quoted path in the message.
  struct {
    const char* file;
    const char* text;
    const char* reason;
  } cases[] = {
      {"a.ilt", "[Import]\r\nImportType=update\r\n",
       "ImportType=update, it must be 0 (insert) or 1 (update)"},
      {"b.ilt", "[Import]\r\nIncludeSubFolder=maybe\r\n",
       "IncludeSubFolder=maybe, it must be 1 or 0 (or true/false, yes/no)"},
      {"c.ilt", "[Import]\r\nExtType=2\r\n", "ExtType=2, it must be 0 (all files) or 1 (custom)"},
      {"d.elt", "[Export]\r\nSubFolderCreateType=7\r\n",
       "SubFolderCreateType=7, it must be 0 (none), 1 (every SubCount rows) or 2 (per "
       "SubField value)"},
      {"e.elt", "[Export]\r\nSubFolderCreateType=-1\r\nCreateSubFolder=1\r\n",
       "SubFolderCreateType=-1, it must be 0 (none), 1 (every SubCount rows) or 2 (per "
       "SubField value)"},
      {"f.elt", "[Export]\r\nCreateSubFolder=on\r\n",
       "CreateSubFolder=on, it must be 1 or 0 (or true/false, yes/no)"},
      {"g.elt", "[Export]\r\nSubCount=ten\r\n", "SubCount=ten, it must be a whole number"},
      {"h.elt", "[Export]\r\nSubCount=99999999999\r\n",
       "SubCount=99999999999, it must be a whole number"},
      {"i.elt", "[Export]\r\nFromType=query\r\n",
       "FromType=query, it must be 0 (table) or 1 (query)"},
      {"j.elt", "[Export]\r\nNameType=0xFFFFFFFF\r\n",
       "NameType=0xFFFFFFFF, it must be 0 (name column) or 1 (serial number)"},
      {"k.elt", "[Export]\r\nExtType=1.0\r\n",
       "ExtType=1.0, it must be 0 (extension column), 1 (fixed extension) or 2 (from content)"},
      {"l.elt", "[Import]\r\nTable=t\r\n", "it has no [Export] section"},
      {"n.ilt", "[Import]\r\nBatchFiles=0\r\n",
       "BatchFiles=0, it must be a whole number of at least 1"},
      {"o.ilt", "[Import]\r\nBatchMiB=-5\r\n",
       "BatchMiB=-5, it must be a whole number of at least 1"},
      {"p.ilt", "[Import]\r\nSkipExistingNames=sometimes\r\n",
       "SkipExistingNames=sometimes, it must be 1 or 0 (or true/false, yes/no)"},
      {"q.elt", "[Export]\r\nSkipSameSize=2x\r\n",
       "SkipSameSize=2x, it must be 1 or 0 (or true/false, yes/no)"},
      {"r.elt", "[Export]\r\nLargeObject=auto\r\n",
       "LargeObject=auto, it must be 1 or 0 (or true/false, yes/no)"},
      {"m.elt", "", "it has no [Export] section"},
      {"none.elt", nullptr, "it does not exist"},
      {"folder.ilt", nullptr, "it is a folder"},
      {"pipe.elt", nullptr, "it is not a regular file"},
  };
  // Snapshots both recent lists, so the end of the test can show that no refused file was added.
  const TMRUList exports("Software\\Quarnel\\Sorvanto\\ExportLobTasks");
  const TMRUList imports("Software\\Quarnel\\Sorvanto\\ImportLobTasks");
  const QStringList before = exports.Items() + imports.Items();
  for (auto& c : cases) {
    const QString path = dir + "/" + c.file;
    SCOPED_TRACE(qPrintable(path));
    // A null text leaves the path as set up: absent, a folder or a FIFO.
    if (c.text) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.text);
    }
    std::unique_ptr<TTaskSession> s;
    // The extension picks the session kind: `.ilt` loads as an import task, anything else as an
    // export task.
    if (path.endsWith(".ilt"))
      s = std::make_unique<TLobImportSession>();
    else
      s = std::make_unique<TLobExportSession>();
    // A marker file name that every failed load must leave untouched.
    s->FileName = "/earlier.elt";
    try {
      s->LoadFromFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      // The message has the form: Invalid task file "path": reason. It ends in a full stop.
      EXPECT_EQ(e.Message(), "Invalid task file \"" + path + "\": " + c.reason + ".");
    }
    EXPECT_EQ(s->FileName, "/earlier.elt");
    EXPECT_TRUE(s->IsModified()) << "a file that cannot be loaded does not hold the session";
  }
  EXPECT_EQ(exports.Items() + imports.Items(), before) << "refused files are not listed";
}

// Switches accept true/YES/0x1 as on and No as off, case-insensitively. An empty `ExtType` keeps
// its default of 0.
TEST(TaskSession, SwitchesAreReadInTheirCommonSpellings) {
  const QString f = TTestEnv::Home() + "/switches.ilt";
  {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Import]\r\nIncludeSubFolder=true\r\nHasFolderField=YES\r\n"
               "IncludeNameExt=0x1\r\nImportType=1\r\nExtType=\r\n");
  }
  TLobImportSession s;
  s.LoadFromFile(f);
  EXPECT_TRUE(s.IncludeSubFolder);
  EXPECT_TRUE(s.HasFolderField);
  EXPECT_TRUE(s.IncludeNameExt);
  EXPECT_EQ(s.ImportType, 1);
  EXPECT_EQ(s.ExtType, 0);
  // Rewrites only this one key in the existing file, then loads again to see the switch turn off.
  TMyIniFile(f).WriteString("Import", "IncludeSubFolder", "No");
  s.LoadFromFile(f);
  EXPECT_FALSE(s.IncludeSubFolder);
}

TEST(TaskSession, RecentListsKeepAbsolutePaths) {
  const QString dir = TTestEnv::Home() + "/relative";
  QDir().mkpath(dir + "/sub");
  const QString cwd = QDir::currentPath();
  // Makes `../saved.elt` and `./../saved.elt` two spellings of the same file, `dir/saved.elt`.
  ASSERT_TRUE(QDir::setCurrent(dir + "/sub"));
  TLobExportSession s;
  s.SaveToFile("../saved.elt");
  TLobExportSession l;
  l.LoadFromFile("./../saved.elt");
  // The working directory is restored before any check, so later tests resolve paths as before.
  QDir::setCurrent(cwd);
  const QStringList items = TMRUList("Software\\Quarnel\\Sorvanto\\ExportLobTasks").Items();
  EXPECT_EQ(items.value(0), dir + "/saved.elt");
  EXPECT_EQ(items.filter("saved.elt").size(), 1) << "both spellings are one entry";
  EXPECT_EQ(l.FileName, "./../saved.elt") << "the session keeps the path it was given";
}

// Import switches are written as 1 or 0, in a fixed key order under `[Import]`.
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
  // A hexadecimal `ImportType` reads as 1, so the loaded session still equals the saved one.
  TMyIniFile(f).WriteString("Import", "ImportType", "0x1");
  l.LoadFromFile(f);
  EXPECT_TRUE(l.SameAs(s));
  // The description names the load folder as the source and the table as the target.
  EXPECT_EQ(l.GetDescription(), "From : /data/in\r\nTo : docs");
}

// Optional keys are written only when set away from their defaults, and they come after the
// classic keys.
TEST(TaskSession, OptionalKeysAppearOnlyWhenSet) {
  const QString f = TTestEnv::Home() + "/resume.ilt";
  TLobImportSession s;
  s.Table = "docs";
  s.SaveToFile(f);
  EXPECT_FALSE(Read(f).contains("Skip")) << "a task without the options keeps the classic keys";
  EXPECT_FALSE(Read(f).contains("Batch"));
  s.SkipExistingNames = true;
  s.BatchCommit = true;
  s.BatchFiles = 20;
  s.ContentTypeField = "mime";
  s.Verify = true;
  s.SaveToFile(f);
  EXPECT_TRUE(Read(f).endsWith("SkipExistingNames=1\r\nBatchCommit=1\r\nBatchFiles=20\r\n"
                               "ContentTypeField=mime\r\nVerify=1\r\n"))
      << qPrintable(Read(f));
  TLobImportSession l;
  l.LoadFromFile(f);
  EXPECT_TRUE(l.SameAs(s));
  // `BatchMiB` was never written, so the load gives its default of 64.
  EXPECT_EQ(l.BatchMiB, 64);
  // Switched off again, the keys go: an old key=1 must not turn them on.
  s.SkipExistingNames = false;
  s.BatchCommit = false;
  // Puts `BatchFiles` back at its default, so no `Batch` key is written.
  s.BatchFiles = TLobImportSession::DefaultBatchFiles;
  s.ContentTypeField.clear();
  s.Verify = false;
  s.SaveToFile(f);
  l.LoadFromFile(f);
  EXPECT_TRUE(l.SameAs(s));
  EXPECT_FALSE(Read(f).contains("Batch"));
  EXPECT_FALSE(Read(f).contains("ContentTypeField"));

  // `ExtType=2` stays in its classic place, so only the three set switches end the export file.
  const QString e = TTestEnv::Home() + "/resume.elt";
  TLobExportSession x;
  x.SkipSameSize = true;
  x.ExtType = 2;
  x.WriteChecksums = true;
  x.Verify = true;
  x.SaveToFile(e);
  EXPECT_TRUE(Read(e).endsWith("SkipSameSize=1\r\nWriteChecksums=1\r\nVerify=1\r\n"))
      << qPrintable(Read(e));
  TLobExportSession y;
  y.LoadFromFile(e);
  EXPECT_TRUE(y.SkipSameSize);
  EXPECT_EQ(y.ExtType, 2);
  EXPECT_TRUE(y.WriteChecksums);
  EXPECT_TRUE(y.Verify);
  EXPECT_TRUE(y.SameAs(x));
  // `Verify` takes part in `SameAs`.
  x.Verify = false;
  EXPECT_FALSE(y.SameAs(x));
}

// Eleven saves push t1 out of a ten-entry list. Saving t5 again moves it to the front, leaving t5,
// t11, t10 … t6, t4, t3, t2.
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
  // Export saves never touch the import list.
  EXPECT_TRUE(TMRUList("Software\\Quarnel\\Sorvanto\\ImportLobTasks").Items().isEmpty());
}

// An absent or empty `LargeObject` key reads as `LargeObjectDetect`. Only a forced 1 or 0 is
// written back, and an export session reads the import session's value.
TEST(TaskSession, TheLargeObjectKeyIsWrittenOnlyWhenItForcesAChoice) {
  const QString f = TTestEnv::Home() + "/large.ilt";
  struct {
    const char* line; // of the task file
    int value;
  } cases[] = {{"", TTaskSession::LargeObjectDetect},
               {"LargeObject=\r\n", TTaskSession::LargeObjectDetect},
               {"LargeObject=1\r\n", 1},
               {"LargeObject=no\r\n", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // Removes the file left from the previous case, so only this case's lines are read.
    QFile::remove(f);
    {
      QFile file(f);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray("[Import]\r\nTable=t\r\n") + c.line);
    }
    TLobImportSession s;
    s.LoadFromFile(f);
    EXPECT_EQ(s.LargeObject, c.value);
    TLobExportSession e;
    e.LargeObject = c.value;
    // Removes the import file, so the export session writes into an empty file and the key check
    // below sees only what it wrote.
    QFile::remove(f);
    e.WriteToFile(f);
    TLobExportSession back;
    back.LoadFromFile(f);
    EXPECT_EQ(back.LargeObject, c.value);
    EXPECT_EQ(Read(f).contains("LargeObject="), c.value != TTaskSession::LargeObjectDetect)
        << "a task that forces nothing is written with the keys it had before";
  }
}

// The folder-tree options are `FolderRelative` for import and `SubFolderPath` and `StripPrefix`
// for export. Their keys are absent until set and are then appended after the other keys.
TEST(TaskSession, FolderTreeKeysAppearOnlyWhenSet) {
  const QString i = TTestEnv::Home() + "/tree.ilt", e = TTestEnv::Home() + "/tree.elt";
  TLobImportSession in;
  TLobExportSession out;
  out.Table = "docs";
  out.SubFolderCreateType = 2;
  in.SaveToFile(i);
  out.SaveToFile(e);
  for (const char* key : {"FolderRelative", "SubFolderPath", "StripPrefix"})
    EXPECT_FALSE(Read(i).contains(key) || Read(e).contains(key)) << key;

  in.FolderRelative = true;
  out.SubFolderPath = true;
  out.StripPrefix = "/usr/share/doc";
  in.SaveToFile(i);
  out.SaveToFile(e);
  EXPECT_TRUE(Read(i).endsWith("FolderRelative=1\r\n")) << qPrintable(Read(i));
  EXPECT_TRUE(Read(e).endsWith("SubFolderPath=1\r\nStripPrefix=/usr/share/doc\r\n"))
      << qPrintable(Read(e));
  TLobImportSession in2;
  TLobExportSession out2;
  in2.LoadFromFile(i);
  out2.LoadFromFile(e);
  // An empty `UnknownKeys` shows the appended keys are recognised on load rather than kept aside.
  EXPECT_TRUE(in2.FolderRelative && in2.SameAs(in) && in2.UnknownKeys.isEmpty());
  EXPECT_TRUE(out2.SubFolderPath && out2.SameAs(out) && out2.UnknownKeys.isEmpty());
  // `StripPrefix` takes part in `SameAs`.
  out2.StripPrefix = "/usr/share";
  EXPECT_FALSE(out2.SameAs(out));

  // Off again, the keys go: an old key must not turn them back on.
  in.FolderRelative = false;
  out.SubFolderPath = false;
  out.StripPrefix.clear();
  in.SaveToFile(i);
  out.SaveToFile(e);
  in2.LoadFromFile(i);
  out2.LoadFromFile(e);
  EXPECT_TRUE(in2.SameAs(in) && out2.SameAs(out));
  // `Prefix` covers `StripPrefix`. `SubFolderPath` is not checked here, but the `SameAs` check
  // above shows it loads back as false.
  EXPECT_FALSE(Read(i).contains("FolderRelative") || Read(e).contains("Prefix"));
}
