/*
 * Tests the folder scanner and the regular-file reader on real files built under the test's home.
 * The tests check which entries a scan lists and in what order, how many the mask leaves out, and
 * what problem text each entry carries. Helpers create files by Qt path or by raw name bytes, open
 * folders up to the home, and drop file-system rights to an ordinary user so permission errors
 * appear even under root. Each scan test sets Folder, Mask and Recursive, calls Scan, then reads
 * FileCount, FilteredOut and File(i), and calls Reset before scanning again with the same object.
 */
#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "UException.h"
#include "URegularFile.h"

#include "TestEnv.h"
#include "UFolderScanner.h"

namespace {
// Makes the parent folders first, because QFile does not create them, and writes one byte so the
// file's size is 1, which the RegularFile test checks.
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write("x");
}
// Cuts the root off each path by character count, so root must be the exact prefix including its
// slash: root ".../in/" and ".../in/docs/d.pdf" give "docs/d.pdf". Any problem is appended after "
// ! ", so listed and reported entries are compared in one list.
QStringList Relative(const TFolderScanner& s, const QString& root) {
  QStringList r;
  for (int i = 0; i < s.FileCount; ++i) {
    const TScannedFile f = s.File(i);
    r << f.Path.mid(root.size()) + (f.Problem.isEmpty() ? "" : " ! " + f.Problem);
  }
  return r;
}

// Writes a file whose name is given as bytes.
void TouchNative(const QByteArray& path) {
  // Uses the POSIX call so the name's bytes reach the file system unchanged, with no text encoding
  // in between.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path.constData();
  ASSERT_EQ(::write(fd, "x", 1), 1);
  ::close(fd);
}

// Opens the folder and those above it, up to the test's home, to everyone.
void OpenUpToHome(QString dir) {
  const QString home = QDir::cleanPath(TTestEnv::Home());
  // cleanPath drops any trailing slash, so path() steps to the parent each round; the loop stops
  // at the first folder that no longer starts with home, e.g. home/odd, then home, then home's
  // parent ends it.
  for (dir = QDir::cleanPath(dir); dir.startsWith(home); dir = QFileInfo(dir).path())
    chmod(QFile::encodeName(dir).constData(), 0755);
}

// Runs f with the file-system rights of an ordinary user, so a folder of
// mode 000 is unreadable also when the tests run as root.
template <typename F> void AsOrdinaryUser(F f) {
  // Only the file-system uid is switched, and only when running as root; otherwise the rights are
  // already an ordinary user's.
  const bool root = geteuid() == 0;
  if (root)
    setfsuid(65534);
  f();
  if (root)
    setfsuid(0);
}
} // namespace

// Hidden files are listed, but hidden folders such as .secret are not entered, and folder links
// such as docs/loop are not followed.
TEST(FolderScanner, HiddenEntriesLinksAndOrder) {
  const QString root = TTestEnv::Home() + "/in/";
  for (const char* f : {"a.pdf", "c.pdf.bak", "noext", ".hidden.pdf", "docs/d.pdf",
                        "docs/deeper/e.pdf", ".secret/s.pdf", "zeta/z.pdf"})
    Touch(root + f);
  // A link to a folder above: followed, it would never end.
  ASSERT_TRUE(QFile::link(root, root + "docs/loop"));
  // A link to a regular file is listed like the file itself.
  ASSERT_TRUE(QFile::link(root + "a.pdf", root + "linked.pdf"));

  TFolderScanner s;
  s.Folder = root;
  s.Mask = "*.pdf";
  s.Scan();
  // The order is byte order, so ".hidden.pdf" comes first because '.' sorts before letters; the
  // files of a folder come before those in its subfolders.
  EXPECT_EQ(Relative(s, root), (QStringList{".hidden.pdf", "a.pdf", "linked.pdf"}));
  EXPECT_EQ(s.FileCount, 3);

  s.Reset();
  s.Recursive = true;
  s.Scan();
  EXPECT_EQ(Relative(s, root), (QStringList{".hidden.pdf", "a.pdf", "linked.pdf", "docs/d.pdf",
                                            "docs/deeper/e.pdf", "zeta/z.pdf"}));
  // Only the two top-level names are counted: the hidden folder's file and the skipped loop link
  // add nothing to FilteredOut.
  EXPECT_EQ(s.FilteredOut, 2) << "c.pdf.bak and noext";

  s.Reset();
  s.Recursive = false;
  s.Mask = "*.*";
  s.Scan();
  // With "*.*" the name noext is listed too, so that mask also takes names that have no dot.
  EXPECT_EQ(Relative(s, root),
            (QStringList{".hidden.pdf", "a.pdf", "c.pdf.bak", "linked.pdf", "noext"}));
  EXPECT_EQ(s.FilteredOut, 0);
}

