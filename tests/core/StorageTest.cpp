/*
 * Tests the registry kept in an INI file under the test home's config folder, the recent list
 * built on it, the data folder lookup, and the settings classes that read them. Keys are backslash
 * paths matched in any case, and values persist through the file between TRegistry objects. Update
 * applies its changes all or nothing, and a lock held across each read-modify-write keeps parallel
 * writers from losing entries. All tests share one process home, so values left by earlier tests
 * remain, and some tests clear them first.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

#include "TestEnv.h"
#include "UAppSettings.h"
#include "UDBImportSettings.h"
#include "UException.h"
#include "UMRUList.h"
#include "UMyIniFile.h"
#include "URegistry.h"
#include "UStorage.h"
#include "UTarnwickSettings.h"

// The first object is destroyed before the second opens the key, so the values must come back from
// the file.
TEST(Registry, KeysAndValuesIgnoreLetterCaseAndSurviveReopening) {
  {
    TRegistry reg;
    // true creates the missing keys along the path; false only opens an existing key and fails
    // otherwise.
    ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList\\postgres@h:5432:db", true));
    reg.WriteString("Server", "h");
    reg.WriteInteger("Port", 5432);
    // A name and value containing '=', ']', '%' and CR LF must come back unchanged through the
    // file.
    reg.WriteString("Odd=Name]", "line1\r\nline2 % = ]");
  }
  TRegistry reg;
  EXPECT_TRUE(reg.KeyExists("software\\QUARNEL\\postgreslist"));
  ASSERT_TRUE(reg.OpenKey("SOFTWARE\\quarnel\\PostgresList", false));
  // Subkey names keep the case they were created with.
  EXPECT_EQ(reg.GetKeyNames(), QStringList{"postgres@h:5432:db"});
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\PostgresList\\POSTGRES@H:5432:DB", false));
  EXPECT_EQ(reg.ReadString("server"), "h");
  EXPECT_EQ(reg.ReadInteger("PORT"), 5432u);
  EXPECT_EQ(reg.ReadString("odd=name]"), "line1\r\nline2 % = ]");
  // Value names come back in write order with their original case.
  EXPECT_EQ(reg.GetValueNames(), (QStringList{"Server", "Port", "Odd=Name]"}));
  EXPECT_FALSE(reg.OpenKey("Software\\Nothing", false));
}

TEST(Registry, ReadsOfMissingOrMistypedValuesFail) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\T", true));
  reg.WriteString("Port", "5432");
  try {
    // A string value is not converted: reading it as a number throws, and a missing value throws
    // with its own message.
    reg.ReadInteger("Port");
    FAIL() << "a string read as DWORD must fail";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Invalid data type for 'Port'");
  }
  try {
    reg.ReadInteger("SSHPort");
    FAIL() << "a missing value must fail";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Failed to get data for 'SSHPort'");
  }
}

TEST(Registry, FileIsPrivateAndDeletingAKeyRemovesItsSubKeys) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\A\\B\\C", true));
  reg.WriteString("x", "1");
  // The file lies under XDG_CONFIG_HOME, which PrepareTestProcess points into the test home.
  EXPECT_EQ(QFileInfo(TRegistry::DefaultFileName()).absoluteFilePath(),
            TTestEnv::Home() + "/config/Quarnel/registry.ini");
  const auto groupOther = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  auto perms = QFile::permissions(reg.FileName());
  EXPECT_TRUE(perms.testFlag(QFileDevice::ReadOwner) && perms.testFlag(QFileDevice::WriteOwner));
  EXPECT_EQ(perms & groupOther, QFileDevice::Permissions()) << "registry file must be mode 0600";
  // Deleting B in any letter case also removes its subkey C, while the parent A stays.
  EXPECT_TRUE(reg.DeleteKey("software\\a\\b"));
  EXPECT_FALSE(reg.KeyExists("Software\\A\\B\\C"));
  EXPECT_TRUE(reg.KeyExists("Software\\A"));
}

// Runs started together (a scheduler's batch) each keep their entry: every
// read-modify-write of the file holds its lock throughout.
TEST(Registry, ParallelWritersOfARecentListLoseNothing) {
  const QString key = "Software\\Quarnel\\Sorvanto\\ParallelTasks";
  // 8 runs × 10 entries exactly fill a list of 80, so nothing is pushed out and any lost update
  // shows as fewer entries.
  const int writers = 8, each = 10;
  std::vector<std::unique_ptr<QProcess>> runs;
  for (int w = 0; w < writers; ++w) {
    runs.push_back(std::make_unique<QProcess>());
    // Each helper process gets the key, the list size 80, its own entry prefix and the count 10.
    runs.back()->start(SV_MRUADDER, {key, QString::number(writers * each),
                                     QString("/tasks/w%1-").arg(w), QString::number(each)});
  }
  for (auto& p : runs) {
    ASSERT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
  }
  QStringList items = TMRUList(key, writers * each).Items();
  EXPECT_EQ(items.size(), writers * each);
  items.sort();
  items.removeDuplicates();
  EXPECT_EQ(items.size(), writers * each) << "no entry twice";
  for (int w = 0; w < writers; ++w)
    EXPECT_TRUE(items.contains(QString("/tasks/w%1-%2").arg(w).arg(each))) << "writer " << w;
}

// A task run every night is first in its list already: its run leaves the
// settings file alone. Any change of order is written.
TEST(Registry, ARecentListWritesOnlyWhatChanges) {
  const QString key = "Software\\Quarnel\\Sorvanto\\Unchanged";
  const QString file = TRegistry().FileName();
  TMRUList list(key, 3);
  list.Add("/tasks/a.elt");
  list.Add("/tasks/b.elt");
  // A rewrite gives the file a new inode, as the last check shows, so an unchanged inode means
  // nothing was written.
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
  // b is already first, so the order does not change and nothing is written.
  list.Add("/tasks/b.elt");
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the file was written again";
  EXPECT_EQ(list.Items(), QStringList({"/tasks/b.elt", "/tasks/a.elt"}));
  // Moving a to the front changes the order, so the file is written.
  list.Add("/tasks/a.elt");
  EXPECT_EQ(list.Items(), QStringList({"/tasks/a.elt", "/tasks/b.elt"}));
  ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new order is saved";
}

TEST(Registry, AFailedUpdateWritesNothing) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\U", true));
  reg.WriteString("kept", "1");
  // The exception from the lambda passes out of Update, and neither the file nor reg's own view
  // keeps "kept"=2 or "added".
  EXPECT_THROW(reg.Update([&] {
    reg.WriteString("kept", "2");
    reg.WriteString("added", "x");
    throw Exception("stop");
  }),
               Exception);
  TRegistry other;
  ASSERT_TRUE(other.OpenKey("Software\\Quarnel\\U", false));
  EXPECT_EQ(other.ReadString("kept"), "1");
  EXPECT_FALSE(other.ValueExists("added"));
  EXPECT_EQ(reg.ReadString("kept"), "1") << "the failed update's changes are dropped";
}

TEST(Storage, ReadRegStringCreatesAMissingValueEmpty) {
  // A missing value reads as "" and is created empty, as the next check shows.
  EXPECT_EQ(ReadRegString("Software\\Quarnel\\Sorvanto", "NotShowLaunch"), "");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\Sorvanto", false));
  EXPECT_TRUE(reg.ValueExists("NotShowLaunch"));
  WriteRegString("Software\\Quarnel\\Sorvanto", "NotShowLaunch", "-1");
  // Key and value names match in any case.
  EXPECT_EQ(ReadRegString("software\\quarnel\\sorvanto", "notshowlaunch"), "-1");
}

TEST(Storage, DataFolderIsCreatedAndReportsFailure) {
  // The folder is <XDG_DATA_HOME>/<name>/ with a trailing slash and is created on demand; the
  // exception log name keeps the name's case.
  QString data = GetDataFolder("Sorvanto");
  EXPECT_EQ(data, TTestEnv::Home() + "/data/Sorvanto/");
  EXPECT_TRUE(QDir(data).exists());
  EXPECT_EQ(GetExceptionLogFileName("sorvanto"), TTestEnv::Home() + "/data/sorvanto/exception.log");

  // A file where the folder should be: the folder cannot be made.
  QString blocker = TTestEnv::Home() + "/blocker";
  QFile f(blocker);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  // With XDG_DATA_HOME pointing at a plain file, the folder beneath cannot be made; the variable
  // is reset afterwards for later tests.
  qputenv("XDG_DATA_HOME", blocker.toUtf8());
  try {
    GetDataFolder("Sorvanto");
    FAIL() << "expected an exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create \"" + blocker + "/Sorvanto\"");
  }
  qputenv("XDG_DATA_HOME", (TTestEnv::Home() + "/data").toUtf8());
}

TEST(Settings, FirstRunShowsLaunchAndCreatesTheValue) {
  // A first run: no value left by another test of this process.
  if (TRegistry first; first.OpenKey("Software\\Quarnel\\Sorvanto", false))
    first.DeleteValue("NotShowLaunch");
  TAppSettings::ShowLaunch = false;
  // A missing value means a first run: ShowLaunch becomes true and the value is created empty.
  TAppSettings::Load();
  EXPECT_TRUE(TAppSettings::ShowLaunch);
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("Software\\Quarnel\\Sorvanto", false));
  EXPECT_EQ(reg.ReadString("NotShowLaunch"), "");

  TAppSettings::ShowLaunch = false;
  // Saving false writes "-1", which the next Load reads back as false.
  TAppSettings::Save();
  EXPECT_EQ(reg.ReadString("NotShowLaunch"), "-1");
  TAppSettings::ShowLaunch = true;
  TAppSettings::Load();
  EXPECT_FALSE(TAppSettings::ShowLaunch);
}

TEST(Settings, ConfigIniSettings) {
  // The statics are reset first so that only what Load sets shows.
  TTarnwickSettings::UseLobValueAsName = false;
  TDBImportSettings::DefaultFieldType.clear();
  TTarnwickSettings::Load(); // no config.ini yet: defaults stay
  EXPECT_FALSE(TTarnwickSettings::UseLobValueAsName);
  EXPECT_EQ(TTarnwickSettings::PasswordPassphrase(), "59083");

  TTarnwickSettings::UseLobValueAsName = true;
  // Save creates config.ini in the data folder, with the flag stored as "1".
  TTarnwickSettings::Save();
  QString ini = TTestEnv::Home() + "/data/Sorvanto/config.ini";
  ASSERT_TRUE(QFile::exists(ini));
  TMyIniFile f(ini);
  EXPECT_EQ(f.ReadString("Export", "UseLobValueAsName", ""), "1");
  // Values written straight into the file are picked up by the next Load of each class.
  f.WriteString("DBImport", "DefaultFieldType", "varchar(200)");
  f.WriteString("Security", "PasswordPassphrase", "other");
  TTarnwickSettings::UseLobValueAsName = false;
  TTarnwickSettings::Load();
  TDBImportSettings::Load();
  EXPECT_TRUE(TTarnwickSettings::UseLobValueAsName);
  EXPECT_EQ(TDBImportSettings::DefaultFieldType, "varchar(200)");
  EXPECT_EQ(TTarnwickSettings::PasswordPassphrase(), "other");

  f.WriteString("Export", "UseLobValueAsName", "maybe");
  TTarnwickSettings::Load();
  EXPECT_FALSE(TTarnwickSettings::UseLobValueAsName) << "a malformed Boolean reads as false";
}
