#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "TestEnv.h"
#include "UFolderScanner.h"

namespace {
void Touch(const QString& path) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write("x");
}
QStringList Relative(const TFolderScanner& s, const QString& root) {
  QStringList r;
  for (const QString& f : s.Files)
    r << f.mid(root.size());
  return r;
}
} // namespace

TEST(FolderScanner, ExtensionsHiddenEntriesAndOrder) {
  const QString root = TTestEnv::Home() + "/in/";
  for (const char* f :
       {"a.pdf", "b.PDF", "c.pdf.bak", "noext", ".DS_Store", "x.DS_Store_copy", ".hidden.pdf",
        "docs/d.pdf", "docs/deeper/e.pdf", ".secret/s.pdf", "zeta/z.pdf"})
    Touch(root + f);
  // A link to a folder above: followed, it would never end.
  ASSERT_TRUE(QFile::link(root, root + "docs/loop"));
  ASSERT_TRUE(QFile::link(root + "a.pdf", root + "linked.pdf"));

  TFolderScanner s;
  s.Folder = root;
  s.Mask = "*.pdf";
  s.Scan();
  EXPECT_EQ(Relative(s, root), (QStringList{".hidden.pdf", "a.pdf", "linked.pdf"}));
  EXPECT_EQ(s.FileCount, 3);

  s.Reset();
  s.Recursive = true;
  s.Scan();
  EXPECT_EQ(Relative(s, root), (QStringList{".hidden.pdf", "a.pdf", "linked.pdf", "docs/d.pdf",
                                            "docs/deeper/e.pdf", "zeta/z.pdf"}));

  s.Reset();
  s.Recursive = false;
  s.Mask = "*.*";
  s.Scan();
  EXPECT_EQ(Relative(s, root),
            (QStringList{".hidden.pdf", "a.pdf", "b.PDF", "c.pdf.bak", "linked.pdf", "noext"}));

  // An extension of two parts: the whole mask must match, the last part exactly.
  for (const char* f : {"t/a.tar.gz", "t/b.gz", "t/C.TAR.gz", "t/d.tar.GZ", "t/[e].tar.gz"})
    Touch(root + f);
  s.Reset();
  s.Folder = root + "t/";
  s.Mask = "*.tar.gz";
  s.Scan();
  EXPECT_EQ(Relative(s, root + "t/"), (QStringList{"C.TAR.gz", "[e].tar.gz", "a.tar.gz"}));

  s.Reset();
  s.Folder = TTestEnv::Home() + "/missing/";
  s.Scan();
  EXPECT_EQ(s.FileCount, 0);
}
