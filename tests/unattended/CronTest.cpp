#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest/QTest>
#include <gtest/gtest.h>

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

// Lines of other programs and of the user: they must come back unchanged,
// down to the blanks, the CR and the missing end of line.
const QByteArray Foreign = "SHELL=/bin/sh\n"
                           "MAILTO=\"\"\n"
                           "# m h  dom mon dow   command\n"
                           "*/5 * * * *\t/usr/bin/foreign --when '%Y' \\% \n"
                           "\n"
                           "@reboot  echo up\r\n"
                           "# Sorvanto task: not ours any more\n"
                           "# a comment right after a marker\n"
                           "0 1 * * * /bin/true";

TCronEntry Entry(const QString& name, const QString& schedule, const QString& program) {
  TCronEntry e;
  e.Name = name;
  e.Schedule = schedule;
  e.Program = program;
  return e;
}

} // namespace

TEST(CronSchedule, ExpressionsAreCheckedBeforeSaving) {
  const struct {
    const char* Expression;
    bool Valid;
  } cases[] = {
      {"30 2 * * *", true},         {"*/15 8-18 * * 1-5", true},
      {"0 0 1,15 jan *", true},     {"5 4 * * SUN", true},
      {"0 */2 1-31/3 * 0,7", true}, {"@daily", true},
      {"  @Reboot ", true},         {"", false},
      {"* * * *", false},           {"* * * * * *", false},
      {"60 * * * *", false},        {"0 24 * * *", false},
      {"0 0 0 * *", false},         {"0 0 * 13 *", false},
      {"0 0 * * 8", false},         {"5-1 * * * *", false},
      {"*/0 * * * *", false},       {"5/10 * * * *", false},
      {"1,,2 * * * *", false},      {"a * * * *", false},
      {"0 0 * * * echo", false},    {"@sometimes", false},
      {"0 0 * * 1%2", false},       {"0 0 * *\n*", false},
  };
  for (const auto& c : cases) {
    QString why;
    EXPECT_EQ(TCronSchedule::IsValid(c.Expression, &why), c.Valid) << c.Expression;
    EXPECT_EQ(why.isEmpty(), c.Valid) << c.Expression;
  }
  QString why;
  TCronSchedule::IsValid("0 24 * * *", &why);
  EXPECT_EQ(why, "the hour field \"24\" is not valid (0-23)");
}

TEST(CronSchedule, WizardFormsGiveTheirExpressionAndBack) {
  TCronSchedule daily;
  daily.Hour = 2;
  daily.Minute = 30;
  TCronSchedule hourly;
  hourly.Kind = TCronSchedule::skHourly;
  hourly.Minute = 7;
  TCronSchedule weekly = daily;
  weekly.Kind = TCronSchedule::skWeekly;
  weekly.Days = {1, 5};
  TCronSchedule expression;
  expression.Kind = TCronSchedule::skExpression;
  expression.Expression = " */10  *\t* * 1-5 ";
  const struct {
    TCronSchedule Schedule;
    const char* Expression;
    const char* Description;
  } cases[] = {{daily, "30 2 * * *", "Daily at 02:30"},
               {hourly, "7 * * * *", "Hourly at minute 7"},
               {weekly, "30 2 * * 1,5", "Weekly on Mon, Fri at 02:30"},
               {expression, "*/10 * * * 1-5", "Cron: */10 * * * 1-5"}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.Schedule.ToExpression(), c.Expression);
    const TCronSchedule back = TCronSchedule::FromExpression(c.Expression);
    EXPECT_EQ(back.Kind, c.Schedule.Kind) << c.Expression;
    EXPECT_EQ(back.ToExpression(), c.Expression);
    EXPECT_EQ(back.Description(), c.Description);
  }
}

