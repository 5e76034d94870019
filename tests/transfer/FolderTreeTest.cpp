/*
 * Checks that a folder tree imported into a table and exported again comes back as the same tree,
 * and how a folder value becomes a path inside the export folder. The helpers write and read files
 * through POSIX calls by raw path bytes, so names that are not valid text can be made and
 * compared; TreeOf maps each regular file's relative path to the md5 of its content, and DiffOf
 * reports what diff -r prints. The FolderTreeTest fixture creates a docs table with name, folder
 * and data columns, points the import and export sessions at it, and Run attaches a log outputer
 * to a converter and gathers the errors it reports. Tests cover round trips with relative and
 * whole folder paths, names that are no text, and export paths that would leave the export folder
 * or pass through a link.
 */
#include <QCryptographicHash>
#include <QProcess>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TransferDb.h"
#include "UConvertStatus.h"
#include "UException.h"
#include "UExportFolderPath.h"
#include "ULobExportSession.h"
#include "ULobExporter.h"
#include "ULobImportSession.h"
#include "ULobImporter.h"
#include "ULogConvertOutputer.h"

namespace {

// Writes a file, its name given as bytes (names need not be text).
void PutNative(const QByteArray& path, const QByteArray& data) {
  // Creates each parent folder in turn, searching from index 1 so the leading '/' of an absolute
  // path yields no empty prefix; mkdir failing on a folder that already exists is ignored. For
  // "/h/tree/a/b/f" it makes "/h", "/h/tree", "/h/tree/a" and "/h/tree/a/b".
  for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
    ::mkdir(path.left(slash).constData(), 0755);
  // O_TRUNC makes a second Put of the same path replace the content rather than overwrite only its
  // start.
  const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // An ASSERT here returns only from this helper; the caller goes on, though the test is already
  // marked as failed.
  ASSERT_GE(fd, 0) << path.constData();
  ASSERT_EQ(::write(fd, data.constData(), data.size()), data.size());
  ::close(fd);
}

// Every regular file below the folder, by the bytes of its relative path:
// the md5 of its content.
void CollectTree(const QByteArray& root, const QByteArray& below,
                 std::map<QByteArray, QByteArray>& files) {
  // root ends in '/' and below is either empty or ends in '/', so the two join into a path without
  // a doubled or missing separator.
  DIR* dir = ::opendir((root + below).constData());
  ASSERT_NE(dir, nullptr) << (root + below).constData();
  while (const dirent* e = ::readdir(dir)) {
    const QByteArray name(e->d_name);
    if (name == "." || name == "..")
      continue;
    const QByteArray relative = below + name;
    struct stat st;
    // lstat rather than stat, so a link is seen as a link: it is then neither a folder nor a
    // regular file and fails the check below instead of being followed.
    ASSERT_EQ(::lstat((root + relative).constData(), &st), 0);
    if (S_ISDIR(st.st_mode)) {
      CollectTree(root, relative + '/', files);
    } else {
      ASSERT_TRUE(S_ISREG(st.st_mode)) << relative.constData();
      const int fd = ::open((root + relative).constData(), O_RDONLY);
      ASSERT_GE(fd, 0) << relative.constData();
      QCryptographicHash md5(QCryptographicHash::Md5);
      char buffer[65536];
      // Reads 64 KiB at a time until read returns 0 at the end or -1 on an error.
      for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        md5.addData(QByteArrayView(buffer, n));
      ::close(fd);
      // The map is keyed by the raw path bytes and ordered, so two trees compare equal with ==
      // exactly when they hold the same paths with the same contents.
      files[relative] = md5.result().toHex();
    }
  }
  ::closedir(dir);
}

std::map<QByteArray, QByteArray> TreeOf(const QString& folder) {
  std::map<QByteArray, QByteArray> files;
  // encodeName gives the folder as the bytes the file system uses; the trailing '/' lets
  // CollectTree join relative paths to it directly.
  CollectTree(QFile::encodeName(folder) + '/', QByteArray(), files);
  return files;
}

// What diff -r says about two trees; empty when they are equal.
QString DiffOf(const QString& a, const QString& b) {
  QProcess diff;
  diff.start("diff", {"-r", a, b});
  EXPECT_TRUE(diff.waitForFinished(60000));
  const QString said = QString::fromLocal8Bit(diff.readAll());
  // A non-zero exit with no output still yields "differ", so a failing diff never reads as two
  // equal trees.
  return diff.exitCode() == 0 ? QString() : said.isEmpty() ? QString("differ") : said;
}

class FolderTreeTest : public TransferDb {
protected:
  void SetUp() override {
    TransferDb::SetUp();
    // If the base fixture failed fatally, the table and sessions are left unset.
    if (HasFatalFailure())
      return;
    In = TTestEnv::Home() + "/tree";
    // Clears what an earlier run left, so the tree holds only this test's files.
    QDir(In).removeRecursively();
    QDir().mkpath(In);
    Exec("create table " + Schema + ".docs (id serial, name text, folder text, data bytea)");
    // Import and export name the same table and columns, so what one run stores the next one
    // writes out.
    Import.Schema = Export.Schema = Schema;
    Import.Table = Export.Table = "docs";
    Import.LobField = Export.LobField = "data";
    Import.NameField = "name";
    // Import keeps the extension in the name, walks subfolders and stores each file's folder in
    // the folder column, which the export reads back through SubField.
    Import.IncludeNameExt = true;
    Import.IncludeSubFolder = true;
    Import.HasFolderField = true;
    Import.FolderField = "folder";
    Import.LoadFolder = In;
    // The name column holds the whole name: no extension is added.
    Export.NameType = 0;
    Export.NameField = "name";
    Export.ExtType = 1;
    Export.SubFolderCreateType = 2;
    Export.SubField = "folder";
    // A folder value becomes nested folders rather than one flattened name, as the asPath cases of
    // ExportFolderPath show.
    Export.SubFolderPath = true;
  }

