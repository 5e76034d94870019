/*
 * Tests the progress display of the transfer dialogs without a database. ProgressPages binds
 * output pages to a progress outputer and feeds it a status object the way a run does, recording
 * every value the progress bar takes. The tests check how often the bar moves for a range of
 * totals, the texts of the status and percent labels, an unknown total, the summary and error
 * notice at the end, and a Clear that readies the display for the next run.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UConvertStatus.h"
#include "UOutputPages.h"
#include "UProgressConvertOutputer.h"

namespace {

// The dialogs' outputer on its pages, fed by a status as a run feeds it.
struct ProgressPages {
  // The pages are bound to the outputer and the status is attached before any Run fires events.
  ProgressPages() {
    Pages.show();
    Pages.BindTo(Outputer);
    Outputer.SetStatus(&Status);
    Outputer.Attach();
    // Records each value the bar takes, so a test can check both the step and the number of moves.
    QObject::connect(Pages.pbSave, &QProgressBar::valueChanged, [this](int v) { Positions << v; });
  }
  // Fires OnProgress once per row, counting errored rows too; the first `errors` rows leave
  // Converted at 0. For example, Run(10, 7, 3) fires ten times, with Converted going 0, 0, 0, then
  // 1 to 7.
  void Run(qint64 total, qint64 converted, qint64 errors = 0) {
    Status.Total = total;
    Status.Start();
    for (qint64 n = 1; n <= converted + errors; ++n) {
      Status.Converted = std::max<qint64>(0, n - errors);
      TConvertStatus::Fire(Status.OnProgress);
    }
    Status.Errors = errors;
  }

  TOutputPages Pages;
  TProgressConvertOutputer Outputer;
  TConvertStatus Status;
  QList<int> Positions;
};

// The bar moves in steps that grow with the total: 1 for 50, 10 for 250, 100 for 5000, 1000 for
// 150000, and 1 when the total is unknown.
TEST(ProgressTest, TheBarMovesEveryStepRecords) {
  struct TCase {
    qint64 Total;
    int Step;
  } cases[] = {{50, 1}, {250, 10}, {5000, 100}, {150000, 1000}, {-1, 1}};
  for (const TCase& c : cases) {
    ProgressPages p;
    // An unknown total (-1) still runs thirty records.
    const qint64 records = c.Total > 0 ? c.Total : 30;
    p.Run(c.Total, records);
    ASSERT_FALSE(p.Positions.isEmpty()) << c.Total;
    EXPECT_EQ(p.Positions.first(), c.Step) << c.Total;
    EXPECT_EQ(p.Positions.last(), records) << c.Total;
    // Moves equal records divided by step, e.g. 250 / 10 = 25.
    EXPECT_EQ(p.Positions.size(), records / c.Step) << c.Total;
  }
}

TEST(ProgressTest, StatusPercentAndAnUnknownTotal) {
  ProgressPages p;
  p.Run(100, 40);
  // 40 of 100 rows shows "40 %".
  EXPECT_EQ(p.Pages.lblPercent->text(), "40 %");
  EXPECT_TRUE(QRegularExpression(R"(^40 records / 100 records    Elapsed: 00:00:\d\d    )"
                                 R"(Remaining: 00:00:\d\d$)")
                  .match(p.Pages.lblMessage->text())
                  .hasMatch())
      << qPrintable(p.Pages.lblMessage->text());
  EXPECT_EQ(p.Pages.lblMessage->toolTip(), p.Pages.lblMessage->text());

  ProgressPages unknown;
  unknown.Run(-1, 7);
  EXPECT_TRUE(unknown.Pages.lblMessage->text().startsWith("7 records / > 7 records    Elapsed: "))
      << qPrintable(unknown.Pages.lblMessage->text());
  // With no total the maximum stays one above the count, 8 for 7 rows; Finish then pulls it down
  // to the count.
  EXPECT_EQ(unknown.Pages.pbSave->maximum(), 8) << "an unknown total keeps the bar ahead";
  EXPECT_EQ(unknown.Pages.lblPercent->text(), "");
  unknown.Status.Finish();
  EXPECT_EQ(unknown.Pages.pbSave->maximum(), 7);
  EXPECT_EQ(unknown.Pages.pbSave->value(), 7);
}

TEST(ProgressTest, TheSummaryAndTheNotice) {
  ProgressPages p;
  // Ten progress events, the last seven converted, with three errors.
  p.Run(10, 7, 3);
  // The CR LF in the error text comes out as two lines on the Output page.
  p.Status.LastError = "Serial: 9\r\nboom";
  TConvertStatus::Fire(p.Status.OnError);
  p.Status.Finish();
  EXPECT_EQ(p.Pages.lblNotify->text(), "Error, please see log.    ");
  EXPECT_EQ(p.Pages.lblNotify->toolTip(), "Error, please see log.    ");
  EXPECT_EQ(p.Pages.lblNotify->palette().color(QPalette::WindowText), QColor(Qt::blue));
  const QRegularExpression summary(
      R"(^7 records,    Elapsed: \d\d:\d\d:\d\d\.\d{3}\.    3 rows can not convert\.$)");
  EXPECT_TRUE(summary.match(p.Pages.lblMessage->text()).hasMatch())
      << qPrintable(p.Pages.lblMessage->text());
  EXPECT_EQ(p.Pages.memOutput->toPlainText().split('\n').mid(0, 2),
            QStringList({"Serial: 9", "boom"}));
  EXPECT_EQ(p.Pages.pbSave->value(), 7);
  // The bar ends at the converted count, while its maximum stays the total.
  EXPECT_EQ(p.Pages.pbSave->maximum(), 10);

  // The next run starts from a clean display.
  p.Outputer.Clear();
  EXPECT_EQ(p.Pages.memOutput->toPlainText(), "");
  EXPECT_EQ(p.Pages.lblNotify->text(), "");
  EXPECT_EQ(p.Pages.pbSave->value(), 0);
  p.Run(5, 5);
  // A status message at Finish takes the notice's place, and with no errors the summary ends
  // without an error count.
  p.Status.Message = "Maxinum error count (1) exceeded. ";
  p.Status.Finish();
  EXPECT_EQ(p.Pages.lblNotify->text(), "Maxinum error count (1) exceeded. ");
  EXPECT_TRUE(p.Pages.lblMessage->text().endsWith(".    ")) << "no error count";
}

} // namespace
