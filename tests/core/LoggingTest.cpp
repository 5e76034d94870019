/*
 * Tests loggers, their file and memory appenders, and the error statistics log. Loggers come from
 * TLog by name, and each writes through the appenders attached to it. File lines carry a
 * millisecond timestamp, a bracketed level and a tab before the message, and end in CR LF. The
 * error log's memory text is cut to 1024 characters at the 1001st append, but not on the appends
 * after it up to the 1500th.
 */
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UExceptionStat.h"
#include "UFileLogAppender.h"
#include "ULog.h"
#include "ULogger.h"
#include "UMemoryLogAppender.h"

namespace {
// Splitting on CR LF leaves an empty last entry, which is removed; an empty file gives an empty
// list.
QStringList FileLines(const QString& f) {
  QFile file(f);
  file.open(QIODevice::ReadOnly);
  QString text = QString::fromUtf8(file.readAll());
  EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n")) << "lines end with CR LF";
  QStringList lines = text.split("\r\n");
  lines.removeLast();
  return lines;
}
} // namespace

TEST(Logging, LineFormatAndThresholds) {
  QString f = TTestEnv::Home() + "/cmd.log";
  TLogger* logger = TLog::GetLogger("cmdline-test");
  TFileLogAppender file(f);
  // At the info threshold, Debug is dropped while info, error, warn and fatal are written.
  file.SetInfoLevel();
  logger->AddAppender(&file);
  logger->Debug("not written");
  logger->Info("hello w\xC3\xB6rld");
  logger->Error("");
  logger->Log(LogLevel::warn, "w");
  logger->Log(LogLevel::fatal, "f");
  QStringList lines = FileLines(f);
  ASSERT_EQ(lines.size(), 4);
  // The stamp's milliseconds follow a colon, as in "[2000-01-31 12:00:00:123] ".
  QRegularExpression stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] )");
  for (const QString& l : lines)
    EXPECT_TRUE(stamp.match(l).hasMatch()) << qPrintable(l);
  EXPECT_TRUE(lines[0].endsWith("] [info]\thello w\xC3\xB6rld"));
  // An empty message leaves the line ending in the tab.
  EXPECT_TRUE(lines[1].endsWith("] [error]\t")) << "an empty message still gives a line";
  EXPECT_TRUE(lines[2].endsWith("] [warn]\tw"));
  EXPECT_TRUE(lines[3].endsWith("] [fatal]\tf"));
}

TEST(Logging, LoggerNamesIgnoreLetterCaseAndGlobalFeedsTheDebugLog) {
  // Logger names compare in any case, so every spelling of "Global" returns the global logger.
  EXPECT_EQ(TLog::GetLogger("Global"), TLog::GetGlobalLogger());
  EXPECT_EQ(TLog::GetLogger("GLOBAL"), TLog::GetGlobalLogger());
  EXPECT_NE(TLog::GetLogger("other"), TLog::GetGlobalLogger());
  TDebugHelper::ClearDebugLog();
  TLog::GetGlobalLogger()->Info("to memory");
  // The debug log has its own format, with a tab before the level.
  EXPECT_TRUE(TDebugHelper::GetDebugLogText().endsWith("\t[info]\tto memory\r\n"));
}

TEST(Logging, ErrorMemoryLogTrimsOnlyEveryThousandAndFirstAppend) {
  // Start creates the memory appender that Appender() returns until Stop.
  TExceptionStat::Start();
  TMemoryLogAppender* log = TExceptionStat::Appender();
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(TExceptionStat::HasErrors());
  TLog::GetGlobalLogger()->Info("below the threshold");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  // A thousand lines of "error number N\r\n" are far beyond 1024 characters, yet none are dropped
  // yet.
  for (int i = 1; i <= 1000; ++i)
    TLog::GetGlobalLogger()->Error(QString("error number %1").arg(i));
  EXPECT_GT(log->GetText().size(), 1024) << "no trim before the 1,001st append";
  EXPECT_EQ(log->Lines.Count(), 1000);
  // The 1001st append trims the text to its last part, marked by a leading "......", 1024
  // characters in all.
  TLog::GetGlobalLogger()->Error("error number 1001");
  QString text = log->GetText();
  EXPECT_EQ(text.size(), 1024);
  EXPECT_TRUE(text.startsWith("......"));
  EXPECT_TRUE(text.endsWith("error number 1001\r\n"));
  // The appends up to the 1500th do not trim again, so the text grows past 1024.
  for (int i = 1002; i <= 1500; ++i)
    TLog::GetGlobalLogger()->Error(QString("error number %1").arg(i));
  EXPECT_GT(log->GetText().size(), 1024);

  QString reported;
  TExceptionStat::OnShowExceptionReport = [&](const QString& m) { reported = m; };
  // ReportErrors passes the given text to the callback and clears the log; with nothing logged,
  // the second call reports nothing.
  TExceptionStat::ReportErrors("Lob Export Has Exception.");
  EXPECT_EQ(reported, "Lob Export Has Exception.");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  reported.clear();
  TExceptionStat::ReportErrors("again");
  EXPECT_EQ(reported, "") << "nothing to report after the log was cleared";
  TExceptionStat::OnShowExceptionReport = nullptr;
  // Stop frees the appender and detaches it from the global logger, so the next error does not
  // reach it.
  TExceptionStat::Stop();
  TLog::GetGlobalLogger()->Error("after stop"); // the freed appender is detached
  EXPECT_EQ(TExceptionStat::Appender(), nullptr);
}

TEST(Logging, UnwritableLogFileRaises) {
  TLogger* logger = TLog::GetLogger("broken");
  // The folder does not exist, so the first write throws.
  TFileLogAppender file(TTestEnv::Home() + "/missing-folder/x.log");
  logger->AddAppender(&file);
  EXPECT_THROW(logger->Info("x"), Exception);
  // An appender with an empty file name writes nothing and never throws; the broken one is removed
  // first so it cannot throw again.
  TFileLogAppender none{QString()};
  logger->RemoveAppender(&file);
  logger->AddAppender(&none);
  EXPECT_NO_THROW(logger->Info("no file, no write"));
}

TEST(Logging, NewLogFilesAreForTheirOwnerOnly) {
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  const QString fresh = TTestEnv::Home() + "/fresh.log";
  AppendLineToFile(fresh, "line");
  // 0x7077 keeps Qt's owner, group and other bits and leaves out the user bits, which mirror the
  // owner's.
  EXPECT_EQ(QFile::permissions(fresh) & 0x7077, ownerOnly);
  // A file the user opened to others on purpose keeps its mode.
  const QString shared = TTestEnv::Home() + "/shared.log";
  AppendLineToFile(shared, "one");
  const auto open = ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther;
  // Once the mode is widened by hand, later appends keep it.
  QFile::setPermissions(shared, open);
  AppendLineToFile(shared, "two");
  EXPECT_EQ(QFile::permissions(shared) & 0x7077, open);
  EXPECT_EQ(FileLines(shared).size(), 2);
}
