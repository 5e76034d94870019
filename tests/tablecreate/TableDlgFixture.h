#pragma once

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ModalWindow.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UCreateTableDlg.h"
#include "UDBObjectFactory.h"
#include "UPostgresTableCreator.h"

class QLineEdit;
class QTableWidget;

// A create-table dialog on screen, driven by mouse and keyboard as a user
// would; boxes are answered by the script.
class TableDlgTest : public ::testing::Test {
protected:
  void SetUp() override;

  template <class T> T* Find(const char* name) const { return In<T>(Dlg.get(), name); }
  template <class T> static T* In(QObject* owner, const char* name) {
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  QTableWidget* Columns() const { return Find<QTableWidget>("grdColumns"); }
  QTableWidget* Indexes() const { return Find<QTableWidget>("grdIndexes"); }
  static void Click(QWidget* w);
  static void ClickCell(QTableWidget* grid, int row, int column);
  // Opens the cell's editor, replaces its text and commits it.
  static void TypeCell(QTableWidget* grid, int row, int column, const QString& text);
  static void Settle();
  static void ToggleCell(QTableWidget* grid, int row, int column);
  static void TypeInto(QWidget* edit, const QString& text);
  static QString Cell(QTableWidget* grid, int row, int column);
  static bool IsChecked(QTableWidget* grid, int row, int column);
  // Chooses an entry of the split button's menu with the mouse.
  void ChooseView(const char* action);
  // The last box's text, or empty when none was shown since the last call.
  QString TakeBox();
  // A factory logged on to the fixture cluster (for the database tests).
  void LogOn();

  TScriptedMessageHandler Boxes;
  std::unique_ptr<TDBObjectFactory> Factory;
  TPostgresTableCreator Creator;
  std::unique_ptr<TCreateTableDlg> Dlg;
};