TEST(CronTable, EntriesComeAndGoWithoutTouchingOtherLines) {
  TFakeCrontab crontab;
  crontab.Set(Foreign);
  TCronTable table;
  table.Load();
  EXPECT_TRUE(table.Entries().isEmpty());

  // A path that sh and cron would both read otherwise.
  const QString odd = "/srv/it's 100% \\ $HOME/run.sh";
  table.Add(Entry("nightly", "30 2 * * *", "/srv/jobs/nightly.sh"));
  table.Add(Entry("odd one", "*/10 * * * 1-5", odd));
  const QByteArray ours = "# Sorvanto task: nightly\n"
                          "30 2 * * * '/srv/jobs/nightly.sh'\n"
                          "# Sorvanto task: odd one\n"
                          "*/10 * * * 1-5 '/srv/it'\\''s 100\\% \\ $HOME/run.sh'\n";
  EXPECT_EQ(crontab.Get(), Foreign + "\n" + ours);

  TCronTable reread;
  reread.Load();
  ASSERT_EQ(reread.Entries().size(), 2);
  EXPECT_EQ(reread.Entries()[0].Name, "nightly");
  EXPECT_EQ(reread.Entries()[0].Schedule, "30 2 * * *");
  EXPECT_EQ(reread.Entries()[0].Program, "/srv/jobs/nightly.sh");
  EXPECT_EQ(reread.Entries()[1].Program, odd);

  reread.Replace(reread.Entries()[0], Entry("nightly", "@hourly", "/srv/jobs/other.sh"));
  EXPECT_EQ(crontab.Get(), Foreign + "\n# Sorvanto task: nightly\n@hourly '/srv/jobs/other.sh'\n" +
                               ours.mid(ours.indexOf("# Sorvanto task: odd")));
  reread.Remove(reread.Entries()[1]);
  reread.Remove(reread.Entries()[0]);
  EXPECT_EQ(crontab.Get(), Foreign + "\n");

  // Lines of earlier versions, which doubled every backslash, still read.
  crontab.Set(Foreign + "\n# Sorvanto task: old\n@daily '/srv/a\\\\b'\\\\''c\\%'\n");
  reread.Load();
  ASSERT_EQ(reread.Entries().size(), 1);
  EXPECT_EQ(reread.Entries()[0].Program, "/srv/a\\b'c%");
  reread.Remove(reread.Entries()[0]);

  // The entry changed by someone else is not overwritten.
  table.Load();
  table.Add(Entry("a", "@daily", "/a.sh"));
  const TCronEntry listed = table.Entries()[0];
  crontab.Set(Foreign + "\n# Sorvanto task: a\n@weekly '/a.sh'\n");
  EXPECT_THROW(table.Remove(listed), Exception);
  EXPECT_EQ(crontab.Get(), Foreign + "\n# Sorvanto task: a\n@weekly '/a.sh'\n");
}

namespace {

// The command cron hands sh: up to the first unescaped %, with \% made %.
// Debian's cron also makes \\ a single backslash; the manual and other
// crons do not.
QByteArray CronCommand(const QByteArray& line, bool debian) {
  QByteArray out;
  for (qsizetype i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '%' || (debian && line[i + 1] == '\\'))) {
      out += line[++i];
      continue;
    }
    if (line[i] == '%')
      break;
    out += line[i];
  }
  return out;
}

} // namespace

TEST(CronTable, EveryCronGivesShTheProgramAsWritten) {
  // Paths with what cron or sh would read otherwise; each must reach sh as
  // one word, whole, whichever way the cron reads backslashes.
  const char* const paths[] = {
      "/srv/a\\b/run.sh",   "/srv/100%/run.sh", "/srv/a\\%b/run.sh",    "/srv/a%\\b/run.sh",
      "/srv/a\\\\b/run.sh", "/srv/it's/run.sh", "/srv/a\\'b/run.sh",    "/srv/a'\\b/run.sh",
      "/srv/end\\",         "/srv/%%/\\\\%%",   "/srv/$HOME `id`/r.sh", "/srv/a\\nb\\t/r.sh",
  };
  for (const char* path : paths) {
    const QByteArray line = TCronTable::JobLine("@daily", QString::fromUtf8(path));
    ASSERT_TRUE(line.startsWith("@daily ")) << line.constData();
    for (bool debian : {true, false}) {
      SCOPED_TRACE(std::string(path) + (debian ? " (Debian's cron)" : " (other crons)"));
      const QByteArray command = CronCommand(line.mid(7), debian);
      EXPECT_EQ(command.size(), line.size() - 7 - line.count('%'))
          << "an unescaped % would end the command: " << line.constData();
      QProcess sh;
      sh.start("/bin/sh", {"-c", "printf '%s' " + QString::fromUtf8(command)});
      ASSERT_TRUE(sh.waitForFinished(10000));
      EXPECT_EQ(sh.readAllStandardOutput(), QByteArray(path)) << line.constData();
      EXPECT_EQ(sh.readAllStandardError(), QByteArray());
    }
  }
}

