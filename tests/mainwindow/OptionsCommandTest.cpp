/*
 * Checks that the Options command opens a dialog titled Options, and that ticking the LOB name box
 * and pressing OK sets the static setting and writes the config ini file.
 */
#include <QCheckBox>
#include <QPushButton>
#include <QtTest/QTest>

#include "MainWindowFixture.h"
#include "UStorage.h"
#include "UTarnwickSettings.h"

// The Options command shows the options dialog; OK keeps the choice.
TEST_F(MainWindowTest, OptionsCommandShowsTheOptionsDialog) {
  LogOn();
  // Starting from false makes one click turn the setting on, and resetting it at the end keeps
  // later tests in this process from inheriting it.
  TTarnwickSettings::UseLobValueAsName = false;
  QString caption;
  ASSERT_TRUE(WithModal([&] { Action("Options1")->trigger(); },
                        [&](QWidget* w) {
                          caption = w->windowTitle();
                          In<QCheckBox>(w, "chkUseLobValueAsName")->click();
                          QTest::mouseClick(In<QPushButton>(w, "btnOKBtn"), Qt::LeftButton);
                        }));
  EXPECT_EQ(caption, "Options");
  EXPECT_TRUE(TTarnwickSettings::UseLobValueAsName);
  EXPECT_TRUE(QFileInfo::exists(GetConfigIniFileName()));
  TTarnwickSettings::UseLobValueAsName = false;
}
