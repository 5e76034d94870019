/*
 * Tests cron schedules and the crontab editor. TCronSchedule checks expressions and turns wizard
 * forms into expressions and back. TCronTable loads, adds, replaces and removes its own marked
 * entries through a fake crontab command, and other lines stay as they were. A local helper
 * imitates how cron cuts a job line into the command it hands sh, and each program path is then
 * run through /bin/sh to prove it arrives whole. TCronTable::Command is a shared static, so a test
 * that changes it sets it back.
 */
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "FakeCrontab.h"
#include "UCronSchedule.h"
#include "UCronTable.h"
#include "UException.h"

namespace {

// Builds an entry from its three string fields; any other fields of TCronEntry keep their
// defaults.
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
  // Each expression is checked two ways: the verdict must match, and the reason must be filled
  // exactly when the expression is refused, so a valid one never leaves text in why.
  for (const auto& c : cases) {
    QString why;
    EXPECT_EQ(TCronSchedule::IsValid(c.Expression, &why), c.Valid) << c.Expression;
    EXPECT_EQ(why.isEmpty(), c.Valid) << c.Expression;
  }
  // One refusal is checked word for word: the reason names the field, the value as typed and the
  // allowed range.
  QString why;
  TCronSchedule::IsValid("0 24 * * *", &why);
  EXPECT_EQ(why, "the hour field \"24\" is not valid (0-23)");
}

TEST(CronSchedule, WizardFormsGiveTheirExpressionAndBack) {
  // A schedule with only Hour and Minute set is the daily kind, and gives "30 2 * * *".
  TCronSchedule daily;
  daily.Hour = 2;
  daily.Minute = 30;
  TCronSchedule hourly;
  hourly.Kind = TCronSchedule::skHourly;
  hourly.Minute = 7;
  // The weekly form copies the daily time, so it yields "30 2", and Days 1 and 5 become the
  // day-of-week list "1,5".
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
    // Reading the expression back must give the same kind, so a saved schedule reopens in the form
    // it was made with, and the text must survive the round trip.
    const TCronSchedule back = TCronSchedule::FromExpression(c.Expression);
    EXPECT_EQ(back.Kind, c.Schedule.Kind) << c.Expression;
    EXPECT_EQ(back.ToExpression(), c.Expression);
    EXPECT_EQ(back.Description(), c.Description);
  }
}