TEST(CronTable, UnusableCrontabChangesNothing) {
  TFakeCrontab crontab;
  // No crontab yet is an empty one.
  TCronTable table;
  table.Load();
  EXPECT_TRUE(table.Entries().isEmpty());
  table.Add(Entry("first", "0 3 * * *", "/x/first.sh"));
  EXPECT_EQ(crontab.Get(), "# Sorvanto task: first\n0 3 * * * '/x/first.sh'\n");

  const QByteArray before = crontab.Get();
  const struct {
    const char* Variable;
    const char* Error;
    const char* Message;
  } cases[] = {
      {"FAKE_CRONTAB_READ_ERROR", "You (bob) are not allowed to use this program (crontab)",
       "Cannot read the crontab: You (bob) are not allowed to use this program (crontab)"},
      {"FAKE_CRONTAB_WRITE_ERROR", "crontab: errors in crontab file, cannot install.",
       "Cannot write the crontab: crontab: errors in crontab file, cannot install."},
  };
  for (const auto& c : cases) {
    qputenv(c.Variable, c.Error);
    for (const auto& change : std::vector<std::function<void()>>{
             [&] { table.Add(Entry("second", "@daily", "/x/second.sh")); },
             [&] { table.Replace(table.Entries()[0], Entry("f", "@daily", "/x/f.sh")); },
             [&] { table.Remove(table.Entries()[0]); }}) {
      try {
        change();
        ADD_FAILURE() << "no error for " << c.Variable;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.Message);
      }
      EXPECT_EQ(crontab.Get(), before);
    }
    qunsetenv(c.Variable);
  }
  // A missing crontab command is named.
  TCronTable::Command = "sv-no-such-crontab";
  EXPECT_THROW(table.Load(), Exception);
  TCronTable::Command = "crontab";
  // Values a crontab line cannot hold are refused before anything runs.
  for (const TCronEntry& bad :
       {Entry("", "@daily", "/x.sh"), Entry("n", "@daily", ""),
        Entry("two\nlines", "@daily", "/x.sh"), Entry("n", "@daily", "/x\n.sh"),
        Entry("n", "@daily", "x.sh"), Entry("n", "61 * * * *", "/x.sh")})
    EXPECT_THROW(table.Add(bad), Exception) << qPrintable(bad.Name + bad.Program);
  EXPECT_EQ(crontab.Get(), before);
}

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
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(10, b->width() / 2), b->height() / 2));
  }
  static void Type(QWidget* w, const char* name, const QString& text) {
    auto* edit = Find<QLineEdit>(w, name);
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static void SelectRow(TScheduledTasksForm& form, int row) {
    QTreeWidget* list = form.lvTasks;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(row)).center());
  }
  QStringList Rows(TScheduledTasksForm& form) {
    QStringList rows;
    for (int i = 0; i < form.lvTasks->topLevelItemCount(); ++i) {
      QTreeWidgetItem* item = form.lvTasks->topLevelItem(i);
      rows << item->text(0) + " | " + item->text(1) + " | " + item->text(2);
    }
    return rows;
  }

  // A run's end is told from the event loop.
  void WaitForABox() {
    QElapsedTimer waited;
    waited.start();
    while (Boxes.Texts().isEmpty() && waited.elapsed() < 20000)
      QTest::qWait(20);
  }

  TFakeCrontab Crontab;
  TScriptedMessageHandler Boxes;
};

} // namespace

