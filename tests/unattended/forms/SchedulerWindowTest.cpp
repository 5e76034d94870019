/*
 * Drives the task scheduler window, the new-schedule wizard and the script dialog over a fake
 * crontab command, using mouse and keys as a user would. The fixture puts the fake crontab first
 * on the PATH and captures message boxes, so tests compare the crontab bytes and the box texts.
 * WithModals answers each modal window that comes up while a call blocks, in order. This lets one
 * test step from the script dialog through the wizard to the scheduler window. The tests cover
 * creating, editing, running and deleting tasks, crontab read and write failures, a run that
 * outlives its window, and the time formats the wizard accepts.
 */
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "FakeCrontab.h"
#include "TScriptedMessageHandler.h"
#include "UCronSchedule.h"
#include "UCronTable.h"
#include "UException.h"
#include "ULogonBatchFileCreateDlg.h"
#include "ULogonBatchOptions.h"
#include "UMyIniFile.h"
#include "UNewScheduleWizard.h"
#include "UScheduledTasksForm.h"
#include "UTextEditorLauncher.h"

namespace {

// Acts on the modal windows that come up while trigger runs, one act per
// window, in order. Each act runs from the event loop, so it may open the
// next window itself. False when not every act ran.
inline bool WithModals(const std::function<void()>& trigger,
                       std::vector<std::function<void(QWidget*)>> acts) {
  // Index of the next act; each act is used once, in order.
  size_t next = 0;
  // QPointer entries turn null when their window is destroyed, so a window already acted on is not
  // acted on again while it lives.
  QList<QPointer<QWidget>> seen;
  QElapsedTimer waited;
  waited.start();
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    // The 20 s limit counts from the last window handled, because the timer is restarted below.
    if (next >= acts.size() || waited.elapsed() > 20000) {
      // Nothing more is expected: whatever stays open is closed.
      if (modal && next < acts.size())
        modal->close();
      // Once every act has run, the timer stops and later windows are left to the acts themselves.
      if (next >= acts.size())
        poll.stop();
      return;
    }
    // A poll that finds no new visible modal does nothing; a window stays seen for as long as it
    // remains open.
    if (!modal || !modal->isVisible() || seen.contains(QPointer<QWidget>(modal)))
      return;
    seen << modal;
    waited.restart();
    // The act runs from a zero timer with the window as context, so it is dropped if the window is
    // deleted first. It runs inside the window's own event loop, where it may open further modals.
    QTimer::singleShot(0, modal, [act = acts[next++], modal] { act(modal); });
  });
  poll.start();
  // trigger blocks in the modal's event loop, and the poll timer fires from there.
  trigger();
  poll.stop();
  return next == acts.size();
}

} // namespace