  void TearDown() override {
    // Names that are no text are beyond QDir.
    QProcess::execute("rm", {"-rf", In});
    TransferDb::TearDown();
  }

  void Put(const QByteArray& relative, const QByteArray& data) {
    PutNative(QFile::encodeName(In) + '/' + relative, data);
  }

  // One run of the converter with the command line's outputer; the errors
  // it reported.
  QStringList Run(TLobConverter& converter, TTaskSession& session) {
    QStringList errors;
    converter.SetSession(&session);
    // The outputer lives only for this one run and writes into tree.log under the test home.
    TLogConvertOutputer outputer;
    outputer.SetLogFile(TTestEnv::Home() + "/tree.log");
    outputer.SetStatus(converter.Status());
    outputer.Attach();
    // Set after Attach; each error the converter reports is appended, with errors captured by
    // reference for the length of Execute.
    converter.Status()->OnError = [&] { errors << converter.Status()->LastError; };
    converter.Execute();
    return errors;
  }
  QStringList RunImport() {
    // A fresh importer per run, kept as a member so the test can read its Status afterwards.
    Importer = std::make_unique<TLobImporter>(Factory.get());
    return Run(*Importer, Import);
  }
  QStringList RunExport(const QString& folder) {
    Export.UnloadFolder = folder;
    Exporter = std::make_unique<TLobExporter>(Factory.get());
    return Run(*Exporter, Export);
  }

  // The distinct folder values, an empty one as "<empty>".
  QStringList Folders() {
    // A NULL folder does not match '' and falls through to coalesce, so '' shows as <empty> and
    // NULL as <null>; the list is sorted so the order psql prints in does not matter.
    QStringList folders = TTestEnv::Psql("select distinct case folder when '' then '<empty>' else "
                                         "coalesce(folder, '<null>') end from " +
                                         Schema + ".docs")
                              .split('\n');
    folders.sort();
    return folders;
  }

  QString In;
  TLobImportSession Import;
  TLobExportSession Export;
  std::unique_ptr<TLobImporter> Importer;
  std::unique_ptr<TLobExporter> Exporter;
};

} // namespace

TEST(ExportFolderPath, ValuesBecomeFoldersInsideTheExportFolder) {
  const QString refused = "<refused>";
  const struct {
    QString value;
    bool asPath;
    QString prefix, folder;
  } cases[] = {
      {"", true, "", ""},
      {"adduser/examples", true, "", "adduser/examples"},
      {"/usr/share/doc/x", true, "", "usr/share/doc/x"},
      {"a//b/", true, "", "a/b"},
      {"a/./b/../c", true, "", "a/_/b/_/c"},
      {"/../../etc", true, "", "_/_/etc"},
      {"..", true, "", "_"},
      // A path keeps every character a Linux name can hold.
      {"a\\b/say \"hi\"?:*", true, "", "a\\b/say \"hi\"?:*"},
      {QString("nul") + QChar(0) + "/x", true, "", "nul_/x"},
      // Flat, as before: one name, "\" between levels.
      {"a/b", false, "", "a_b"},
      {"a\\..\\b", false, "", "a/_/b"},
      // Whole leading folders are stripped, however the slashes fall.
      {"/usr/share/doc/adduser/examples", true, "/usr/share/doc", "adduser/examples"},
      {"/usr/share/doc", true, "/usr/share/doc/", ""},
      {"//usr/share//doc//a", true, "/usr/share/doc", "a"},
      {"/usr/share/doc/a/b", false, "/usr/share/doc", "a_b"},
      {"/x/..", true, "/", "x/_"},
      {"/usr/share/doc-base/a", true, "/usr/share/doc", refused},
      {"/usr/share", true, "/usr/share/doc", refused},
      {"/etc/passwd", false, "/usr/share/doc", refused},
  };
  // The cases show the rules: "." and ".." become "_" so no level climbs out, empty levels vanish,
  // a NUL becomes "_", flat mode joins levels with "_", and a prefix is stripped only by whole
  // folders, so "/usr/share/doc-base/a" is refused for the prefix "/usr/share/doc".
  for (const auto& c : cases) {
    const TExportFolderPath path(c.asPath, c.prefix);
    QString folder;
    try {
      // FolderOf throws when the value does not begin with the prefix; the catch records that as
      // refused and checks that the message names both.
      folder = path.FolderOf(c.value);
    } catch (const Exception& e) {
      folder = refused;
      EXPECT_EQ(e.Message(), "The folder value \"" + c.value + "\" does not begin with \"" +
                                 c.prefix + "\", the prefix to strip; the row was not exported.");
    }
    // Names the failing case, since every case shares this one test.
    EXPECT_EQ(folder, c.folder) << qPrintable(c.value) << " as path " << c.asPath << " prefix "
                                << qPrintable(c.prefix);
  }
}

