/*
 * Helpers of the dialog test fixture that work the widgets through QTest key and mouse events as a
 * user would. They also record what a label paints, click Stop from inside a run's own event
 * pumps, and run the command-line program. SetUp hands the fixture's factory to the dialogs
 * through SourceDBObjectFactory; TearDown clears it and drops the extra schema EmptySchema may
 * have made, before the base drops the test's schema.
 */
#include "DialogFixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include "UDebugHelper.h"

void DialogTest::SetUp() {
  TransferDb::SetUp();
  if (HasFatalFailure())
    return;
  // Set only once the base SetUp has succeeded.
  SourceDBObjectFactory = Factory.get();
  TDebugHelper::ClearDebugLog();
}

void DialogTest::TearDown() {
  // Cleared before the base TearDown runs.
  SourceDBObjectFactory = nullptr;
  if (Factory && Connection()->IsOpen())
    Exec(QStringLiteral("drop schema if exists \"%1_empty\"").arg(Schema));
  TransferDb::TearDown();
}

void DialogTest::ShowForm(QWidget* form) {
  form->resize(700, 640);
  form->show();
  QApplication::setActiveWindow(form);
}

void DialogTest::ExpectRejected(QWidget* form, QAbstractButton* run, const QString& message,
                                QWidget* focus) {
  // Counting the boxes before the click makes the check demand exactly one new box from this
  // click.
  const qsizetype before = Boxes.Shown.size();
  Click(run);
  ASSERT_EQ(Boxes.Shown.size(), before + 1) << "no box for " << message;
  EXPECT_EQ(LastBox(), message);
  QWidget* focused = form->focusWidget();
  EXPECT_EQ(focused, focus) << message << ": focus on "
                            << (focused ? focused->objectName() : QString("nothing"));
  // An enabled run button means the rejected input started no run.
  EXPECT_TRUE(run->isEnabled()) << "no run started";
}

void DialogTest::TypedTable() {
  Exec("create table " + Schema + ".typed (id int, filetype text, data bytea)");
  Exec("insert into " + Schema +
       ".typed select i, case when i % 3 = 0 then 'pdf' else 'doc' end, '\\x01' "
       "from generate_series(1, 150) i");
}

// mid(13) skips the 13 characters of "For example: ", and the rest splits into one example per
// alternative.
QStringList DialogTest::WhereExamples(QWidget* where) {
  const QString tip = where->toolTip();
  EXPECT_TRUE(tip.startsWith("For example: ")) << tip;
  return tip.mid(13).split(", \r\nor: ");
}

QString DialogTest::EmptySchema() {
  const QString name = Schema + "_empty";
  // Dropping first lets a schema left over from an earlier run be made again.
  Exec("drop schema if exists " + name);
  Exec("create schema " + name);
  return name;
}

void DialogTest::Click(QAbstractButton* button) {
  ASSERT_NE(button, nullptr);
  // A hidden or disabled control fails the test instead of silently ignoring the click.
  ASSERT_TRUE(button->isVisible() && button->isEnabled()) << qPrintable(button->objectName());
  // Check boxes and radio buttons take clicks on their mark and text only.
  if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  else
    QTest::mouseClick(button, Qt::LeftButton);
}

void DialogTest::Click(TRadioGroup* group, int index) {
  ASSERT_NE(group, nullptr);
  Click(group->Button(index));
}

// Moves through the list with Home, Up and Down as a user would, so the dialog sees the same key
// events and index changes.
void DialogTest::Choose(QComboBox* combo, const QString& text) {
  ASSERT_NE(combo, nullptr);
  const int target = combo->findText(text);
  ASSERT_GE(target, 0) << "no item " << qPrintable(text) << " in "
                       << qPrintable(combo->objectName());
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Home);
  // After Home, an index still other than 0 gets one Up press when the target is the first item.
  if (combo->currentIndex() != 0 && target == 0)
    QTest::keyClick(combo, Qt::Key_Up);
  // The guard stops the loop after 1000 presses when Down no longer moves; the EXPECT below then
  // reports the wrong item.
  for (int guard = 0; combo->currentIndex() < target && guard < 1000; ++guard)
    QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(combo->currentText(), text);
}

void DialogTest::Type(QWidget* edit, const QString& text) {
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  // Ctrl+A and Delete clear the old text, so the typed text replaces it instead of being appended.
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
}

namespace {

// Parented to the label, so it is deleted with the label unless deleted earlier. It records the
// label's text at each paint, skipping repeats of the last recorded text. It returns false so the
// label still paints.
class TPaintWatcher : public QObject {
public:
  TPaintWatcher(QLabel* label, QStringList& texts, std::function<void(const QString&)> onText)
      : QObject(label), FLabel(label), FTexts(texts), FOnText(std::move(onText)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && (FTexts.isEmpty() || FTexts.last() != FLabel->text())) {
      FTexts << FLabel->text();
      if (FOnText)
        FOnText(FLabel->text());
    }
    return false;
  }

private:
  QLabel* FLabel;
  QStringList& FTexts;
  std::function<void(const QString&)> FOnText;
};

} // namespace

void DialogTest::WatchLabel(QLabel* label, QStringList& texts,
                            const std::function<void(const QString&)>& onText) {
  label->installEventFilter(new TPaintWatcher(label, texts, onText));
}

// Clicks Stop from inside the run. The watcher starts a zero-interval timer once the status shows
// the first record done; the timer fires only while the run pumps events. On the third timeout it
// saves the status, starts the clock and clicks Stop, and later timeouts do nothing. Click(run)
// returns when the run has ended.
DialogTest::TStopSeen DialogTest::StopInSecondRecord(QAbstractButton* run, QAbstractButton* stop,
                                                     QLabel* status) {
  TStopSeen seen;
  QElapsedTimer sinceStop;
  QTimer pumps;
  int pumped = 0;
  QObject::connect(&pumps, &QTimer::timeout, [&] {
    if (++pumped < 3 || sinceStop.isValid())
      return;
    seen.StatusAtStop = status->text();
    sinceStop.start();
    QTest::mouseClick(stop, Qt::LeftButton);
  });
  auto* watcher = new TPaintWatcher(status, seen.Status, [&](const QString& text) {
    if (text.startsWith("1 records /") && !pumps.isActive())
      pumps.start(0);
  });
  status->installEventFilter(watcher);
  Click(run);
  // The clock is valid only if Stop was clicked, otherwise StopToEndMs stays -1.
  if (sinceStop.isValid())
    seen.StopToEndMs = sinceStop.elapsed();
  // It refers to this call's locals.
  delete watcher;
  return seen;
}

// Display variables and PGPASSWORD are removed, so the program finds no display and gets its logon
// only from the arguments.
int DialogTest::RunProgram(const QString& task, const QString& log) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* k : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "PGPASSWORD"})
    env.remove(k);
  p.setProcessEnvironment(env);
  p.start(SV_PROGRAM,
          {"task=" + task, "logfile=" + log, "server=" + TTestEnv::PgHost(),
           "port=" + QString::number(TTestEnv::PgPort()), "username=" + TTestEnv::PgUser(),
           "password=" + TTestEnv::PgPassword(), "database=" + TTestEnv::PgDatabase()});
  // A run that lasts over 60 seconds or crashes is a test failure and returns -1.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
    ADD_FAILURE() << "the program did not end normally";
    return -1;
  }
  return p.exitCode();
}
