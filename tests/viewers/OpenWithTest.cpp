#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "UException.h"
#include "UExtDBViewForm.h"
#include "UOpenWithLauncher.h"
#include "UPathChooser.h"
#include "UPgDataLink.h"
#include "UStorage.h"
#include "ViewerFixture.h"

namespace {

// Records what would be started.
class TRecordingLauncher : public TOpenWithLauncher {
public:
  TRecordingLauncher() { SetInstance(this); }
  ~TRecordingLauncher() override { SetInstance(nullptr); }
  bool OpenDocument(const QString& fileName) override {
    Calls << "open " + fileName;
    return Result;
  }
  bool StartProgram(const QString& program, const QStringList& arguments) override {
    Calls << "start " + program + " | " + arguments.join(" | ");
    return Result;
  }
  QStringList Calls;
  bool Result = true;
};

class OpenWithTest : public ViewerTest {
protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // A desktop with one application for PDF files, and one whose entry
    // has no command.
    WriteFile("data/applications/sv-viewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=/usr/bin/sv-viewer %f\n");
    WriteFile("data/applications/sv-broken.desktop",
              "[Desktop Entry]\nType=Application\nName=Broken\n");
    WriteFile("config/mimeapps.list", "[Default Applications]\napplication/pdf=sv-viewer.desktop\n"
                                      "application/epub+zip=sv-broken.desktop\n");
    Connect();
    InsertRow(1, "m", "%PDF-1.4 bytes");
    OpenQuery();
    Link.SetFieldName("blob");
    Link.SetDataSource(Source.get());
  }
  void TearDown() override {
    Link.SetDataSource(nullptr);
    ViewerTest::TearDown();
  }
  TPgDataLink Link;
  TRecordingLauncher Launcher;
};

} // namespace

TEST_F(OpenWithTest, OpensTheValueAsAFileOfItsOwn) {
  TExtDBViewForm viewer;
  viewer.Attach(&Link);
  viewer.show();
  const QString folder = GetAppDataFolder() + "/drumlett";
  EXPECT_EQ(viewer.TempFolder(), folder);
  EXPECT_TRUE(QFileInfo(folder).isDir()) << "the default folder is made";
  EXPECT_EQ(viewer.Label1->text(), "File extention");

  // Nothing chosen: Open does nothing.
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  EXPECT_TRUE(Launcher.Calls.isEmpty());

  QTest::mouseClick(viewer.btnGet, Qt::LeftButton);
  EXPECT_FALSE(viewer.btnGet->isEnabled());
  const QList<QListWidgetItem*> pdf = viewer.ListBox1->findItems("(.pdf)", Qt::MatchEndsWith);
  ASSERT_EQ(pdf.size(), 1);
  EXPECT_TRUE(viewer.ListBox1->findItems("(.epub)", Qt::MatchEndsWith).isEmpty())
      << "a type whose application has no command is left out";
  viewer.ListBox1->scrollToItem(pdf.first());
  QTest::mouseClick(viewer.ListBox1->viewport(), Qt::LeftButton, {},
                    viewer.ListBox1->visualItemRect(pdf.first()).center());
  QTest::mouseDClick(viewer.ListBox1->viewport(), Qt::LeftButton, {},
                     viewer.ListBox1->visualItemRect(pdf.first()).center());
  EXPECT_EQ(viewer.edtExt->text(), ".pdf");
  EXPECT_EQ(viewer.feProgram->Text(), "/usr/bin/sv-viewer %f");
  EXPECT_EQ(viewer.Mode(), "system");

  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  const QString pdfFile = folder + "/temp.pdf";
  EXPECT_EQ(Launcher.Calls, QStringList{"open " + pdfFile});
  EXPECT_EQ(ReadFile(pdfFile), "%PDF-1.4 bytes");
  EXPECT_EQ(QFileInfo(pdfFile).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser)
      << "readable by the user only";

  // A picked program: the file is its one argument, blanks and all; no
  // extension makes temp.tmp.
  Boxes.FileAnswers = {"/opt/my tools/view er"};
  QTest::mouseClick(viewer.feProgram->Button, Qt::LeftButton);
  EXPECT_EQ(viewer.Mode(), "select");
  viewer.edtExt->clear();
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  EXPECT_EQ(Launcher.Calls.value(1), "start /opt/my tools/view er | " + folder + "/temp.tmp");
  EXPECT_TRUE(QFileInfo::exists(folder + "/temp.tmp"));

  // Clear deletes the last file only.
  QTest::mouseClick(viewer.btnClear, Qt::LeftButton);
  EXPECT_FALSE(QFileInfo::exists(folder + "/temp.tmp"));
  EXPECT_TRUE(QFileInfo::exists(pdfFile));

  // A program that cannot start, or a desktop that cannot open, is said.
  Launcher.Result = false;
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  EXPECT_EQ(Boxes.Texts().value(0), "Cannot start \"/opt/my tools/view er\".");

  // A link placed where the file goes is not written through.
  const QString target = WriteFile("target.txt", "keep");
  QFile::remove(folder + "/temp.tmp");
  QFile::link(target, folder + "/temp.tmp");
  EXPECT_THROW(viewer.btnExeClick(), Exception);
  EXPECT_EQ(ReadFile(target), "keep");
}

TEST_F(OpenWithTest, TempFolderAndFormatListCarryOver) {
  const QString chosen = TTestEnv::Home() + "/my temp";
  QDir().mkpath(chosen);
  {
    TExtDBViewForm first;
    Boxes.FileAnswers = {chosen};
    QTest::mouseClick(first.deTempFolder->Button, Qt::LeftButton);
    EXPECT_EQ(first.TempFolder(), chosen);
    QTest::mouseClick(first.btnGet, Qt::LeftButton);
  }
  EXPECT_EQ(ReadRegString(TExtDBViewForm::TempFolderKey, TExtDBViewForm::TempFolderValue), chosen);
  TExtDBViewForm second;
  second.Attach(&Link);
  EXPECT_EQ(second.TempFolder(), chosen);
  EXPECT_FALSE(second.btnGet->isEnabled());
  EXPECT_EQ(second.ListBox1->count(), TExtDBViewForm::FormatList().size());
  EXPECT_GT(second.ListBox1->count(), 0);

  // A desktop without a launcher: said in a message.
  Launcher.Result = false;
  second.edtExt->setText(".pdf");
  second.ListBox1->setCurrentItem(second.ListBox1->findItems("(.pdf)", Qt::MatchEndsWith).first());
  second.ListBox1DblClick();
  QTest::mouseClick(second.btnExe, Qt::LeftButton);
  EXPECT_EQ(Boxes.Texts().value(0), "The desktop cannot open \"" + chosen +
                                        "/temp.pdf\": no launcher (xdg-open) is installed.");
}