TEST_F(FolderTreeTest, ATreeComesBackAsTheSameTree) {
  // Folders whose names flatten alike, names Windows could not hold, an
  // empty file and files at the top.
  const QByteArray files[] = {"top.txt",
                              "empty",
                              ".profile",
                              "a/b/deep.pdf",
                              "a/b/c/deeper.tar.gz",
                              "a_b/deep.pdf",
                              "a_b/flat.pdf",
                              "my docs/it's \"quoted\" name.txt",
                              "my docs/two  blanks .txt",
                              "odd/what?:*|<>\\back",
                              "odd/line\nbreak"};
  // Each file gets its own seed and a size argument that grows by 977 per file: "a/b/deep.pdf",
  // the fourth, gets 1000 + 3 * 977 = 3931, while "empty" gets no bytes.
  quint64 seed = 0;
  for (const QByteArray& f : files) {
    ++seed;
    Put(f, f == "empty" ? QByteArray() : Bytes(1000 + int((seed - 1) * 977), seed));
  }
  const std::map<QByteArray, QByteArray> tree = TreeOf(In);
  // Every name was written and read back as a regular file.
  ASSERT_EQ(tree.size(), std::size(files));

  const struct {
    const char* name;
    bool relative, batched;
    QString prefix;
    QStringList folders;
  } cases[] = {
      {"folders below the load folder",
       true,
       false,
       "",
       {"<empty>", "a/b", "a/b/c", "a_b", "my docs", "odd"}},
      {"whole folder paths, batched",
       false,
       true,
       In,
       {In, In + "/a/b", In + "/a/b/c", In + "/a_b", In + "/my docs", In + "/odd"}},
  };
  // Case one stores folders relative to the load folder, with top-level files under an empty
  // folder; case two stores whole paths and commits in batches, and the export strips In so both
  // give back the same layout.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty table.
    Exec("truncate " + Schema + ".docs");
    Import.FolderRelative = c.relative;
    Import.BatchCommit = c.batched;
    EXPECT_EQ(RunImport(), QStringList{});
    EXPECT_EQ(Importer->Status()->Converted, qint64(std::size(files)));
    EXPECT_EQ(Folders(), c.folders);

    const QString out = TTestEnv::Home() + "/back/" + c.name;
    Export.StripPrefix = c.prefix;
    EXPECT_EQ(RunExport(out), QStringList{});
    EXPECT_EQ(Exporter->Status()->Converted, qint64(std::size(files)));
    // No two rows map to the same output file.
    EXPECT_EQ(Exporter->Status()->Replaced, 0);
    // Both compare the trees: diff prints the first differences readably, and the md5 map compares
    // every path and every content byte for byte.
    EXPECT_EQ(DiffOf(In, out), "");
    EXPECT_EQ(TreeOf(out), tree);
  }

  // Flat, the folders a/b and a_b were one: that is why the path exists.
  Export.SubFolderPath = false;
  // Flat, "a/b" and "a_b" both become "a_b", so a/b/deep.pdf and a_b/deep.pdf land on one file and
  // exactly one is replaced; "a/b/c" becomes "a_b_c" and stays apart.
  RunExport(TTestEnv::Home() + "/flat");
  EXPECT_EQ(Exporter->Status()->Replaced, 1);
}