namespace {

// The window over the fake crontab, driven as a user would.
class SchedulerWindowTest : public ::testing::Test {
protected:
  template <class T> static T* Find(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(name);
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  // Near the left end, where a radio button or check box has its mark.
  static void Click(QWidget* w, const char* name) {
    QAbstractButton* b = Find<QAbstractButton>(w, name);
    // Clicks at most 10 px from the left edge, where the indicator sits: x=10 on a 200 px check
    // box, x=6 on a 12 px one.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(10, b->width() / 2), b->height() / 2));
  }
  static void Type(QWidget* w, const char* name, const QString& text) {
    auto* edit = Find<QLineEdit>(w, name);
    // Selecting first makes the typed text replace the field instead of being added to it.
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static void SelectRow(TScheduledTasksForm& form, int row) {
    QTreeWidget* list = form.lvTasks;
    // Clicking the centre of the row's rectangle on the viewport selects it as a mouse user would.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  QStringList Rows(TScheduledTasksForm& form) {
    QStringList rows;
    for (int i = 0; i < form.lvTasks->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = form.lvTasks->topLevelItem(i);
      // Columns are name, schedule description and program, joined with " | ".
      rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
  }

  // A run's end is told from the event loop.
  void WaitForABox() {
    QElapsedTimer waited;
    waited.start();
    // qWait keeps processing events, so the finished run can show its box; the loop stops at the
    // first box or after 20 s.
    while (Boxes.Texts().isEmpty() && waited.elapsed() < 20000)
      QTest::qWait(20);
  }

  // Declared before Boxes, so the fake crontab is set up before the handler and removed after it.
  TFakeCrontab Crontab;
  TScriptedMessageHandler Boxes;
};

} // namespace

TEST_F(SchedulerWindowTest, CreateEditRunAndDeleteThroughTheWindow) {
  // Only foreign lines, so the window starts with no rows.
  Crontab.Set(Foreign);
  const QString script = TTestEnv::Home() + "/exit3.sh";
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 3\n");
  }
  // Owner read and execute only, which is enough to run it.
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  TScheduledTasksForm form;
  form.show();
  form.Refresh();
  EXPECT_EQ(form.windowTitle(), "Task Scheduler (Quarnel Software)");
  EXPECT_TRUE(Rows(form).isEmpty());
  EXPECT_FALSE(form.btnDelete->isEnabled());

  // Weekly, days ticked by mouse; the name proposed from the program.
  ASSERT_TRUE(WithModals([&] { form.NewTask(script); }, {[&](QWidget* w) {
                           EXPECT_EQ(Find<QLineEdit>(w, "edtProgram")->text(), script);
                           // exit3.sh gives exit3: the proposed name drops the folder and the
                           // extension.
                           EXPECT_EQ(Find<QLineEdit>(w, "edtName")->text(), "exit3");
                           Click(w, "rbWeekly");
                           // No day yet: refused.
                           Click(w, "btnOK");
                           EXPECT_TRUE(w->isVisible());
                           EXPECT_EQ(Boxes.Texts().last(), "choose at least one day");
                           Click(w, "chkMon");
                           Click(w, "chkFri");
                           Type(w, "tmeTime", "6:45");
                           // 06:45 with Monday and Friday ticked gives minute 45, hour 6 and days
                           // 1,5.
                           EXPECT_EQ(Find<QLabel>(w, "lblExpression")->text(),
                                     "Weekly on Mon, Fri at 06:45  (45 6 * * 1,5)");
                           Click(w, "btnOK");
                           EXPECT_FALSE(w->isVisible());
                         }}));
  EXPECT_EQ(Rows(form), QStringList{"exit3 | Weekly on Mon, Fri at 06:45 | " + script});

  // A cron expression: an invalid one is refused with a message and the
  // window stays open.
  ASSERT_TRUE(WithModals([&] { Click(&form, "btnNew"); }, {[&](QWidget* w) {
                           Type(w, "edtName", "expr");
                           Type(w, "edtProgram", "/opt/job.sh");
                           Click(w, "rbExpression");
                           // Month 13 is out of range, so OK is refused and the message names the
                           // field.
                           Type(w, "edtExpression", "*/5 * * 13 *");
                           Click(w, "btnOK");
                           EXPECT_TRUE(w->isVisible());
                           EXPECT_EQ(Boxes.Texts().last(),
                                     "invalid cron expression \"*/5 * * 13 *\": the month field "
                                     "\"13\" is not valid (1-12)");
                           Type(w, "edtExpression", "*/5 * * 12 *");
                           Click(w, "btnOK");
                         }}));
  ASSERT_EQ(Rows(form).size(), 2);
  EXPECT_EQ(Rows(form)[1], "expr | Cron: */5 * * 12 * | /opt/job.sh");
  // Foreign has no final end of line, so one is added before the new tasks; each task is a marker
  // comment plus a job line with the program in single quotes.
  const QByteArray withBoth = Foreign + "\n# Sorvanto task: exit3\n45 6 * * 1,5 '" +
                              script.toUtf8() +
                              "'\n# Sorvanto task: expr\n*/5 * * 12 * '/opt/job.sh'\n";
  EXPECT_EQ(Crontab.Get(), withBoth);

  // Edit the second: hourly at minute 20.
  SelectRow(form, 1);
  ASSERT_TRUE(WithModals([&] { Click(&form, "btnEdit"); }, {[&](QWidget* w) {
                           EXPECT_TRUE(Find<QRadioButton>(w, "rbExpression")->isChecked());
                           EXPECT_EQ(Find<QLineEdit>(w, "edtExpression")->text(), "*/5 * * 12 *");
                           Click(w, "rbHourly");
                           auto* minute = Find<QSpinBox>(w, "spnMinute");
                           // The spin box is focused and its text selected so that 20 replaces the
                           // minute.
                           minute->setFocus();
                           minute->selectAll();
                           QTest::keyClicks(minute, "20");
                           Click(w, "btnOK");
                         }}));
  EXPECT_EQ(Rows(form)[1], "expr | Hourly at minute 20 | /opt/job.sh");
  EXPECT_EQ(Crontab.Get(), Foreign + "\n# Sorvanto task: exit3\n45 6 * * 1,5 '" + script.toUtf8() +
                               "'\n# Sorvanto task: expr\n20 * * * * '/opt/job.sh'\n");

  // Run now: the exit code is told when the script ends.
  SelectRow(form, 0);
  // Cleared so that WaitForABox waits for the box of this run.
  Boxes.Shown.clear();
  Click(&form, "btnRun");
  WaitForABox();
  EXPECT_EQ(Boxes.Texts(), QStringList{"The task \"exit3\" ended with exit code 3."});

  // Delete asks first; No keeps it.
  Boxes.Answers = {TMsgResult::No, TMsgResult::Yes};
  Click(&form, "btnDelete");
  EXPECT_EQ(Rows(form).size(), 2);
  // Row 0 is still selected, so the second delete removes exit3.
  Click(&form, "btnDelete");
  EXPECT_EQ(Boxes.Shown.last().Text, "Delete the scheduled task \"exit3\"?");
  EXPECT_EQ(Rows(form), QStringList{"expr | Hourly at minute 20 | /opt/job.sh"});
  SelectRow(form, 0);
  Boxes.Answers = {TMsgResult::Yes};
  Click(&form, "btnDelete");
  EXPECT_TRUE(Rows(form).isEmpty());
  // With both tasks gone, only the foreign lines remain, still ending in the added end of line.
  EXPECT_EQ(Crontab.Get(), Foreign + "\n");
}

TEST_F(SchedulerWindowTest, UnreadableOrUnwritableCrontabIsToldAndKept) {
  Crontab.Set(Foreign);
  TScheduledTasksForm form;
  form.show();
  // The fake crontab command is made to fail on reading, and the failure is shown as an error box.
  qputenv("FAKE_CRONTAB_READ_ERROR", "crontab: cannot open your crontab");
  form.Refresh();
  EXPECT_EQ(Boxes.Texts(),
            QStringList{"Cannot read the crontab: crontab: cannot open your crontab"});
  EXPECT_EQ(Boxes.Shown.last().Kind, TMsgKind::Error);
  qunsetenv("FAKE_CRONTAB_READ_ERROR");
  qputenv("FAKE_CRONTAB_WRITE_ERROR", "crontab: installing new crontab failed");
  ASSERT_TRUE(
      WithModals([&] { form.NewTask("/opt/a.sh"); }, {[&](QWidget* w) { Click(w, "btnOK"); }}));
  EXPECT_EQ(Boxes.Texts().last(),
            "Cannot write the crontab: crontab: installing new crontab failed");
  // A failed write leaves the table byte for byte as it was.
  EXPECT_EQ(Crontab.Get(), Foreign);
}

TEST_F(SchedulerWindowTest, CreateAndScheduleOpensTheWizardWithTheNewScript) {
  // The hook reports an editor, so no box is shown about one.
  TTextEditorLauncher::OnOpenFile = [](const QString&) { return true; };
  const QString dir = TTestEnv::Home() + "/sched";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  TLogonBatchFileCreateDlg dlg;
  dlg.SetParamName("task");
  TMyIniFile(dir + "/nightly.elt").WriteString("Export", "Table", "t");
  dlg.SetSessionFile(dir + "/nightly.elt");
  bool created = false;
  // Three windows come up in turn: the script dialog, the wizard opened by its schedule button,
  // and the scheduler window opened after the wizard.
  ASSERT_TRUE(WithModals([&] { created = dlg.Execute(); },
                         {[&](QWidget* w) { Click(w, "btnScheduleTask"); },
                          [&](QWidget* w) {
                            EXPECT_EQ(Find<QLineEdit>(w, "edtProgram")->text(),
                                      dir + "/nightly.sh");
                            Click(w, "rbDaily");
                            Click(w, "btnOK");
                          },
                          [&](QWidget* w) {
                            EXPECT_EQ(w->windowTitle(), "Task Scheduler (Quarnel Software)");
                            auto* list = Find<QTreeWidget>(w, "lvTasks");
                            ASSERT_EQ(list->topLevelItemCount(), 1);
                            EXPECT_EQ(list->topLevelItem(0)->text(2), dir + "/nightly.sh");
                            Click(w, "btnClose");
                          }}));
  TTextEditorLauncher::OnOpenFile = nullptr;
  EXPECT_TRUE(created);
  EXPECT_TRUE(QFile::exists(dir + "/nightly.sh"));
  // The table started empty, since the fixture removes it, so it holds only the new daily task at
  // 0 0 * * *.
  EXPECT_EQ(Crontab.Get(),
            "# Sorvanto task: nightly\n0 0 * * * '" + (dir + "/nightly.sh").toUtf8() + "'\n");
  // No box at all is expected on this path, not even one reporting the written script.
  EXPECT_TRUE(Boxes.Texts().isEmpty()) << qPrintable(Boxes.Texts().join('\n'));
}

TEST_F(SchedulerWindowTest, RunNowOutlivesTheWindow) {
  const QString script = TTestEnv::Home() + "/slow.sh";
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nsleep 1\nexit 4\n");
  }
  QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  Crontab.Set("# Sorvanto task: slow\n@daily '" + script.toUtf8() + "'\n");
  {
    // The form is destroyed at the end of the block while the script is still sleeping.
    TScheduledTasksForm form;
    form.show();
    form.Refresh();
    Click(&form, "btnRun");
  }
  // No box yet: the run takes about a second.
  EXPECT_TRUE(Boxes.Texts().isEmpty());
  WaitForABox();
  EXPECT_EQ(Boxes.Texts(), QStringList{"The task \"slow\" ended with exit code 4."});
}

// The time is typed as people write times; what is no time keeps the
// wizard open with a message.
TEST(CronSchedule, TheWizardTakesTypedTimes) {
  TScriptedMessageHandler boxes;
  // For example, 930 is read as 9:30, 7 as 7:00 and 12am as midnight, while 24:00 and 9:61 are out
  // of range.
  const struct {
    const char* Typed;
    const char* Shown; // after the field is left; empty: refused
  } cases[] = {{"9:30", "09:30"}, {"09:30", "09:30"}, {"21:05", "21:05"}, {"930", "09:30"},
               {"2105", "21:05"}, {"7", "07:00"},     {"9.30", "09:30"},  {"9:30 pm", "21:30"},
               {"12am", "00:00"}, {"24:00", ""},      {"9:61", ""},       {"half past", ""}};
  for (const auto& c : cases) {
    TNewScheduleWizard w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.edtName->setText("job");
    w.edtProgram->setText("/opt/job.sh");
    QLineEdit* time = w.tmeTime;
    time->setFocus();
    time->selectAll();
    QTest::keyClicks(time, c.Typed);
    // Tab leaves the field, which rewrites an accepted time as HH:MM.
    QTest::keyClick(time, Qt::Key_Tab);
    // Boxes shown before OK are counted, so a refusal can be checked as exactly one more.
    const int boxes0 = int(boxes.Shown.size());
    QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    if (*c.Shown) {
      EXPECT_EQ(time->text(), c.Shown) << c.Typed;
      EXPECT_FALSE(w.isVisible()) << c.Typed;
      const QStringList hm = QString(c.Shown).split(':');
      // The schedule is minute then hour: 21:30 gives 30 21 * * *, and toInt drops leading zeros,
      // so 09:30 gives 30 9 * * *.
      EXPECT_EQ(w.Entry().Schedule, QString("%1 %2 * * *").arg(hm[1].toInt()).arg(hm[0].toInt()))
          << c.Typed;
    } else {
      EXPECT_TRUE(w.isVisible()) << c.Typed;
      ASSERT_EQ(boxes.Shown.size(), boxes0 + 1) << c.Typed;
      EXPECT_EQ(boxes.Shown.last().Text, "type a time of day, such as 9:30 or 21:05");
      // A refused time leaves no schedule, so the description label is empty.
      EXPECT_EQ(w.lblExpression->text(), "") << "no schedule to describe";
    }
  }
}
