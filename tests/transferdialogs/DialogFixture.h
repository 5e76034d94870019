#pragma once

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>

#include "TScriptedMessageHandler.h"
#include "TransferDb.h"
#include "URadioGroup.h"
#include "UTransferContext.h"

class QWidget;

// Texts in assertion messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
  return os << s.toStdString();
}

// A transfer dialog over the fixture's database: boxes are answered from a
// script, and the user's input is given as key presses and mouse clicks.
class DialogTest : public TransferDb {
protected:
  void SetUp() override;
  void TearDown() override;

  TTransferContext Context() const { return TTransferContext{Factory.get(), nullptr, nullptr}; }

  template <class T> static T* In(QWidget* form, const char* name) {
    T* found = form->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  static void Click(QAbstractButton* button);
  // Clicks an item of a radio group.
  static void Click(TRadioGroup* group, int index);
  // Picks an item of a drop-down list with the arrow keys.
  static void Choose(QComboBox* combo, const QString& text);
  // Replaces the text of an edit by typing.
  static void Type(QWidget* edit, const QString& text);
  // The last box's text and whether the focus went to the named control.
  QString LastBox() const { return Boxes.Shown.isEmpty() ? QString() : Boxes.Shown.last().Text; }
  // Records the texts a label shows as it is repainted during a run.
  static void WatchLabel(QLabel* label, QStringList& texts,
                         const std::function<void(const QString&)>& onText = {});

  // What StopInSecondRecord saw: the status line as Stop was clicked and
  // the time from the click to the end of the run (-1: never clicked).
  struct TStopSeen {
    QStringList Status;
    QString StatusAtStop;
    qint64 StopToEndMs = -1;
  };
  // Clicks run, then stop from inside the second record, between the
  // slices or pieces of its value (the run's own event pumps), once the
  // status line counts the first record done. Returns when the run ended.
  static TStopSeen StopInSecondRecord(QAbstractButton* run, QAbstractButton* stop, QLabel* status);

  // Shows a dialog as the active window.
  static void ShowForm(QWidget* form);
  // Clicks the run button and expects the input error, with the focus moved
  // to the control concerned and no run started.
  void ExpectRejected(QWidget* form, QAbstractButton* run, const QString& message, QWidget* focus);
  // A schema without tables, dropped again at the end.
  QString EmptySchema();
  // The table "typed" of 150 rows, every third of filetype 'pdf', and the
  // examples a Where box's tool tip gives ("For example: A, <CR LF>or: B").
  void TypedTable();
  static QStringList WhereExamples(QWidget* where);
  // Runs the program on a task file; its exit code.
  int RunProgram(const QString& task, const QString& log);

  TScriptedMessageHandler Boxes;
};

// A test of one dialog: Tables() makes the test's tables, then the dialog is
// shown; ui reaches its controls.
template <class TForm, class TUi> class FormTest : public DialogTest {
protected:
  void SetUp() override {
    DialogTest::SetUp();
    if (HasFatalFailure())
      return;
    Tables();
    Form = std::make_unique<TForm>(Context());
    ShowForm(Form.get());
    ui = Form->ui.get();
  }
  void TearDown() override {
    Form.reset();
    DialogTest::TearDown();
  }
  virtual void Tables() = 0;
  // Opens the dialog for a table of the test's schema.
  void Open(const QString& table) {
    Form->FillSchemas();
    Form->SelectSchemaTable(Schema, table);
  }

  std::unique_ptr<TForm> Form;
  TUi* ui = nullptr;
};
