/*
 * Tests TMyIniFile on real files in the temporary home. It covers case-insensitive lookups,
 * in-place updates that keep comments and order, CR LF output, long and non-ASCII values, lenient
 * number parsing, and owner-only files. Each write goes to the file at once, so a second object or
 * a raw read sees it.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UMyIniFile.h"

namespace {
// Open errors are ignored: a missing file reads as empty.
QByteArray ReadAll(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  return file.readAll();
}
void WriteAll(const QString& f, const QByteArray& data) {
  QFile file(f);
  file.open(QIODevice::WriteOnly);
  file.write(data);
}
} // namespace

TEST(IniFile, UpdatesInPlaceAndKeepsEverythingElse) {
  QString f = TTestEnv::Home() + "/task.elt";
  WriteAll(
      f,
      "; kept comment\n[SourceDB]\nServer=db1\nPassword=ABC\n\n[Export]\nTable = docs \nWhere=\n");
  TMyIniFile ini(f);
  // Section and key names match in any letter case, and blanks around a value are trimmed.
  EXPECT_EQ(ini.ReadString("export", "TABLE", "x"), "docs") << "blanks around values are dropped";
  EXPECT_EQ(ini.ReadString("Export", "Where", "x"), "");
  EXPECT_EQ(ini.ReadString("Export", "Missing", "def"), "def");
  EXPECT_EQ(ini.ReadString("Nope", "Table", "def"), "def");

  ini.WriteString("Export", "Table", "files");
  ini.WriteString("Export", "Schema", "public");
  ini.WriteString("SourceDB", "Port", "5432");
  ini.WriteString("Import", "Folder", "/tmp");
  // Each write rewrites the whole file. A changed key stays where it was, losing its blanks
  // ("Table = docs " becomes "Table=files"). New keys go to the end of their section, new sections
  // go last, and every line ends in CR LF.
  EXPECT_EQ(ReadAll(f), QByteArray("; kept comment\r\n[SourceDB]\r\nServer=db1\r\nPassword=ABC\r\n"
                                   "Port=5432\r\n\r\n[Export]\r\nTable=files\r\nWhere=\r\n"
                                   "Schema=public\r\n\r\n[Import]\r\nFolder=/tmp\r\n"));
  // Sections come in file order and keys with their stored case, whatever case the query uses.
  EXPECT_EQ(ini.ReadSections(), (QStringList{"SourceDB", "Export", "Import"}));
  EXPECT_EQ(ini.ReadSection("export"), (QStringList{"Table", "Where", "Schema"}));
  ini.EraseSection("SourceDB");
  ini.DeleteKey("Export", "Where");
  EXPECT_FALSE(ini.SectionExists("SourceDB"));
  EXPECT_FALSE(ini.ValueExists("Export", "Where"));
  EXPECT_TRUE(ini.ValueExists("EXPORT", "schema"));
}

TEST(IniFile, LongValuesNumbersAndBooleans) {
  QString f = TTestEnv::Home() + "/long.ini";
  TMyIniFile ini(f);
  // The 300000-character value has distinct first and last characters, so a cut or shift at either
  // end would show.
  QString big(300000, u'q');
  big[0] = u'a';
  big[299999] = u'z';
  ini.WriteString("S", "Query", big);
  ini.WriteInteger("S", "Count", -12);
  ini.WriteBool("S", "Flag", true);
  ini.WriteString("S", "Hex", "0x1F");
  ini.WriteString("S", "Dollar", "$10");
  ini.WriteString("S", "Text",
                  QString::fromUtf8("Gr\xC3\xBC\xC3\x9F"
                                    "e"));
  TMyIniFile again(f);
  EXPECT_EQ(again.ReadString("S", "Query", ""), big);
  EXPECT_EQ(again.ReadInteger("S", "Count", 0), -12);
  // "0x1F" reads as 31 and "$10" as 16, so both prefixes mean hexadecimal; text that is not a
  // number gives the default, 7.
  EXPECT_EQ(again.ReadInteger("S", "Hex", 0), 31);
  EXPECT_EQ(again.ReadInteger("S", "Dollar", 0), 16);
  EXPECT_EQ(again.ReadInteger("S", "Text", 7), 7);
  EXPECT_TRUE(again.ReadBool("S", "Flag", false));
  // Seven CR LF means the long value stayed on a single line.
  EXPECT_EQ(ReadAll(f).count("\r\n"), 7) << "one section line and six keys";
  EXPECT_TRUE(ReadAll(f).contains("Gr\xC3\xBC\xC3\x9F"
                                  "e"))
      << "written as UTF-8";
}

TEST(IniFile, PrivateFilesAreWrittenForTheirOwnerOnly) {
  QString f = TTestEnv::Home() + "/secret.elt";
  TMyIniFile ini(f);
  // Set before the first write, so the file is created owner-only.
  ini.SetPrivate(true);
  ini.WriteString("SourceDB", "Password", "X");
  auto perms = QFile::permissions(f);
  EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));
  EXPECT_TRUE(perms & QFileDevice::ReadOwner);
}