// Extensions match whatever their letter case, and only the exact name
// .DS_Store is left out unseen; what the mask leaves out is counted.
TEST(FolderScanner, ExtensionsIgnoreCaseAndOnlyDSStoreIsSkipped) {
  const struct {
    const char* Mask;
    QStringList Files, Listed;
    int FilteredOut;
  } cases[] = {
      {"*.jpg",
       {"A.jpg", "B.JPG", "c.Jpg", "d.jpeg", "e.jpg.bak", "noext", ".DS_Store"},
       {"A.jpg", "B.JPG", "c.Jpg"},
       3},
      {"*.*",
       {".DS_Store", "my.DS_Store.txt", "x.DS_Store_copy", "DS_Store", ".ds_store", "noext"},
       {".ds_store", "DS_Store", "my.DS_Store.txt", "noext", "x.DS_Store_copy"},
       0},
      {"*.txt", {".DS_Store", "my.DS_Store.txt", "notes.TXT"}, {"my.DS_Store.txt", "notes.TXT"}, 0},
      {"*.tar.gz",
       {"a.tar.gz", "C.TAR.GZ", "d.tar.Gz", "b.gz", "[e].tar.gz"},
       {"C.TAR.GZ", "[e].tar.gz", "a.tar.gz", "d.tar.Gz"},
       1},
  };
  // Each case gets its own folder, ext0, ext1 and so on, so one case's files never show up in
  // another. The last case shows brackets are taken literally and that the order is by byte value:
  // 'C' 0x43 before '[' 0x5B before 'a' 0x61.
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mask);
    const QString root = TTestEnv::Home() + QString("/ext%1/").arg(n++);
    for (const QString& f : c.Files)
      Touch(root + f);
    TFolderScanner s;
    s.Folder = root;
    s.Mask = c.Mask;
    s.Scan();
    EXPECT_EQ(Relative(s, root), c.Listed);
    EXPECT_EQ(s.FileCount, c.Listed.size());
    EXPECT_EQ(s.FilteredOut, c.FilteredOut);
  }
}

// Names that are no valid text are matched by their extension as those
// that are, listed in byte order, and each entry tells whether its whole
// path is valid text.
TEST(FolderScanner, BytesOfNamesAndFoldersMatchAndAreMarked) {
  const QByteArray root = QFile::encodeName(TTestEnv::Home() + "/bytes/");
  // Leftovers from an earlier run would change the counts, so the folder is emptied first.
  QDir(QFile::decodeName(root)).removeRecursively();
  QDir().mkpath(QFile::decodeName(root));
  ASSERT_EQ(::mkdir((root + "\xFE").constData(), 0755), 0);
  for (const QByteArray& name :
       {QByteArray("\xFF.jpg"), QByteArray("\xC3\xA9.JPG"), QByteArray(".jpg"),
        QByteArray("a.jp\xFF"), QByteArray("b\xFF"), QByteArray("c.\xC3\xA9jpg"),
        QByteArray("\xFE/d.jpg"), QByteArray("x.jpg.jpg"), QByteArray("x.jpg")})
    TouchNative(root + name);
  TFolderScanner s;
  s.Folder = QFile::decodeName(root);
  s.Mask = "*.jpg";
  s.Recursive = true;
  s.Scan();
  const struct {
    QByteArray Native;
    QString Shown;
    bool IsText;
  } cases[] = {
      {".jpg", ".jpg", true},           {"x.jpg", "x.jpg", true},
      {"x.jpg.jpg", "x.jpg.jpg", true}, {"\xC3\xA9.JPG", QString::fromUtf8("\xC3\xA9.JPG"), true},
      {"\xFF.jpg", "\\xFF.jpg", false}, {"\xFE/d.jpg", "\\xFE/d.jpg", false},
  };
  // The three left out are a.jp\xFF, b\xFF and c.\xC3\xA9jpg, whose extension is not jpg. The
  // valid UTF-8 name sorts after x.jpg by byte value, and the subfolder's file comes after all
  // top-level files.
  ASSERT_EQ(s.FileCount, int(std::size(cases)));
  EXPECT_EQ(s.FilteredOut, 3);
  for (int i = 0; i < s.FileCount; ++i) {
    const TScannedFile f = s.File(i);
    EXPECT_EQ(f.NativePath, root + cases[i].Native);
    EXPECT_EQ(f.Path, s.Folder + cases[i].Shown);
    EXPECT_EQ(f.PathIsText, cases[i].IsText) << qPrintable(f.Path);
    EXPECT_TRUE(f.Problem.isEmpty());
  }
}

