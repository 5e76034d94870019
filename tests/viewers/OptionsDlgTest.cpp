/*
 * Tests the options dialog against config.ini. Each case removes or reads the file through
 * ConfigIni, drives a fresh dialog through RunDialog, and checks both the static TTarnwickSettings
 * field and the file's bytes. Before calling Load, a field is set to some other value, so the
 * check proves the value came back from disk rather than from memory. The settings are static and
 * shared across tests, so the first test puts UseLobValueAsName back to false at its end.
 */
#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UStorage.h"
#include "UTarnwickOptionDlg.h"
#include "UTarnwickSettings.h"

namespace {

// Returns "(none)" when the file cannot be opened, so a missing file never matches written content
// and shows plainly in failure output.
QByteArray ConfigIni() {
  QFile f(GetConfigIniFileName());
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Looks the box up by object name, so a renamed widget makes this null.
QCheckBox* Check(TTarnwickOptionDlg& dlg) {
  return dlg.findChild<QCheckBox*>("chkUseLobValueAsName");
}

// Shows the dialog, lets act work on it and returns whether it was
// accepted.
bool RunDialog(const std::function<void(TTarnwickOptionDlg&)>& act) {
  // The dialog is shown, not exec'd, so act runs at once; clicking OK or Cancel inside act sets
  // result() for the check below.
  TTarnwickOptionDlg dlg;
  dlg.show();
  act(dlg);
  return dlg.result() == QDialog::Accepted;
}

} // namespace

TEST(OptionDialog, WritesTheOptionToConfigIni) {
  QFile::remove(GetConfigIniFileName());
  // Set first, so the check sees what Load does when there is no file at all.
  TTarnwickSettings::UseLobValueAsName = false;
  TTarnwickSettings::Load();
  EXPECT_FALSE(TTarnwickSettings::UseLobValueAsName) << "no config.ini: off";

  // Checked and confirmed: the file is made with the key.
  EXPECT_TRUE(RunDialog([](TTarnwickOptionDlg& dlg) {
    EXPECT_EQ(dlg.windowTitle(), "Options");
    EXPECT_EQ(Check(dlg)->text(),
              "Use LOB Value As Name (For Exported File Name, Ext, SubFolder, etc.)  ");
    EXPECT_FALSE(Check(dlg)->isChecked());
    // Clicked near the left edge, where the indicator sits, rather than in the middle of the long
    // label.
    QTest::mouseClick(Check(dlg), Qt::LeftButton, {}, QPoint(5, Check(dlg)->height() / 2));
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnOKBtn"), Qt::LeftButton);
  }));
  EXPECT_TRUE(TTarnwickSettings::UseLobValueAsName);
  // The file uses CRLF line ends, so the section header and key are matched together with the \r\n
  // between them.
  EXPECT_TRUE(ConfigIni().contains("[Export]\r\nUseLobValueAsName=1")) << ConfigIni().constData();

  // Changed, then cancelled: option and file as they were.
  const QByteArray before = ConfigIni();
  EXPECT_FALSE(RunDialog([](TTarnwickOptionDlg& dlg) {
    EXPECT_TRUE(Check(dlg)->isChecked());
    // Space toggles the focused box, and Cancel must drop that change from both the setting and
    // the file.
    QTest::keyClick(Check(dlg), Qt::Key_Space);
    QTest::mouseClick(dlg.findChild<QPushButton*>("btnCancelBtn"), Qt::LeftButton);
  }));
  EXPECT_TRUE(TTarnwickSettings::UseLobValueAsName);
  EXPECT_EQ(ConfigIni(), before);

  // Confirmed unchanged: the key is written all the same.
  QFile::remove(GetConfigIniFileName());
  // Return triggers the dialog's default button, and the true result shows that button accepts.
  EXPECT_TRUE(RunDialog([](TTarnwickOptionDlg& dlg) { QTest::keyClick(&dlg, Qt::Key_Return); }));
  EXPECT_TRUE(ConfigIni().contains("UseLobValueAsName=1")) << ConfigIni().constData();

  // A later run reads it.
  TTarnwickSettings::UseLobValueAsName = false;
  TTarnwickSettings::Load();
  EXPECT_TRUE(TTarnwickSettings::UseLobValueAsName);
  // Left off for later tests, since the field is static.
  TTarnwickSettings::UseLobValueAsName = false;
}

TEST(OptionDialog, TurnsTheTabChoiceByContentOffAndOn) {
  QFile::remove(GetConfigIniFileName());
  TTarnwickSettings::TabFromContent = false;
  TTarnwickSettings::Load();
  EXPECT_FALSE(TTarnwickSettings::TabFromContent) << "no config.ini: nothing is read";
  TTarnwickSettings::TabFromContent = true;
  // TabFromContent starts true, so the first pass unchecks the box and writes 0, and the second
  // checks it again and writes 1.
  for (bool on : {false, true}) {
    EXPECT_TRUE(RunDialog([&](TTarnwickOptionDlg& dlg) {
      auto* box = dlg.findChild<QCheckBox*>("chkTabFromContent");
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->isChecked(), !on) << "the box shows the current setting";
      QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
      QTest::mouseClick(dlg.findChild<QPushButton*>("btnOKBtn"), Qt::LeftButton);
    }));
    EXPECT_EQ(TTarnwickSettings::TabFromContent, on);
    EXPECT_TRUE(ConfigIni().contains(QByteArray("[Viewer]\r\nTabFromContent=") + (on ? "1" : "0")))
        << ConfigIni().constData();
    // Setting the opposite value before Load shows that the value read from the file replaces it.
    TTarnwickSettings::TabFromContent = !on;
    TTarnwickSettings::Load();
    EXPECT_EQ(TTarnwickSettings::TabFromContent, on) << "a later run reads it";
  }
}