TEST(CronTable, EntriesComeAndGoWithoutTouchingOtherLines) {
  TFakeCrontab crontab;
  // Foreign is content already in the crontab; every later check expects it to stay in front,
  // unchanged.
  crontab.Set(Foreign);
  TCronTable table;
  // Loading finds no marked entries among those lines, so the list starts empty.
  table.Load();
  EXPECT_TRUE(table.Entries().isEmpty());

  // A path that sh and cron would both read otherwise.
  const QString odd = "/srv/it's 100% \\ $HOME/run.sh";
  table.Add(Entry("nightly", "30 2 * * *", "/srv/jobs/nightly.sh"));
  table.Add(Entry("odd one", "*/10 * * * 1-5", odd));
  // Each entry is two lines: a marker comment naming the task, then the schedule and the program
  // in single quotes. A quote inside is written as '\'' (close, escaped quote, reopen) and % as
  // \%, so cron does not cut the command there, while the backslash and $HOME stay literal inside
  // sh's single quotes.
  const QByteArray ours = "# Sorvanto task: nightly\n"
                          "30 2 * * * '/srv/jobs/nightly.sh'\n"
                          "# Sorvanto task: odd one\n"
                          "*/10 * * * 1-5 '/srv/it'\\''s 100\\% \\ $HOME/run.sh'\n";
  // New entries follow the foreign content after one added newline.
  EXPECT_EQ(crontab.Get(), Foreign + "\n" + ours);

  // A second table parses the written text, which shows that reading undoes the quoting: the odd
  // path comes back exactly as given.
  TCronTable reread;
  reread.Load();
  ASSERT_EQ(reread.Entries().size(), 2);
  EXPECT_EQ(reread.Entries()[0].Name, "nightly");
  EXPECT_EQ(reread.Entries()[0].Schedule, "30 2 * * *");
  EXPECT_EQ(reread.Entries()[0].Program, "/srv/jobs/nightly.sh");
  EXPECT_EQ(reread.Entries()[1].Program, odd);

  // Replace keeps the entry's place: the new pair of lines takes the old pair's spot, and the odd
  // entry's pair follows unchanged.
  reread.Replace(reread.Entries()[0], Entry("nightly", "@hourly", "/srv/jobs/other.sh"));
  EXPECT_EQ(crontab.Get(), Foreign + "\n# Sorvanto task: nightly\n@hourly '/srv/jobs/other.sh'\n" +
                               ours.mid(ours.indexOf("# Sorvanto task: odd")));
  // Removing the second entry first keeps the first one's index valid; afterwards only the foreign
  // content and the added newline remain.
  reread.Remove(reread.Entries()[1]);
  reread.Remove(reread.Entries()[0]);
  EXPECT_EQ(crontab.Get(), Foreign + "\n");

  // Lines of earlier versions, which doubled every backslash, still read.
  crontab.Set(Foreign + "\n# Sorvanto task: old\n@daily '/srv/a\\\\b'\\\\''c\\%'\n");
  // Both doubled backslashes collapse to one and \% becomes %, giving a\b'c% as the program.
  reread.Load();
  ASSERT_EQ(reread.Entries().size(), 1);
  EXPECT_EQ(reread.Entries()[0].Program, "/srv/a\\b'c%");
  reread.Remove(reread.Entries()[0]);

  // The entry changed by someone else is not overwritten.
  table.Load();
  table.Add(Entry("a", "@daily", "/a.sh"));
  // This copy is what the caller believes the crontab holds; it is used after the crontab has
  // changed behind the table.
  const TCronEntry listed = table.Entries()[0];
  crontab.Set(Foreign + "\n# Sorvanto task: a\n@weekly '/a.sh'\n");
  // Remove compares the listed entry with what the crontab now holds; @weekly differs from the
  // listed @daily, so it throws, and the text stays as the other writer left it.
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
    // A backslash escapes the next character only when that is %, or another backslash when debian
    // is set; the pair yields that character alone and both are consumed.
    if (line[i] == '\\' && i + 1 < line.size() &&
        (line[i + 1] == '%' || (debian && line[i + 1] == '\\'))) {
      out += line[++i];
      continue;
    }
    // An unescaped % ends the command; cron does not pass the rest to sh as part of the command.
    if (line[i] == '%')
      break;
    // Any other character is kept, including a lone backslash before an ordinary character.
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
    // JobLine builds the single crontab line for a schedule and program; it must begin with
    // "@daily " so that mid(7) is exactly the command part.
    const QByteArray line = TCronTable::JobLine("@daily", QString::fromUtf8(path));
    ASSERT_TRUE(line.startsWith("@daily ")) << line.constData();
    // Both readings of backslashes are tried, so the quoting must hold whether or not a doubled
    // backslash collapses.
    for (bool debian : {true, false}) {
      SCOPED_TRACE(std::string(path) + (debian ? " (Debian's cron)" : " (other crons)"));
      const QByteArray command = CronCommand(line.mid(7), debian);
      // The command must be shorter than the line by exactly the number of % characters. This
      // holds only when every % is written as \% and no other escape pair shortens the line; a
      // bare % would cut the command early.
      EXPECT_EQ(command.size(), line.size() - 7 - line.count('%'))
          << "an unescaped % would end the command: " << line.constData();
      QProcess sh;
      // sh gets the command as printf's argument, so the word printed with %s must equal the path
      // byte for byte; a split word or an expanded $HOME or `id` would change the output.
      sh.start("/bin/sh", {"-c", "printf '%s' " + QString::fromUtf8(command)});
      // The ten-second bound makes a hung shell fail the test instead of blocking it.
      ASSERT_TRUE(sh.waitForFinished(10000));
      EXPECT_EQ(sh.readAllStandardOutput(), QByteArray(path)) << line.constData();
      // Empty standard error rules out a shell syntax error from unbalanced quotes.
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
  // With nothing before it, the first entry is written without a leading blank line.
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
    // While the variable is set, the fake command fails its read or write with this text, and the
    // table must prefix it with what it was doing.
    qputenv(c.Variable, c.Error);
    // All three changes fail with the same message and leave the crontab byte for byte as before;
    // the read error stops even Add, so each change reads the crontab before it writes.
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
    // Unsetting the variable lets the next case and later tests reach the fake normally.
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
  // An empty name or program, a newline in either, a program without a leading slash and minute 61
  // are each refused, and the crontab still holds only the first entry.
  EXPECT_EQ(crontab.Get(), before);
}
