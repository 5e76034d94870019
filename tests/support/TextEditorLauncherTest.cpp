/*
 * Tests how the text editor launcher turns a desktop entry's Exec line into an argument list, and
 * how it opens a file with the desktop's plain text editor. The second test fakes that choice with
 * a scripted xdg-mime put first on PATH and a desktop entry under the test home. It then waits for
 * the fake editor to write down the path it was given.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UTextEditorLauncher.h"

namespace {

void WriteFile(const QString& path, const QByteArray& text, bool executable = false) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
  f.close();
  if (executable)
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

TEST(TextEditorLauncher, ExecLineBecomesArgumentsForTheFile) {
  const QString file = "/tmp/it's a \"file\".sh";
  const struct {
    const char* Exec;
    QStringList Args;
  } cases[] = {
      {"gedit %U", {"gedit", file}},
      {"kate -b %u", {"kate", "-b", file}},
      {"mousepad", {"mousepad", file}},
      {"\"/opt/My Editor/edit\" --new %F %i %c", {"/opt/My Editor/edit", "--new", file}},
      {"sh -c \"echo \\\"x\\\" \\$HOME\" 100%% %f", {"sh", "-c", "echo \"x\" $HOME", "100%", file}},
      {"\"unclosed %f", {}},
      {"", {}},
  };
  // %U, %u, %F and %f become the file, %i and %c drop out, %% becomes %, an Exec with no field
  // code gets the file appended, and an unclosed quote or an empty line gives no arguments.
  for (const auto& c : cases)
    EXPECT_EQ(TTextEditorLauncher::ExecArguments(c.Exec, file), c.Args) << c.Exec;
}

TEST(TextEditorLauncher, OpensWithThePlainTextEditorOrSaysThereIsNone) {
  TScriptedMessageHandler boxes;
  const auto standard = TTextEditorLauncher::OnOpenFile;
  const QString home = TTestEnv::Home();
  const QString bin = home + "/editorbin";
  QDir().mkpath(bin);
  QDir().mkpath(home + "/data/applications");
  const QString opened = home + "/opened.txt";
  QFile::remove(opened);
  // The desktop's choice for plain text, and an editor that notes its file.
  WriteFile(bin + "/xdg-mime",
            "#!/bin/sh\n[ \"$*\" = 'query default text/plain' ] && "
            "echo sv-editor.desktop\n",
            true);
  // The fake editor writes its first argument into opened.txt, so the test can see which path it
  // received.
  WriteFile(bin + "/sv-edit", "#!/bin/sh\nprintf '%s' \"$1\" > '" + opened.toUtf8() + "'\n", true);
  WriteFile(home + "/data/applications/sv-editor.desktop",
            "[Desktop Entry]\nType=Application\nName=Editor\nExec=" + bin.toUtf8() +
                "/sv-edit %F\n[Desktop Action new]\nExec=wrong\n");
  const QByteArray path = qgetenv("PATH");
  // Prepending bin makes the fake xdg-mime found before any real one; the old PATH is put back
  // after the second open.
  qputenv("PATH", bin.toUtf8() + ':' + path);
  const QString script = home + "/run me.sh";
  TTextEditorLauncher::Open(script);
  QElapsedTimer waited;
  waited.start();
  // The test polls for up to ten seconds in 20 ms waits that keep the event loop running.
  while (!QFile::exists(opened) && waited.elapsed() < 10000)
    QTest::qWait(20);
  QFile f(opened);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()), script);
  EXPECT_TRUE(boxes.Texts().isEmpty());

  // No editor set up for plain text: the user is told.
  QFile::remove(home + "/data/applications/sv-editor.desktop");
  TTextEditorLauncher::Open(script);
  qputenv("PATH", path);
  EXPECT_EQ(boxes.Texts(),
            QStringList{"No text editor is set up on this computer to open\n" + script});
  TTextEditorLauncher::OnOpenFile = standard;
}