// Every entry is either listed or reported with a problem: FIFOs, a link to a character device and
// a dangling link are each reported. The unreadable folder is reported with a trailing slash, and
// the folder link sub-link is neither listed nor reported. A Latin-1 byte that is not valid UTF-8
// is shown escaped as \xE9.
TEST(FolderScanner, EveryEntryIsListedOrReported) {
  const QString root = TTestEnv::Home() + "/odd/";
  QDir(root).removeRecursively();
  QDir().mkpath(root + "sub");
  QDir().mkpath(root + "locked");
  const QByteArray r = QFile::encodeName(root);
  Touch(root + "a.bin");
  TouchNative(r + "caf\xE9.bin");
  ASSERT_EQ(mkdir((r + "dir\xFF").constData(), 0755), 0);
  TouchNative(r + "dir\xFF/in.bin");
  Touch(root + "locked/hidden.bin");
  ASSERT_EQ(mkfifo((r + "pipe.bin").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(root + "pipe.bin", root + "to-pipe.bin"));
  ASSERT_TRUE(QFile::link("/dev/zero", root + "zero.bin"));
  ASSERT_TRUE(QFile::link(root + "gone", root + "dangling.bin"));
  ASSERT_TRUE(QFile::link(root + "sub", root + "sub-link"));
  Touch(root + "sub/s.bin");
  // Readable to the owner only: the ordinary user the scan runs as cannot.
  ASSERT_EQ(chmod((r + "locked").constData(), 0), 0);
  // Every folder on the way must be open to that user.
  OpenUpToHome(root);

  TFolderScanner s;
  s.Folder = root;
  s.Recursive = true;
  AsOrdinaryUser([&] { s.Scan(); });
  // Restoring the mode lets later cleanup remove the locked folder.
  chmod((r + "locked").constData(), 0755);
  const QString fifo = "Not a regular file (a FIFO); only regular files are imported.";
  EXPECT_EQ(Relative(s, root),
            (QStringList{"a.bin", "caf\\xE9.bin",
                         "dangling.bin ! The link leads nowhere: No such file or directory",
                         "pipe.bin ! " + fifo, "to-pipe.bin ! " + fifo,
                         "zero.bin ! Not a regular file (a character device); only regular files "
                         "are imported.",
                         "dir\\xFF/in.bin", "locked/ ! Cannot read the folder: Permission denied",
                         "sub/s.bin"}));
  ASSERT_EQ(s.FileCount, 9);
  EXPECT_EQ(s.File(1).NativePath, r + "caf\xE9.bin") << "the name's own bytes are kept";
  EXPECT_EQ(s.File(6).NativePath, r + "dir\xFF/in.bin");
  EXPECT_EQ(s.File(7).NativePath, r + "locked/");
}

// A folder that cannot be scanned at all makes Scan throw rather than list a problem. Messages
// show the path without its trailing slash, and a trailing slash after a plain file is still
// reported as not a folder.
TEST(FolderScanner, TheFolderItselfMustBeThere) {
  const QString home = TTestEnv::Home();
  Touch(home + "/plain.txt");
  QDir().mkpath(home + "/shut");
  chmod(QFile::encodeName(home + "/shut").constData(), 0);
  OpenUpToHome(home);
  const struct {
    QString folder, message;
  } cases[] = {
      {home + "/missing/",
       "The folder \"" + home + "/missing\" cannot be read: No such file or directory"},
      {home + "/plain.txt/", "\"" + home + "/plain.txt\" is not a folder."},
      {home + "/plain.txt", "\"" + home + "/plain.txt\" is not a folder."},
      {home + "/shut/", "The folder \"" + home + "/shut\" cannot be read: Permission denied"},
  };
  for (const auto& c : cases) {
    TFolderScanner s;
    s.Folder = c.folder;
    try {
      AsOrdinaryUser([&] { s.Scan(); });
      ADD_FAILURE() << "no failure for " << qPrintable(c.folder);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
  chmod(QFile::encodeName(home + "/shut").constData(), 0755);
}

// Opening a FIFO for reading with no writer would normally block, so this loop finishing shows the
// constructor refuses such files without waiting on them. A link to a FIFO is refused as well.
TEST(RegularFile, OnlyRegularFilesAreReadAndNothingWaits) {
  const QString dir = TTestEnv::Home() + "/rf/";
  QDir().mkpath(dir);
  ASSERT_EQ(mkfifo(QFile::encodeName(dir + "pipe").constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(dir + "pipe", dir + "to-pipe"));
  ASSERT_TRUE(QFile::link("/dev/zero", dir + "zero"));
  for (const char* name : {"pipe", "to-pipe", "zero"}) {
    try {
      TRegularFile f(QFile::encodeName(dir + name), dir + name);
      ADD_FAILURE() << name << " was opened";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Not a regular file; only regular files are imported.") << name;
    }
  }
  Touch(dir + "file");
  TRegularFile f(QFile::encodeName(dir + "file"), dir + "file");
  EXPECT_EQ(f.Size(), 1);
  EXPECT_EQ(f.ReadAll(), QByteArray("x"));

  // A file that grows while it is read is not taken cut short.
  TRegularFile growing(QFile::encodeName(dir + "file"), dir + "file");
  QFile more(dir + "file");
  ASSERT_TRUE(more.open(QIODevice::Append));
  more.write("yz");
  more.close();
  try {
    growing.ReadAll();
    ADD_FAILURE() << "a changed file was read";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "The file \"" + dir + "file\" changed while it was read.");
  }
}
