/*
 * Tests how Windows paths written in task files become folders of this machine. TPathMap holds
 * prefix mappings and rewrites a Windows path by its longest matching prefix. When a session loads
 * a task, it resolves a relative folder against the task file's folder and maps a Windows folder
 * through config.ini's [PathMap]. Each such change is noted in PathNotes, and the written text is
 * kept when the task is saved back to its own file.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UException.h"
#include "ULobExportSession.h"
#include "ULobImportSession.h"
#include "UMyIniFile.h"
#include "UPathMap.h"
#include "UStorage.h"

TEST(PathMap, WindowsPathsAreToldApartAndMappedByTheirLongestPrefix) {
  TPathMap map;
  map.Add("C:\\export", "/srv/export");
  // Drive letters and folder names match in any case, and either slash kind works. Trailing
  // separators are dropped on both sides.
  map.Add("c:/Export/Deep\\", "/mnt/deep/");
  map.Add("\\\\fileserver\\scans", "/mnt/scans");
  map.Add("D:", "/mnt/d");
  // The target is relative, so Add accepts it but Map refuses it, naming the entry as it was
  // added.
  map.Add("E:\\rel", "srv/rel");
  map.Add("/old", "/new");
  const struct {
    const char* Path;
    bool Windows;
    const char* Local; // "" for no mapping, "!" when the mapping is refused
  } cases[] = {
      {"C:\\export\\docs\\2020", true, "/srv/export/docs/2020"},
      {"c:/EXPORT/docs", true, "/srv/export/docs"},
      {"C:\\export", true, "/srv/export"},
      {"C:\\export\\", true, "/srv/export"},
      {"C:\\exports\\x", true, ""},
      {"C:\\export\\deep\\x.log", true, "/mnt/deep/x.log"},
      {"\\\\FileServer\\Scans\\a\\b.pdf", true, "/mnt/scans/a/b.pdf"},
      {"\\\\other\\share\\x", true, ""},
      {"d:\\x\\y", true, "/mnt/d/x/y"},
      {"E:\\rel\\x", true, "!"},
      {"/old/x", false, ""},
      {"relative\\x", false, ""},
      {"C:", false, ""},
      {"1:\\x", false, ""},
      {"\\\\\\x", false, ""},
      {"x:y", false, ""},
  };
  // C:\exports\x misses C:\export because a prefix must end at a separator. C:\export\deep wins
  // for being longer. /old/x gets no mapping because only Windows paths are mapped. A bare drive,
  // a digit drive, a UNC path without a server, and x:y are not Windows paths.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(TPathMap::IsWindowsPath(c.Path), c.Windows);
    if (QString(c.Local) == "!") {
      try {
        map.Map(c.Path);
        ADD_FAILURE() << "a relative mapping was used";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "config.ini [PathMap] E:\\rel=srv/rel: the folder it maps to must "
                               "be an absolute path of this machine");
      }
      continue;
    }
    EXPECT_EQ(map.Map(c.Path), c.Local);
  }
}

namespace {
// An export task in a folder of its own whose UnloadFolder is as given.
QString TaskWithFolder(const QString& folder) {
  const QString dir = TTestEnv::Home() + "/tasks";
  QDir().mkpath(dir);
  const QString task = dir + "/t.elt";
  // The file is removed first so that it holds only the one key written next.
  QFile::remove(task);
  TMyIniFile(task).WriteString("Export", "UnloadFolder", folder);
  return task;
}
} // namespace

// The folder of a task means the same wherever the task is loaded from;
// saving it back keeps the text the file had.
TEST(PathMap, TaskFoldersAreTakenFromTheTaskFilesFolderOrTheMap) {
  const QString dir = TTestEnv::Home() + "/tasks";
  const QString config = GetConfigIniFileName();
  QDir().mkpath(QFileInfo(config).path());
  QFile::remove(config);
  TMyIniFile(config).WriteString("PathMap", "C:\\export", "/srv/export");
  const struct {
    QString Written, Used, Note;
  } cases[] = {
      {"out", dir + "/out",
       "UnloadFolder=out is " + dir + "/out (relative to the task file's folder)."},
      {"../x/./y", TTestEnv::Home() + "/x/y",
       "UnloadFolder=../x/./y is " + TTestEnv::Home() +
           "/x/y (relative to the task file's folder)."},
      {"/abs/out", "/abs/out", ""},
      {"C:\\export\\docs", "/srv/export/docs",
       "UnloadFolder=C:\\export\\docs is /srv/export/docs (config.ini [PathMap] C:\\export)."},
      {"", "", ""},
  };
  const QString cwd = QDir::currentPath();
  // The current folder is set to the root, yet relative folders still land under dir. This shows
  // they resolve against the task file's folder and not the process's.
  QDir::setCurrent("/");
  for (const auto& c : cases) {
    SCOPED_TRACE(qPrintable(c.Written));
    const QString task = TaskWithFolder(c.Written);
    TLobExportSession s;
    s.LoadFromFile(task);
    EXPECT_EQ(s.UnloadFolder, c.Used);
    EXPECT_EQ(s.PathNotes(), c.Note.isEmpty() ? QStringList() : QStringList{c.Note});
    // Resolving the folder on load does not count as a change.
    EXPECT_FALSE(s.IsModified());
    s.Table = "changed";
    s.SaveToFile(task);
    EXPECT_EQ(TMyIniFile(task).ReadString("Export", "UnloadFolder", "?"), c.Written)
        << "saved back to its own file, the folder keeps its text";
    s.SaveToFile(TTestEnv::Home() + "/moved.elt");
    EXPECT_EQ(TMyIniFile(TTestEnv::Home() + "/moved.elt").ReadString("Export", "UnloadFolder", "?"),
              c.Used)
        << "saved elsewhere, it keeps the folder it stands for";
    s.UnloadFolder = "/chosen";
    EXPECT_TRUE(s.PathNotes().isEmpty()) << "a folder chosen since needs no note";
  }
  QDir::setCurrent(cwd);

  // Without a mapping the task is refused, naming the key; so is the
  // import's folder.
  QFile::remove(config);
  TLobExportSession e;
  try {
    e.LoadFromFile(TaskWithFolder("\\\\srv\\share\\x"));
    ADD_FAILURE() << "an unmapped Windows path was taken";
  } catch (const Exception& ex) {
    EXPECT_EQ(ex.Message(),
              "Invalid task file \"" + dir +
                  "/t.elt\": UnloadFolder=\\\\srv\\share\\x is a Windows path; give a "
                  "folder of this machine or map the drive in config.ini [PathMap].");
  }
  EXPECT_TRUE(e.FileName.isEmpty()) << "a refused task changes nothing";
  const QString import = dir + "/i.ilt";
  TMyIniFile(import).WriteString("Import", "LoadFolder", "c:/scans");
  TLobImportSession i;
  EXPECT_THROW(i.LoadFromFile(import), Exception);
  // A drive root entry maps every folder on that drive, so c:/scans becomes /mnt/c/scans despite
  // the lowercase letter.
  TMyIniFile(config).WriteString("PathMap", "C:\\", "/mnt/c");
  i.LoadFromFile(import);
  EXPECT_EQ(i.LoadFolder, "/mnt/c/scans");
  EXPECT_EQ(i.PathNotes(),
            QStringList{"LoadFolder=c:/scans is /mnt/c/scans (config.ini [PathMap] C:\\)."});
  // The file is removed so that no mapping reaches the tests that run later.
  QFile::remove(config);
}
