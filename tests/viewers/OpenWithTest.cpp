#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QtTest/QTest>

#include "UDrumlett.h"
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

  // A link someone placed under the old fixed name is never written
  // through: the file goes into a folder of the viewer's own.
  const QString target = WriteFile("target.txt", "keep");
  QFile::link(target, folder + "/temp.pdf");
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  const QString pdfFile = viewer.TempFile();
  const QString privateFolder = QFileInfo(pdfFile).absolutePath();
  EXPECT_EQ(QFileInfo(privateFolder).absolutePath(), folder);
  EXPECT_EQ(QFileInfo(pdfFile).fileName(), "temp.pdf");
  EXPECT_EQ(Launcher.Calls, QStringList{"open " + pdfFile});
  EXPECT_EQ(ReadFile(pdfFile), "%PDF-1.4 bytes");
  EXPECT_EQ(ReadFile(target), "keep");
  const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser;
  EXPECT_EQ(QFileInfo(pdfFile).permissions(), owner) << "readable by the user only";
  EXPECT_EQ(QFileInfo(privateFolder).permissions(),
            owner | QFileDevice::ExeOwner | QFileDevice::ExeUser)
      << "a folder only the user can enter";

  // A picked program: the file is its one argument, blanks and all; no
  // extension makes temp.tmp.
  Boxes.FileAnswers = {"/opt/my tools/view er"};
  QTest::mouseClick(viewer.feProgram->Button, Qt::LeftButton);
  EXPECT_EQ(viewer.Mode(), "select");
  viewer.edtExt->clear();
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  const QString tmpFile = privateFolder + "/temp.tmp";
  EXPECT_EQ(Launcher.Calls.value(1), "start /opt/my tools/view er | " + tmpFile);
  EXPECT_TRUE(QFileInfo::exists(tmpFile));

  // Clear deletes the last file only.
  QTest::mouseClick(viewer.btnClear, Qt::LeftButton);
  EXPECT_FALSE(QFileInfo::exists(tmpFile));
  EXPECT_TRUE(QFileInfo::exists(pdfFile));

  // A program that cannot start, or a desktop that cannot open, is said.
  Launcher.Result = false;
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  EXPECT_EQ(Boxes.Texts().value(0), "Cannot start \"/opt/my tools/view er\".");

  // An extension cannot lead the file out of its folder.
  viewer.edtExt->setText("/../../escaped");
  EXPECT_THROW(viewer.btnExeClick(), Exception);
  EXPECT_FALSE(QFileInfo::exists(folder + "/escaped"));
}

// The copies live as long as the editor window: closing it removes them.
TEST_F(OpenWithTest, ClosingTheEditorRemovesTheCopies) {
  TDrumlett editor(nullptr);
  Bind(editor, "blob");
  QString written;
  ASSERT_TRUE(RunEditor(editor, [&](QWidget* w) {
    ClickTab(w, "Open With");
    auto* viewer = In<TExtDBViewForm>(w, "ExtDBViewForm");
    viewer->edtExt->setText(".bin");
    Boxes.FileAnswers = {"/usr/bin/true"};
    QTest::mouseClick(viewer->feProgram->Button, Qt::LeftButton);
    QTest::mouseClick(viewer->btnExe, Qt::LeftButton);
    written = viewer->TempFile();
    EXPECT_EQ(ReadFile(written), "%PDF-1.4 bytes");
    // Switching tabs keeps it: the program may still be reading it.
    ClickTab(w, "Hex");
    EXPECT_TRUE(QFileInfo::exists(written));
  }));
  ASSERT_FALSE(written.isEmpty());
  EXPECT_FALSE(QFileInfo::exists(written));
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(written).absolutePath()));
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
  EXPECT_EQ(Boxes.Texts().value(0), "The desktop cannot open \"" + second.TempFile() +
                                        "\": no launcher (xdg-open) is installed.");
  EXPECT_TRUE(second.TempFile().startsWith(chosen + "/sorvanto-")) << "in the chosen folder";
}
