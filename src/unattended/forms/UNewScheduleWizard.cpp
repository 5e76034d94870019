/*
 * Edits one cron entry: a name, a program, and a schedule given as daily, weekly, hourly or a raw
 * expression. Every change to the kind, the days, the time, the minute or the expression calls
 * UpdateControls, which enables only the fields the chosen kind uses and previews the resulting
 * expression with its description. CurrentExpression fills a TCronSchedule from the widgets and
 * lets it build the text, and Entry adds the name and the absolute program path. OK checks the
 * time, the days and TCronTable::Check before accepting, and Execute reports only that acceptance.
 */
#include "UNewScheduleWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "UCaption.h"
#include "UCronSchedule.h"
#include "UGuardedSlot.h"
#include "UMessageService.h"

TNewScheduleWizard::TNewScheduleWizard(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("NewScheduleWizard"));
  SetCaption(this, QStringLiteral("New Scheduled Task"));
  setModal(true);
  // A generic lambda: it sets the object name and returns the pointer with the type it was given,
  // so the calls that follow keep the widget's own type.
  auto make = [this](auto* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
  };
  edtName = make(new QLineEdit(this), "edtName");
  edtProgram = make(new QLineEdit(this), "edtProgram");
  auto* btnBrowseProgram = make(new QToolButton(this), "btnBrowseProgram");
  btnBrowseProgram->setText(QStringLiteral("..."));
  rbDaily = make(new QRadioButton(QStringLiteral("Daily"), this), "rbDaily");
  rbHourly = make(new QRadioButton(QStringLiteral("Hourly at minute"), this), "rbHourly");
  rbWeekly = make(new QRadioButton(QStringLiteral("Weekly on"), this), "rbWeekly");
  rbExpression = make(new QRadioButton(QStringLiteral("Cron expression"), this), "rbExpression");
  tmeTime = make(new QLineEdit(QStringLiteral("00:00"), this), "tmeTime");
  tmeTime->setPlaceholderText(QStringLiteral("hh:mm"));
  tmeTime->setToolTip(QStringLiteral("A time of day, such as 9:30, 21:05 or 930"));
  // The field is wide enough for "00:00 pm", the widest form it is meant to take, plus a 24-pixel
  // margin.
  tmeTime->setMaximumWidth(tmeTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00 pm")) +
                           24);
  spnMinute = make(new QSpinBox(this), "spnMinute");
  spnMinute->setRange(0, 59);
  static const char* dayNames[] = {"chkSun", "chkMon", "chkTue", "chkWed",
                                   "chkThu", "chkFri", "chkSat"};
  auto* days = new QHBoxLayout;
  for (int d = 0; d < 7; ++d) {
    // The index d is the day number passed to DayName and later stored in Days, so the boxes
    // follow the schedule's day numbering, with 0 as Sunday.
    chkDays[d] = make(new QCheckBox(TCronSchedule::DayName(d), this), dayNames[d]);
    days->addWidget(chkDays[d]);
  }
  edtExpression = make(new QLineEdit(this), "edtExpression");
  edtExpression->setPlaceholderText(QStringLiteral("minute hour day-of-month month day-of-week"));
  lblExpression = make(new QLabel(this), "lblExpression");
  lblExpression->setTextFormat(Qt::PlainText);
  // The group makes the four kinds exclusive, and Daily starts checked.
  auto* group = new QButtonGroup(this);
  for (QRadioButton* rb : {rbDaily, rbHourly, rbWeekly, rbExpression})
    group->addButton(rb);
  rbDaily->setChecked(true);

  auto* program = new QHBoxLayout;
  program->addWidget(edtProgram);
  program->addWidget(btnBrowseProgram);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Task name"), edtName);
  form->addRow(QStringLiteral("Program"), program);
  form->addRow(rbDaily);
  form->addRow(rbWeekly, days);
  form->addRow(QStringLiteral("at (daily, weekly)"), tmeTime);
  form->addRow(rbHourly, spnMinute);
  form->addRow(rbExpression, edtExpression);
  form->addRow(QStringLiteral("Runs"), lblExpression);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnOK->setDefault(true);
  QPushButton* btnCancel =
      buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addWidget(buttons);
  resize(520, sizeHint().height());

  ConnectGuarded(btnOK, &QPushButton::clicked, this, &TNewScheduleWizard::btnOKClick);
  ConnectGuarded(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  ConnectGuarded(btnBrowseProgram, &QToolButton::clicked, this,
                 &TNewScheduleWizard::btnBrowseProgramClick);
  for (QRadioButton* rb : {rbDaily, rbHourly, rbWeekly, rbExpression})
    ConnectGuarded(rb, &QRadioButton::toggled, this, [this] { UpdateControls(); });
  for (QCheckBox* chk : chkDays)
    ConnectGuarded(chk, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  ConnectGuarded(tmeTime, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  // A time read from what was typed is shown the one way afterwards.
  ConnectGuarded(tmeTime, &QLineEdit::editingFinished, this, [this] {
    QTime time;
    // Text that is no time is left as typed, so it can be corrected. Readable text is rewritten,
    // for example "930" becomes "09:30" and "9:30 pm" becomes "21:30".
    if (ParseTime(tmeTime->text(), time))
      tmeTime->setText(time.toString(QStringLiteral("HH:mm")));
  });
  ConnectGuarded(spnMinute, &QSpinBox::valueChanged, this, [this] { UpdateControls(); });
  ConnectGuarded(edtExpression, &QLineEdit::textChanged, this, [this] { UpdateControls(); });
  // Sets the initial enabled state and preview before the dialog is shown.
  UpdateControls();
}

void TNewScheduleWizard::SetProgram(const QString& program) {
  edtProgram->setText(program);
  // The name is filled only when it is still empty, so a typed name is kept. For example,
  // "backup.daily.sh" gives "backup.daily".
  if (edtName->text().isEmpty())
    edtName->setText(QFileInfo(program).completeBaseName());
}

void TNewScheduleWizard::SetEntry(const TCronEntry& entry) {
  SetCaption(this, QStringLiteral("Edit Scheduled Task"));
  edtName->setText(entry.Name);
  edtProgram->setText(entry.Program);
  const TCronSchedule s = TCronSchedule::FromExpression(entry.Schedule);
  // Every field is filled from the schedule, whatever its kind, so switching the kind afterwards
  // starts from the entry's hour, minute and days.
  tmeTime->setText(QTime(s.Hour, s.Minute).toString(QStringLiteral("HH:mm")));
  spnMinute->setValue(s.Minute);
  for (int d = 0; d < 7; ++d)
    chkDays[d]->setChecked(s.Days.contains(d));
  edtExpression->setText(s.Kind == TCronSchedule::skExpression ? s.Expression : QString());
  // The array is indexed by s.Kind, so its order follows the order of the schedule's kind values.
  QRadioButton* kinds[] = {rbDaily, rbHourly, rbWeekly, rbExpression};
  kinds[s.Kind]->setChecked(true);
  UpdateControls();
}

QString TNewScheduleWizard::CurrentExpression() const {
  // No branch below sets Kind for Daily, so Daily uses the schedule's default kind.
  TCronSchedule s;
  s.Hour = TypedTime().hour();
  // Hourly takes its minute from the spin box, and the other kinds take it from the typed time. An
  // unreadable time counts as 00:00 here.
  s.Minute = rbHourly->isChecked() ? spnMinute->value() : TypedTime().minute();
  if (rbHourly->isChecked())
    s.Kind = TCronSchedule::skHourly;
  else if (rbWeekly->isChecked()) {
    s.Kind = TCronSchedule::skWeekly;
    for (int d = 0; d < 7; ++d)
      if (chkDays[d]->isChecked())
        s.Days << d;
  } else if (rbExpression->isChecked()) {
    s.Kind = TCronSchedule::skExpression;
    s.Expression = edtExpression->text();
  }
  return s.ToExpression();
}

bool TNewScheduleWizard::ParseTime(const QString& text, QTime& time) {
  // Either one or two hour digits, optionally followed by a separator (colon, dot, "h" or a space)
  // and two minute digits, or three or four digits written together. Then comes an optional am or
  // pm, in any case. The pattern is static, so it is compiled once.
  static const QRegularExpression form(
      QStringLiteral(
          R"(^\s*(?:(\d{1,2})(?:\s*[:.h ]\s*(\d{2}))?|(\d{1,2})(\d{2}))\s*(am|pm)?\s*$)"),
      QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = form.match(text);
  if (!m.hasMatch())
    return false;
  // Groups 3 and 4 match only the joined form. "930" fails the first alternative, because a single
  // digit cannot be followed by "30" without a separator, and so splits into 9 and 30. "2105"
  // splits into 21 and 05.
  const bool joined = !m.captured(3).isEmpty();
  int hour = (joined ? m.captured(3) : m.captured(1)).toInt();
  // A missing minute group is an empty string, which toInt reads as 0, so "21" becomes 21:00.
  const int minute = (joined ? m.captured(4) : m.captured(2)).toInt();
  const QString half = m.captured(5).toLower();
  if (!half.isEmpty()) {
    if (hour < 1 || hour > 12)
      return false;
    // Maps the 12-hour clock to 0–23: 12 am gives 0, 12 pm gives 12, and 9 pm gives 9 + 12 = 21.
    hour = hour % 12 + (half == QLatin1String("pm") ? 12 : 0);
  }
  // Without am or pm this is the only range check, so "25" and "9:75" are rejected here.
  if (hour > 23 || minute > 59)
    return false;
  time = QTime(hour, minute);
  return true;
}

QTime TNewScheduleWizard::TypedTime() const {
  // ParseTime assigns time only on success, so unreadable text leaves midnight.
  QTime time(0, 0);
  ParseTime(tmeTime->text(), time);
  return time;
}

void TNewScheduleWizard::UpdateControls() {
  tmeTime->setEnabled(rbDaily->isChecked() || rbWeekly->isChecked());
  spnMinute->setEnabled(rbHourly->isChecked());
  for (QCheckBox* chk : chkDays)
    chk->setEnabled(rbWeekly->isChecked());
  edtExpression->setEnabled(rbExpression->isChecked());
  const QString expression = CurrentExpression();
  QTime typed;
  // The time counts only while its field is in use, so a bad time does not blank the preview for
  // hourly or expression schedules.
  const bool timeMissing = tmeTime->isEnabled() && !ParseTime(tmeTime->text(), typed);
  // The preview is empty when the time cannot be read or the expression is invalid. Otherwise it
  // is the description followed by the expression in parentheses.
  lblExpression->setText(!timeMissing && TCronSchedule::IsValid(expression)
                             ? TCronSchedule::FromExpression(expression).Description() +
                                   QStringLiteral("  (") + expression + u')'
                             : QString());
}

TCronEntry TNewScheduleWizard::Entry() const {
  TCronEntry e;
  e.Name = edtName->text().trimmed();
  // A relative path is resolved against this program's current folder. Empty text and text with a
  // line break are kept exactly as typed.
  e.Program = edtProgram->text();
  // cron starts the program from the home folder: the path must be whole.
  if (!e.Program.isEmpty() && !e.Program.contains(u'\n'))
    e.Program = QFileInfo(e.Program).absoluteFilePath();
  e.Schedule = CurrentExpression();
  return e;
}

void TNewScheduleWizard::btnOKClick() {
  QTime typed;
  // Uses the same rule as the preview: the time is checked only while its field is enabled.
  if (tmeTime->isEnabled() && !ParseTime(tmeTime->text(), typed)) {
    TMessageService::Information(QStringLiteral("type a time of day, such as 9:30 or 21:05"), this);
    tmeTime->setFocus();
    tmeTime->selectAll();
    return;
  }
  // A weekly schedule needs at least one day checked. Focus then goes to Monday, the second box.
  if (rbWeekly->isChecked() && !std::any_of(std::begin(chkDays), std::end(chkDays),
                                            [](QCheckBox* c) { return c->isChecked(); })) {
    TMessageService::Information(QStringLiteral("choose at least one day"), this);
    chkDays[1]->setFocus();
    return;
  }
  const TCronEntry e = Entry();
  // An empty message means the entry is acceptable. Otherwise focus goes to the name when it is
  // empty or has a line break, to the expression when the message starts with "invalid", and to
  // the program in every other case.
  if (const QString why = TCronTable::Check(e); !why.isEmpty()) {
    TMessageService::Information(why, this);
    QWidget* focus = e.Name.isEmpty() || e.Name.contains(u'\n') ? edtName
                     : why.startsWith(QLatin1String("invalid")) ? edtExpression
                                                                : edtProgram;
    focus->setFocus();
    return;
  }
  // FAccepted is set only here, so Cancel, Escape and the close box all make Execute return false.
  FAccepted = true;
  accept();
}

void TNewScheduleWizard::btnBrowseProgramClick() {
  const QString name =
      TMessageService::GetOpenFileName(QStringLiteral("Program"), edtProgram->text(),
                                       QStringLiteral("Shell scripts (*.sh);;All files (*)"), this);
  // SetProgram also names the task after the file while the name is still empty.
  if (!name.isEmpty())
    SetProgram(name);
}

bool TNewScheduleWizard::Execute() {
  // Reset before each showing, so a second Execute does not report an earlier acceptance.
  FAccepted = false;
  exec();
  return FAccepted;
}
