/*
 * A gtest fixture that registers the PostgreSQL classes, builds a factory from the name
 * "PostgreSQL" and takes its logon object, then runs that logon's modal dialog with a callback
 * acting on it. The callback runs from a zero-delay timer inside the dialog's own event loop. It
 * fills fields directly through Fill and presses buttons through Click. The tests read the message
 * boxes the logon showed from Boxes.
 */
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UPostgresLogonForm.h"

// The logon object of a PostgreSQL factory and its modal dialog, driven as
// a user does.
class DBLogonTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both registrations run before the factory is created by name in every test.
    RegisterPostgresClasses();
    RegisterPostgresFormClasses();
    Factory = std::make_unique<TDBObjectFactory>("PostgreSQL");
    Logon = Factory->GetDBLogon();
  }

  // Runs the modal dialog; act drives it and may leave it open, then it is
  // cancelled.
  bool RunDialog(const std::function<void(TPostgresLogonForm*)>& act) {
    // LogonWithDialog blocks in the modal loop, so the timer fires once the dialog is up.
    // Capturing act by reference holds because RunDialog does not return until the dialog has
    // closed.
    QTimer::singleShot(0, [&] {
      auto* form = qobject_cast<TPostgresLogonForm*>(QApplication::activeModalWidget());
      if (!form) {
        ADD_FAILURE() << "the logon dialog is not showing";
        return;
      }
      act(form);
      // Rejecting is what ends LogonWithDialog when act neither connected nor closed the dialog;
      // without it the test would wait forever.
      if (form->isVisible())
        form->reject();
    });
    return Logon->LogonWithDialog();
  }

  // The values are set on the widgets rather than typed, so no key handlers run.
  static void Fill(TPostgresLogonForm* f, const QString& password, const QString& db = "postgres") {
    f->findChild<QLineEdit*>("edServer")->setText(TTestEnv::PgHost());
    f->findChild<QSpinBox*>("edtPort")->setValue(TTestEnv::PgPort());
    f->findChild<QLineEdit*>("edUsername")->setText(TTestEnv::PgUser());
    f->findChild<QLineEdit*>("edPassword")->setText(password);
    f->findChild<QComboBox*>("cbbDatabase")->setCurrentText(db);
  }

  static void Click(TPostgresLogonForm* f, const char* button) {
    QTest::mouseClick(f->findChild<QPushButton*>(button), Qt::LeftButton);
  }

  QString LogonName() const {
    return QString("postgres@127.0.0.1:%1:postgres").arg(TTestEnv::PgPort());
  }

  TScriptedMessageHandler Boxes;
  std::unique_ptr<TDBObjectFactory> Factory;
  // Logon comes from Factory in SetUp and is not deleted here.
  TDBLogon* Logon = nullptr;
};
