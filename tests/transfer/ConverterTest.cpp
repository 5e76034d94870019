/*
 * Tests TIterativeConverter's record loop through TCountingConverter, a source of numbered records
 * that can fail chosen records or request a stop. The tests check the counts and events on
 * TConvertStatus, the lines TLogConvertOutputer writes and the texts TProgressText builds. In the
 * fake, BeforeRun resets Index to FirstIndex and RecordNo is Index + 1, so a plain run numbers its
 * records 1 to Records. Other tests cover a second Execute from inside a run, stop requests
 * delivered as posted events, the error limit, an unwritable log file, counts past 32 bits and the
 * summaries of stopped runs.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UConvertStatus.h"
#include "UDataApp.h"
#include "UDebugHelper.h"
#include "UException.h"
#include "UIterativeConverter.h"
#include "ULogConvertOutputer.h"
#include "UProgressText.h"
#include "UTimeUtils.h"

namespace {

// A record source of N records, failing the ones listed, optionally asking
// for a stop after some record.
class TCountingConverter : public TIterativeConverter {
public:
  int Records = 0;
  // Placed in Status()->Total by CountTotal. -1 stands for an unknown total and 0 for none.
  qint64 TotalToReport = 0;
  qint64 FirstIndex = 0;
  QList<int> Failing;
  // ConvertOneRecord calls Stop after the record with this number. -1 never matches a record
  // number.
  int StopAfter = -1;
  qint64 Index = 0;
  QList<int> Progress;
  // Record numbers that converted without failing, in order.
  QList<int> Converted;
  bool AfterRunCalled = false;
  bool FailBeforeRun = false;
  // BeforeRun sleeps this long after resetting Index, so the test of elapsed time can check that
  // opening counts toward the run.
  int OpenMs = 0; // how long opening the source takes

protected:
  void BeforeRun() override {
    // Index is reset on every run, so one object can run Execute again. The throw comes after the
    // reset and before the sleep.
    Index = FirstIndex;
    if (FailBeforeRun)
      throw Exception("cannot open the source");
    QThread::msleep(OpenMs);
  }
  void AfterRun() override { AfterRunCalled = true; }
  bool HasNext() override { return Index < FirstIndex + Records; }
  void Next() override { ++Index; }
  void ConvertOneRecord() override {
    // A failing record raises Errors itself and then hands the context line "Serial: n" and the
    // exception to HandleError.
    if (Failing.contains(RecordNo())) {
      ++Status()->Errors;
      HandleError("Serial: " + QString::number(RecordNo()), Exception("record failed"));
    } else {
      Converted << RecordNo();
    }
    // Stop is asked for after the record is handled, so the record at StopAfter is itself counted.
    if (RecordNo() == StopAfter)
      Stop();
  }
  void CountTotal() override { Status()->Total = TotalToReport; }
  qint64 RecordNo() override { return Index + 1; }
};

int CountOf(const QString& text, const QString& what) {
  return text.count(what);
}

} // namespace

// Columns: records in the source, total reported, failing record numbers, stop record, then the
// expected Converted, Errors, final Total and logged error lines. Total 0 converts nothing. 12
// records with Total 8 convert only 8. An unknown total of -1 converts all 10 and ends at 10. With
// 8 failures only 5 reach the debug log, though OnError fires for all 8.
TEST(Converter, LoopCountsFailuresStopsAndLogs) {
  struct {
    int records, total;
    QList<int> failing;
    int stopAfter;
    int converted, errors, finalTotal, loggedErrors;
  } cases[] = {
      {10, 10, {}, -1, 10, 0, 10, 0},       // plain run
      {0, 0, {}, -1, 0, 0, 0, 0},           // empty source
      {5, 0, {}, -1, 0, 0, 0, 0},           // Total 0 converts nothing
      {12, 8, {}, -1, 8, 0, 8, 0},          // never more than Total
      {10, -1, {}, -1, 10, 0, 10, 0},       // unknown total: all rows
      {10, 10, {2, 5, 9}, -1, 7, 3, 10, 3}, // failures keep Total
      {10, 10, {1, 2, 3, 4, 5, 6, 7, 8}, -1, 2, 8, 10, 5},
      {10, 10, {}, 4, 4, 0, 10, 0}, // stop after 4: Total stays
  };
  for (auto& c : cases) {
    TCountingConverter conv;
    conv.Records = c.records;
    conv.TotalToReport = c.total;
    conv.Failing = c.failing;
    conv.StopAfter = c.stopAfter;
    int starts = 0, finishes = 0, errorsSeen = 0;
    conv.Status()->OnStart = [&] { ++starts; };
    conv.Status()->OnFinish = [&] { ++finishes; };
    conv.Status()->OnError = [&] { ++errorsSeen; };
    // The debug log is cleared for each case so the counted error lines belong to this run.
    TDebugHelper::ClearDebugLog();
    EXPECT_TRUE(conv.Execute());
    SCOPED_TRACE(QString("records %1 total %2").arg(c.records).arg(c.total).toStdString());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(conv.Status()->Converted, c.converted);
    EXPECT_EQ(conv.Status()->Errors, c.errors);
    EXPECT_EQ(conv.Status()->Total, c.finalTotal);
    EXPECT_EQ(errorsSeen, c.errors) << "every failure reaches the outputer";
    EXPECT_EQ(CountOf(TDebugHelper::GetDebugLogText(), "[error]\trecord failed"), c.loggedErrors);
    EXPECT_TRUE(conv.AfterRunCalled);
  }
}

TEST(Converter, FailureOutsideRecordsPropagatesAfterCleanup) {
  TCountingConverter conv;
  conv.Records = 3;
  conv.FailBeforeRun = true;
  bool finished = false;
  conv.Status()->OnFinish = [&] { finished = true; };
  // The exception from BeforeRun leaves Execute, but only after AfterRun has run, and OnFinish
  // never fires.
  EXPECT_THROW(conv.Execute(), Exception);
  EXPECT_TRUE(conv.AfterRunCalled);
  EXPECT_FALSE(finished) << "no summary when the run fails as a whole";
}

TEST(Converter, ARunCannotBeStartedAgainFromItsOwnEvents) {
  TCountingConverter conv;
  conv.Records = 3;
  conv.TotalToReport = 3;
  QString nested;
  // OnProgress calls Execute again from inside the running loop. The inner call throws, and its
  // message is kept for the check below.
  conv.Status()->OnProgress = [&] {
    try {
      conv.Execute();
    } catch (const Exception& e) {
      nested = e.Message();
    }
  };
  EXPECT_TRUE(conv.Execute());
  EXPECT_EQ(nested, "The conversion is already running.");
  EXPECT_EQ(conv.Status()->Converted, 3) << "the outer run is not disturbed";
  // The handler is removed so the rerun does not try a nested start again.
  conv.Status()->OnProgress = nullptr;
  EXPECT_TRUE(conv.Execute()) << "it runs again once finished";
}

namespace {
// Asks for a stop when its posted event is delivered, as a Stop button does.
class TStopper : public QObject {
public:
  explicit TStopper(TIterativeConverter& c) : Conv(c) {}
  // Events other than QEvent::User pass to QObject::event, so ordinary object behaviour is kept.
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User)
      return QObject::event(e);
    Conv.Stop();
    return true;
  }
  TIterativeConverter& Conv;
};
} // namespace

TEST(Converter, StopRequestsArriveThroughTheEventPump) {
  TCountingConverter conv;
  conv.Records = 200;
  conv.TotalToReport = 200;
  TStopper stopper(conv);
  // The event is posted before Execute. The loop delivers it only when it next processes events,
  // which is after record 1.
  QCoreApplication::postEvent(&stopper, new QEvent(QEvent::User));
  conv.Execute();
  EXPECT_EQ(conv.Status()->Converted, 1) << "events waiting at the start are served after record 1";

  // Later requests wait for the next pump, a few records on.
  conv.Status()->OnProgress = [&] {
    if (conv.Status()->Converted == 5)
      QCoreApplication::postEvent(&stopper, new QEvent(QEvent::User));
    QThread::msleep(1);
  };
  conv.Execute();
  EXPECT_GE(conv.Status()->Converted, 5);
  EXPECT_LT(conv.Status()->Converted, 100);
}

TEST(Converter, ErrorLimitEndsTheRunWithANotice) {
  TCountingConverter conv;
  conv.Records = 10;
  conv.TotalToReport = 10;
  conv.Failing = {1, 2, 3, 4};
  // Failing 1 to 4 with a limit of 2 ends the run at the third failure, so Errors is 3. The notice
  // arrives through OnMessage in Status()->Message.
  conv.MaxErrorCount = 2;
  QString message;
  conv.Status()->OnMessage = [&] { message = conv.Status()->Message; };
  conv.Execute();
  EXPECT_EQ(message, "Maxinum error count (2) exceeded. ");
  EXPECT_EQ(conv.Status()->Errors, 3);
}

TEST(Converter, LogOutputerWritesFailuresAndTheSummary) {
  QString log = TTestEnv::Home() + "/run.log";
  TCountingConverter conv;
  conv.Records = 10;
  conv.TotalToReport = 10;
  conv.Failing = {3};
  TLogConvertOutputer out;
  out.SetLogFile(log);
  out.SetStatus(conv.Status());
  out.Attach();
  conv.Execute();
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // Lines end in "\r\n". Record 3's failure gives two lines, the context and then the message,
  // followed by one summary line.
  QStringList lines = QString::fromUtf8(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].endsWith("] Serial: 3"));
  EXPECT_TRUE(lines[1].endsWith("record failed")) << "context and message are two lines";
  QRegularExpression summary(
      R"(\] 9 records    Elapsed: \d\d:\d\d:\d\d\.\d{3}\.  1 rows can not convert\.$)");
  EXPECT_TRUE(summary.match(lines[2]).hasMatch()) << qPrintable(lines[2]);
}

TEST(Converter, ALogFileThatCannotBeWrittenDoesNotEndTheRun) {
  TCountingConverter conv;
  conv.Records = 3;
  conv.TotalToReport = 3;
  conv.Failing = {2};
  TLogConvertOutputer out;
  // The folder does not exist. The run still converts and returns true, and LogWriteFailed reports
  // that the log could not be written.
  out.SetLogFile(TTestEnv::Home() + "/no/such/folder/run.log");
  out.SetStatus(conv.Status());
  out.Attach();
  EXPECT_TRUE(conv.Execute());
  EXPECT_EQ(conv.Status()->Converted, 2);
  EXPECT_TRUE(out.LogWriteFailed()) << "the caller learns that lines went to standard error";
}

TEST(ProgressText, StepsDurationsAndLines) {
  // MaxProgressStep caps the step. Totals under 100 (including -1 and 0) step by 1, and totals
  // under 1000 by 10. From 1000 the step is at least 100 and otherwise total/100 rounded up, so
  // 10001 gives 101. 150000 would give 1500 and is capped at 1000.
  MaxProgressStep = 1000;
  struct {
    int total, step;
  } steps[] = {{-1, 1},      {0, 1},       {99, 1},        {100, 10},
               {250, 10},    {999, 10},    {1000, 100},    {9999, 100},
               {10000, 100}, {10001, 101}, {150000, 1000}, {5000000, 1000}};
  for (auto& s : steps)
    EXPECT_EQ(TProgressText::StepFor(s.total), s.step) << s.total;

  // Durations are in milliseconds. Without milliseconds they are rounded, so 1500 shows as
  // 00:00:02, and hours are not wrapped, so 123 hours show as 123.
  EXPECT_EQ(FormatDuration(65250, true), "00:01:05.250");
  EXPECT_EQ(FormatDuration(65250, false), "00:01:05");
  EXPECT_EQ(FormatDuration(3725004, true), "01:02:05.004");
  EXPECT_EQ(FormatDuration(3120, true), "00:00:03.120");
  EXPECT_EQ(FormatDuration(1500, false), "00:00:02");
  EXPECT_EQ(FormatDuration(3600000.0 * 123, false), "123:00:00");

  // Percent truncates, so 1 of 3 gives 33 %, and a total of 0 gives an empty text.
  EXPECT_EQ(TProgressText::Percent(40, 100), "40 %");
  EXPECT_EQ(TProgressText::Percent(1, 3), "33 %");
  EXPECT_EQ(TProgressText::Percent(5, 0), "");
  // 40 of 100 in 2000 ms is 50 ms per record, so the remaining 60 take 3000 ms. An unknown total
  // shows as "> 7" with zero remaining.
  EXPECT_EQ(TProgressText::StatusLine(40, 100, "records", 2000),
            "40 records / 100 records    Elapsed: 00:00:02    Remaining: 00:00:03");
  EXPECT_EQ(TProgressText::StatusLine(7, -1, "records", 1000),
            "7 records / > 7 records    Elapsed: 00:00:01    Remaining: 00:00:00");
  EXPECT_DOUBLE_EQ(TProgressText::Remaining(2000, 0, 100), 0);

  TConvertStatus s;
  s.Converted = 25;
  s.Errors = 2;
  // Starting 3120 ms ago makes the summary's elapsed time 00:00:03.
  s.StartTick = GetTickCount() - 3120;
  EXPECT_TRUE(
      TProgressText::FinishSummary(s, "records").startsWith("25 records,    Elapsed: 00:00:03."));
  EXPECT_TRUE(TProgressText::FinishSummary(s, "records").endsWith(".    2 rows can not convert."));
  // A converter's closing note ends both summaries.
  s.SummaryNote = "3 files matched no row.";
  EXPECT_TRUE(TProgressText::FinishSummary(s, "records")
                  .endsWith(".    2 rows can not convert.    3 files matched no row."));
  EXPECT_TRUE(
      TProgressText::LogSummary(s).endsWith(".  2 rows can not convert.  3 files matched no row."));
  s.Errors = 0;
  EXPECT_TRUE(TProgressText::FinishSummary(s, "records").endsWith(".    3 files matched no row."));
  s.SummaryNote.clear();
  EXPECT_EQ(TProgressText::Notice(s), "");
  // With LastError set, Notice puts "Error, please see log." in front of Message. With neither set
  // it is empty.
  s.LastError = "x";
  s.Message = "Maxinum error count (1) exceeded. ";
  EXPECT_EQ(TProgressText::Notice(s),
            "Error, please see log.    Maxinum error count (1) exceeded. ");
}

TEST(Converter, ElapsedIsTheWallTimeOfTheRun) {
  // Opening the source (fetching a large first value) is part of the run.
  TCountingConverter conv;
  conv.Records = 1;
  conv.TotalToReport = 1;
  conv.OpenMs = 300;
  double elapsed = 0;
  conv.Status()->OnFinish = [&] { elapsed = conv.Status()->Elapsed(); };
  conv.Execute();
  // Elapsed is read in OnFinish, and at least 300 ms shows that timing starts before BeforeRun's
  // delay.
  EXPECT_GE(elapsed, 300);
}

TEST(Converter, CountsGoPastTwoToTheThirtyFirst) {
  TCountingConverter conv;
  // RecordNo runs from 2147483647 to 2147483649, all past the largest 32-bit int.
  conv.FirstIndex = 2147483646; // records 2147483647 to 2147483649
  conv.Records = 3;
  conv.TotalToReport = 3000000000;
  TLogConvertOutputer outputer;
  const QString log = TTestEnv::Home() + "/big.log";
  QFile::remove(log);
  outputer.SetLogFile(log);
  outputer.SetStatus(conv.Status());
  outputer.Attach();
  conv.Execute();
  // After the run Converted equals the last record number. Total is replaced by it, dropping the
  // reported 3000000000.
  EXPECT_EQ(conv.Status()->Converted, 2147483649);
  EXPECT_EQ(conv.Status()->Errors, 0);
  EXPECT_EQ(conv.Status()->Total, 2147483649) << "a clean run ends with its own count";
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  EXPECT_TRUE(text.contains("] 2147483649 records    Elapsed: ")) << qPrintable(text);

  // The progress helpers take 64-bit values: the step stays capped at 1000, and half of three
  // billion gives 50 %.
  EXPECT_EQ(TProgressText::StepFor(3000000000), 1000);
  EXPECT_EQ(TProgressText::Percent(1500000000, 3000000000), "50 %");
  EXPECT_TRUE(TProgressText::StatusLine(2500000000, 3000000000, "records", 1000)
                  .startsWith("2500000000 records / 3000000000 records"));
}

// A stopped run says so, and how much of its total it did; a stop asked for
// during the last record leaves nothing undone and reads as a full run.
TEST(Converter, AStoppedRunSaysHowMuchItDid) {
  // Stopping after 4 of 10 reads "4 of 10". Stopping after 6 with record 2 failing counts 5 done
  // and puts the error notice first. An unknown total gives only the count done. A stop during
  // record 10, the last, leaves Stopped false and reads as a full run.
  const QString stopNotice = "Stopped before the end.    ";
  struct {
    int total, stopAfter;
    QList<int> failing;
    QString head, notice;
  } cases[] = {
      {10, 4, {}, "Stopped: 4 of 10 records done", stopNotice},
      {10, 6, {2}, "Stopped: 5 of 10 records done", "Error, please see log.    " + stopNotice},
      {-1, 3, {}, "Stopped: 3 records done", stopNotice},
      {10, 10, {}, "10 records", ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.head));
    TCountingConverter conv;
    conv.Records = 10;
    conv.TotalToReport = c.total;
    conv.StopAfter = c.stopAfter;
    conv.Failing = c.failing;
    conv.Execute();
    const TConvertStatus& s = *conv.Status();
    EXPECT_EQ(s.Stopped, !c.notice.isEmpty());
    const QString summary = TProgressText::FinishSummary(s, "records");
    EXPECT_TRUE(summary.startsWith(c.head + ",    Elapsed: ")) << qPrintable(summary);
    const QString log = TProgressText::LogSummary(s);
    EXPECT_TRUE(log.startsWith(c.head + "    Elapsed: ")) << qPrintable(log);
    EXPECT_EQ(TProgressText::Notice(s), c.notice);
    // StopAfter is cleared before the second run so it can finish and show that Stopped is reset.
    conv.StopAfter = -1;
    conv.Execute();
    EXPECT_FALSE(conv.Status()->Stopped) << "the next run starts afresh";
  }
}
