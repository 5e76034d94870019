/*
 * Tests the text-file helpers, folder creation, file size and architecture detection, all on files
 * in the test process's temporary home. Writing keeps inner line breaks and ends the text with CR
 * LF, while reading turns every line break into CR LF and honours byte order marks.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UException.h"
#include "UFileUtils.h"
#include "USystemInfo.h"

TEST(FileUtils, WriteAndReadText) {
  QString f = TTestEnv::Home() + "/a.txt";
  WriteTextFile(f, QString::fromUtf8("line1\nz\xC3\xA9"));
  QFile file(f);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // The inner "\n" is written as is and only the last line gets CR LF; reading back then gives CR
  // LF after both lines.
  EXPECT_EQ(file.readAll(), QByteArray("line1\nz\xC3\xA9\r\n"));
  EXPECT_EQ(ReadTextFile(f), QString::fromUtf8("line1\r\nz\xC3\xA9\r\n"));
  WriteTextFile(QString(), "ignored"); // an empty name writes nothing

  // An empty string means success; on failure the message names the file, while ReadTextFile
  // throws instead.
  EXPECT_EQ(TryWriteTextFile(f, "ok"), "");
  QString bad = TTestEnv::Home() + "/no/such/folder/x.txt";
  QString message = TryWriteTextFile(bad, "x");
  EXPECT_TRUE(message.startsWith("Cannot create file \"" + bad + "\"")) << qPrintable(message);
  EXPECT_THROW(ReadTextFile(bad), Exception);
}

TEST(FileUtils, ReadTextFileHonoursByteOrderMarks) {
  struct {
    QByteArray bytes;
    QString text;
  } cases[] = {
      {QByteArray("\xFF\xFE"
                  "a\0\r\0\n\0b\0",
                  10),
       "a\r\nb\r\n"},
      {QByteArray("\xFE\xFF\0a\0\n", 6), "a\r\n"},
      {QByteArray("\xEF\xBB\xBFx\ry"), "x\r\ny\r\n"},
      {QByteArray(""), ""},
  };
  // Names start at bom0; by the time a message prints, i is already one higher, so cases count
  // from 1.
  int i = 0;
  for (auto& c : cases) {
    QString f = TTestEnv::Home() + QString("/bom%1.txt").arg(i++);
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    EXPECT_EQ(ReadTextFile(f), c.text) << "case " << i;
  }
}

TEST(FileUtils, SmallServices) {
  EXPECT_EQ(StripLeadingDot(".pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot("pdf"), "pdf");
  EXPECT_EQ(StripLeadingDot(""), "");
  // Only one leading dot is removed.
  EXPECT_EQ(StripLeadingDot("..x"), ".x");

  QString deep = TTestEnv::Home() + "/x/y/z";
  CreateFolderPath(deep);
  EXPECT_TRUE(QDir(deep).exists());
  CreateFolderPath(deep); // existing folders are fine

  QString f = TTestEnv::Home() + "/sized.bin";
  QFile file(f);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(1234, 'x'));
  file.close();
  EXPECT_EQ(GetFileSize(f), 1234);
  EXPECT_EQ(GetFileSize(f + ".missing"), -1);

  // The test binary itself reads as "x64"; a missing file and a file that is not a program both
  // read as "x86".
  EXPECT_EQ(GetFileArchitecture("/proc/self/exe"), "x64");
  EXPECT_EQ(GetFileArchitecture(TTestEnv::Home() + "/missing"), "x86");
  EXPECT_EQ(GetFileArchitecture(f), "x86");
}