TEST_F(FolderTreeTest, NamesThatAreNoTextAreReportedAndTheRestComesBack) {
  Put("good.txt", "good");
  // The \xE9 and \xFF bytes make names that are no valid UTF-8, the client encoding the messages
  // name.
  Put("caf\xE9.txt", "latin-1 name");
  Put("dir\xFF/inner.bin", "in a folder with a latin-1 name");
  Put("dir\xFF/sub/x.bin", "deeper");
  Put("ok/fine.bin", "fine");
  Import.FolderRelative = true;
  const QStringList errors = RunImport();
  // Neither is stored under an altered name: each is named, and missing.
  ASSERT_EQ(errors.size(), 3) << qPrintable(errors.join('\n'));
  EXPECT_EQ(errors[0], In + "/caf\\xE9.txt\r\nThe file name \"caf\\xE9.txt\" cannot be stored as "
                            "text (it is no valid text in the client encoding UTF8); the file was "
                            "not imported.");
  EXPECT_EQ(errors[1], In + "/dir\\xFF/inner.bin\r\nThe folder \"dir\\xFF\" cannot be stored as "
                            "text (it is no valid text in the client encoding UTF8); the file was "
                            "not imported.");
  // Only the start of the third message is fixed.
  EXPECT_TRUE(errors[2].startsWith(In + "/dir\\xFF/sub/x.bin\r\nThe folder \"dir\\xFF/sub\""));

  const QString out = TTestEnv::Home() + "/back";
  EXPECT_EQ(RunExport(out), QStringList{});
  // The expected tree is the input minus the three refused files; erase returning 1 proves each of
  // them was in the input.
  std::map<QByteArray, QByteArray> expected = TreeOf(In);
  for (const char* missing : {"caf\xE9.txt", "dir\xFF/inner.bin", "dir\xFF/sub/x.bin"})
    EXPECT_EQ(expected.erase(missing), 1u) << missing;
  EXPECT_EQ(TreeOf(out), expected);
}

TEST_F(FolderTreeTest, APathNeverLeavesTheExportFolderNorFollowsALink) {
  const QString base = TTestEnv::Home() + "/exp";
  // out holds two links to elsewhere, one at its top and one below deep; elsewhere must stay
  // empty.
  const QString out = base + "/out", elsewhere = base + "/elsewhere";
  QDir().mkpath(out + "/deep");
  QDir().mkpath(elsewhere);
  ASSERT_TRUE(QFile::link(elsewhere, out + "/linked"));
  ASSERT_TRUE(QFile::link(elsewhere, out + "/deep/inner"));
  const struct {
    QVariant folder;
    QString name, file;
  } rows[] = {
      {"/srv/tree/../../etc", "passwd", "_/_/etc/passwd"},
      {QVariant(), "top", "top"},
      {"/srv/tree", "also top", "also top"},
      {"/srv/tree/linked", "a", ""},
      {"/srv/tree/deep/inner/x", "b", ""},
      {"/srv/tree/deep", ".sorvanto\\1-0123456789abcdef.part", ""},
      {"/srv/tree/f", "file", "f/file"},
      {"/srv/tree/f/file", "under a file", ""},
      {"/srv/other/x", "elsewhere", ""},
  };
  // Keys are relative to base, hence the "out/" in front; rows whose file is empty are expected to
  // write nothing.
  std::map<QString, QByteArray> expected;
  int id = 0;
  for (const auto& r : rows) {
    // id counts rows in insert order, matching the serial ids the errors report as "Serial".
    const QByteArray value = Bytes(10, ++id);
    Exec("insert into " + Schema + ".docs (name, folder, data) values ($1, $2, $3)",
         {r.name, r.folder, value});
    if (!r.file.isEmpty())
      expected["out/" + r.file] = value;
  }
  // With "/srv/tree" stripped, "/srv/tree/../../etc" leaves "../../etc", written as "_/_/etc", and
  // a NULL value or the bare prefix puts the file at the top.
  Export.StripPrefix = "/srv/tree";
  const QStringList errors = RunExport(out);
  const QString onSave = ". On Save LOB to file.";
  // Row 8's folder is "f/file", which row 7 wrote as a file, so creating it fails with "Not a
  // directory"; row 6's name looks like the program's temporary files; row 9 lacks the prefix.
  EXPECT_EQ(
      errors,
      (QStringList{
          "Serial: 4\r\n\"" + out + "/linked\" is a link; files are not written through it" +
              onSave,
          "Serial: 5\r\n\"" + out + "/deep/inner\" is a link; files are not written " +
              "through it" + onSave,
          "Serial: 6\r\n\"" + out + "/deep/.sorvanto\\1-0123456789abcdef.part\" is named " +
              "like the program's own temporary files; it is not written" + onSave,
          "Serial: 8\r\nCannot create the folder \"" + out + "/f/file\": Not a directory" + onSave,
          "Serial: 9\r\nThe folder value \"/srv/other/x\" does not begin with \"/srv/tree\", "
          "the prefix to strip; the row was not exported."}));
  EXPECT_EQ(Exporter->Status()->Errors, 5);
  // Nothing reaches elsewhere through either link.
  EXPECT_EQ(FilesUnder(base), expected) << "nothing lands outside the export folder";
}
