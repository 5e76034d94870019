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

// A real program: writes its arguments and the MD5 of its last one to out,
// in one step, so that a reader never sees half of it.
void WriteProgram(const QString& path, const QString& out) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(("#!/bin/sh\nPATH=/usr/bin:/bin\nfor a; do last=$a; done\n"
           "{ printf '%s\\n' \"$@\"; md5sum < \"$last\" | cut -d' ' -f1; } > '" +
           out + ".part'\nmv '" + out + ".part' '" + out + "'\n")
              .toUtf8());
  f.close();
  f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// What the program wrote, once it has run.
QStringList ProgramOutput(const QString& out) {
  if (!QTest::qWaitFor([&] { return QFileInfo::exists(out); }, 10000))
    return {"(the program did not run)"};
  QFile f(out);
  f.open(QIODevice::ReadOnly);
  QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  f.close();
  f.remove();
  return lines;
}

// PATH as a test sets it, restored afterwards.
class TPathGuard {
public:
  explicit TPathGuard(const QString& path) : FSaved(qgetenv("PATH")) {
    qputenv("PATH", QFile::encodeName(path));
  }
  ~TPathGuard() { qputenv("PATH", FSaved); }

private:
  QByteArray FSaved;
};

class OpenWithTest : public ViewerTest {
protected:
  void SetUp() override {
    ViewerTest::SetUp();
    // A desktop with one application for PDF files, and one whose entry
    // has no command.
    WriteFile(
        "data/applications/sv-viewer.desktop",
        ("[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + Viewer() + " --view %f %i\n")
            .toUtf8());
    WriteProgram(Viewer(), Out());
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
  static QString Viewer() { return TTestEnv::Home() + "/bin/sv-viewer"; }
  static QString Out() { return TTestEnv::Home() + "/program-out"; }
  TPgDataLink Link;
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
  EXPECT_EQ(viewer.feProgram->Text(), Viewer() + " --view %f %i");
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
  // The desktop's command runs, the file in place of its field code.
  EXPECT_EQ(ProgramOutput(Out()), QStringList({"--view", pdfFile, Md5("%PDF-1.4 bytes")}));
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
  const QString picked = TTestEnv::Home() + "/my tools/view er";
  WriteProgram(picked, Out());
  Boxes.FileAnswers = {picked};
  QTest::mouseClick(viewer.feProgram->Button, Qt::LeftButton);
  EXPECT_EQ(viewer.Mode(), "select");
  viewer.edtExt->clear();
  QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
  const QString tmpFile = privateFolder + "/temp.tmp";
  EXPECT_EQ(ProgramOutput(Out()), QStringList({tmpFile, Md5("%PDF-1.4 bytes")}));
  EXPECT_TRUE(QFileInfo::exists(tmpFile));

  // Clear deletes the last file only.
  QTest::mouseClick(viewer.btnClear, Qt::LeftButton);
  EXPECT_FALSE(QFileInfo::exists(tmpFile));
  EXPECT_TRUE(QFileInfo::exists(pdfFile));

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

  // The desktop's application, as the list offers it.
  second.ListBox1->setCurrentItem(second.ListBox1->findItems("(.pdf)", Qt::MatchEndsWith).first());
  second.ListBox1DblClick();
  QTest::mouseClick(second.btnExe, Qt::LeftButton);
  EXPECT_EQ(ProgramOutput(Out()).value(0), "--view");
  EXPECT_TRUE(second.TempFile().startsWith(chosen + "/sorvanto-")) << "in the chosen folder";
}

// A program that cannot be started is named, with the reason; the value
// is still written, for the user to open some other way.
TEST_F(OpenWithTest, AProgramThatCannotStartIsSaid) {
  const QString plain = WriteFile("bin/not-a-program", "just text");
  const struct {
    QString Command;
    QString Message;
  } cases[] = {
      {"sv-no-such-program --x", "Cannot start \"sv-no-such-program\": there is no such program "
                                 "on the PATH."},
      {"/nowhere/viewer %f", "Cannot start \"/nowhere/viewer\": the file does not exist."},
      {plain, "Cannot start \"" + plain + "\": the file is not an executable program."},
      {TTestEnv::Home(),
       "Cannot start \"" + TTestEnv::Home() + "\": the file is not an executable program."},
  };
  TExtDBViewForm viewer;
  viewer.Attach(&Link);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Command.toStdString());
    Boxes.Shown.clear();
    viewer.feProgram->SetText(c.Command);
    QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
    EXPECT_EQ(Boxes.Texts(), QStringList{c.Message});
    EXPECT_EQ(ReadFile(viewer.TempFile()), "%PDF-1.4 bytes");
  }
}

// With "Execute with" empty the desktop's launcher opens the file; without
// one, the user is told that nothing can open it.
TEST_F(OpenWithTest, NoProgramUsesTheDesktopLauncher) {
  const QString withLauncher = TTestEnv::Home() + "/with-launcher";
  const QString withoutLauncher = TTestEnv::Home() + "/without-launcher";
  WriteProgram(withLauncher + "/xdg-open", Out());
  QDir().mkpath(withoutLauncher);
  TExtDBViewForm viewer;
  viewer.Attach(&Link);
  viewer.edtExt->setText(".pdf");
  {
    const TPathGuard path(withLauncher);
    QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
    EXPECT_TRUE(Boxes.Shown.isEmpty()) << Boxes.Texts().join('|').toStdString();
    EXPECT_EQ(ProgramOutput(Out()), QStringList({viewer.TempFile(), Md5("%PDF-1.4 bytes")}));
  }
  // A program picked, then cleared again: the launcher opens it once more.
  const QString picked = TTestEnv::Home() + "/bin/picked";
  WriteProgram(picked, TTestEnv::Home() + "/picked-out");
  Boxes.FileAnswers = {picked};
  QTest::mouseClick(viewer.feProgram->Button, Qt::LeftButton);
  ASSERT_EQ(viewer.feProgram->Text(), picked);
  ASSERT_TRUE(viewer.feProgram->ClearButton->isEnabled());
  QTest::mouseClick(viewer.feProgram->ClearButton, Qt::LeftButton);
  EXPECT_EQ(viewer.feProgram->Text(), "");
  EXPECT_FALSE(viewer.feProgram->ClearButton->isEnabled());
  {
    const TPathGuard path(withLauncher);
    QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
    EXPECT_EQ(ProgramOutput(Out()), QStringList({viewer.TempFile(), Md5("%PDF-1.4 bytes")}));
    EXPECT_FALSE(QFileInfo::exists(TTestEnv::Home() + "/picked-out"));
  }
  {
    const TPathGuard path(withoutLauncher);
    QTest::mouseClick(viewer.btnExe, Qt::LeftButton);
    EXPECT_EQ(Boxes.Texts(),
              QStringList{"Cannot open the value: no program is given in \"Execute with\", and "
                          "no launcher (xdg-open) is installed to open it with the desktop's "
                          "application."});
  }
}