TEST_F(SchedulerWindowTest, CreateEditRunAndDeleteThroughTheWindow) {
  Crontab.Set(Foreign);
  const QString script = TTestEnv::Home() + "/exit3.sh";
  {
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\nexit 3\n");
  }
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
                           EXPECT_EQ(Find<QLineEdit>(w, "edtName")->text(), "exit3");
                           Click(w, "rbWeekly");
                           // No day yet: refused.
                           Click(w, "btnOK");
                           EXPECT_TRUE(w->isVisible());
                           EXPECT_EQ(Boxes.Texts().last(), "choose at least one day");
                           Click(w, "chkMon");
                           Click(w, "chkFri");
                           Type(w, "tmeTime", "6:45");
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
  Boxes.Shown.clear();
  Click(&form, "btnRun");
  WaitForABox();
  EXPECT_EQ(Boxes.Texts(), QStringList{"The task \"exit3\" ended with exit code 3."});

  // Delete asks first; No keeps it.
  Boxes.Answers = {TMsgResult::No, TMsgResult::Yes};
  Click(&form, "btnDelete");
  EXPECT_EQ(Rows(form).size(), 2);
  Click(&form, "btnDelete");
  EXPECT_EQ(Boxes.Shown.last().Text, "Delete the scheduled task \"exit3\"?");
  EXPECT_EQ(Rows(form), QStringList{"expr | Hourly at minute 20 | /opt/job.sh"});
  SelectRow(form, 0);
  Boxes.Answers = {TMsgResult::Yes};
  Click(&form, "btnDelete");
  EXPECT_TRUE(Rows(form).isEmpty());
  EXPECT_EQ(Crontab.Get(), Foreign + "\n");
}

TEST_F(SchedulerWindowTest, UnreadableOrUnwritableCrontabIsToldAndKept) {
  Crontab.Set(Foreign);
  TScheduledTasksForm form;
  form.show();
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
  EXPECT_EQ(Crontab.Get(), Foreign);
}

TEST_F(SchedulerWindowTest, CreateAndScheduleOpensTheWizardWithTheNewScript) {
  TTextEditorLauncher::OnOpenFile = [](const QString&) { return true; };
  const QString dir = TTestEnv::Home() + "/sched";
  QDir(dir).removeRecursively();
  QDir().mkpath(dir);
  TLogonBatchFileCreateDlg dlg;
  dlg.SetParamName("task");
  TMyIniFile(dir + "/nightly.elt").WriteString("Export", "Table", "t");
  dlg.SetSessionFile(dir + "/nightly.elt");
  bool created = false;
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
  EXPECT_EQ(Crontab.Get(),
            "# Sorvanto task: nightly\n0 0 * * * '" + (dir + "/nightly.sh").toUtf8() + "'\n");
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
    TScheduledTasksForm form;
    form.show();
    form.Refresh();
    Click(&form, "btnRun");
  }
  EXPECT_TRUE(Boxes.Texts().isEmpty());
  WaitForABox();
  EXPECT_EQ(Boxes.Texts(), QStringList{"The task \"slow\" ended with exit code 4."});
}

// The time is typed as people write times; what is no time keeps the
// wizard open with a message.
TEST(CronSchedule, TheWizardTakesTypedTimes) {
  TScriptedMessageHandler boxes;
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
    QTest::keyClick(time, Qt::Key_Tab);
    const int boxes0 = int(boxes.Shown.size());
    QTest::mouseClick(w.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
    if (*c.Shown) {
      EXPECT_EQ(time->text(), c.Shown) << c.Typed;
      EXPECT_FALSE(w.isVisible()) << c.Typed;
      const QStringList hm = QString(c.Shown).split(':');
      EXPECT_EQ(w.Entry().Schedule, QString("%1 %2 * * *").arg(hm[1].toInt()).arg(hm[0].toInt()))
          << c.Typed;
    } else {
      EXPECT_TRUE(w.isVisible()) << c.Typed;
      ASSERT_EQ(boxes.Shown.size(), boxes0 + 1) << c.Typed;
      EXPECT_EQ(boxes.Shown.last().Text, "type a time of day, such as 9:30 or 21:05");
      EXPECT_EQ(w.lblExpression->text(), "") << "no schedule to describe";
    }
  }
}
