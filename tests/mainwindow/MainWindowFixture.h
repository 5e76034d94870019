#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ModalWindow.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDBObjectFactory.h"
#include "UMainForm.h"

class QAction;
class QWidget;
class TDBObjectFactory;
class TMainForm;
class TSqlForm;

// A frame over a database of this test process's own, with a few tables:
//   public.docs (id pk, name varchar, price money, body bytea, note text,
//                flag boolean, qty int >= 0): rows 1 to 3, row 2 has empty
//                values, row 3 NULLs
//   public.v_docs (view), public.counters (5 rows), public.cte_log
//   shop."Orders", shop.items, shop.v_orders; the schema "empty".
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Shows the frame; its first show logs on (from parameters).
  void LogOn();
  // The logon the frame runs: straight from the fixture's values.
  bool LogonFromParams();
  QAction* Action(const char* name) const;
  // A widget or action of the frame, or of another object, by object name.
  template <class T> T* Find(const char* name) const { return In<T>(Form.get(), name); }
  template <class T> static T* In(QObject* owner, const char* name) {
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QList<TSqlForm*> QueryWindows() const;
  // Logs on and opens a query window with File > New; null (and a failed
  // check) when none came.
  TSqlForm* OpenQueryWindow();
  TSqlForm* ActiveQueryWindow() const;
  // Selects a tree node by its path of captions below the root.
  void SelectNode(const QString& folder, const QString& name = QString());
  void ChooseSchema(const QString& schema);
  // Runs the editor's text in a window and waits for its statement to end.
  static void Run(TSqlForm* form, const QString& text);
  // Lets the event loop run until the window's statement has ended.
  static void WaitForStatement(TSqlForm* form);
  // Triggers something that opens a modal window; act runs on that window,
  // which is closed afterwards when act left it open. False when none came.
  static bool WithModal(const std::function<void()>& trigger,
                        const std::function<void(QWidget*)>& act) {
    return ::WithModal(trigger, act);
  }
  // Handles what is pending, statements that run included.
  static void Settle();
  // Writes a file in the test's home and queues it as the next file box's
  // answer; returns its path.
  QString AnswerWithFile(const QString& name, const QByteArray& content);
  QString Psql(const QString& sql) const { return TTestEnv::Psql(sql, Db); }

  QString Db;
  TScriptedMessageHandler Boxes;
  std::unique_ptr<TDBObjectFactory> Factory;
  std::unique_ptr<TMainForm> Form;
};
