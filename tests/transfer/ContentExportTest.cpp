#include <QProcess>
#include <functional>

#include "ExportFixture.h"
#include "UChecksumFile.h"
#include "UConvertStatus.h"
#include "ULobExportVerifier.h"

namespace {

// The demo's sample documents, by name: what each is and its bytes.
struct TSample {
  QString Name, Ext;
  QByteArray Data;
};

std::vector<TSample> Samples() {
  std::vector<TSample> samples;
  QFile manifest(QString(SV_SAMPLES_DIR) + "/manifest.tsv");
  EXPECT_TRUE(manifest.open(QIODevice::ReadOnly)) << "the samples are built with the tests";
  for (const QByteArray& line : manifest.readAll().split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() < 2)
      continue;
    QFile file(QString(SV_SAMPLES_DIR) + "/" + f[0] + "." + f[1]);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    samples.push_back({QString::fromUtf8(f[0]), QString::fromUtf8(f[1]), file.readAll()});
  }
  return samples;
}

class ContentExportTest : public ExportTest {
protected:
  // Checks the folder against the column as the task names its files.
  qint64 Differences() {
    TLobExportVerifier verifier(Factory.get());
    verifier.SetSession(&Session);
    verifier.Execute();
    return verifier.Differences();
  }

  static int Sha256SumCheck(const QString& folder) {
    QProcess p;
    p.setWorkingDirectory(folder);
    p.start("sha256sum", {"--strict", "-c", TChecksumFile::FileName});
    p.waitForFinished();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
};

} // namespace

TEST_F(ContentExportTest, EachSampleGetsTheExtensionOfItsContent) {
  const std::vector<TSample> samples = Samples();
  ASSERT_EQ(samples.size(), 9u);
  Exec("create table " + Schema + ".docs (id serial, name text, data bytea, obj oid)");
  std::map<QString, QByteArray> expected;
  const auto add = [&](const QString& name, const QByteArray& data, const QString& file) {
    Exec("insert into " + Schema + ".docs (name, data, obj) values ($1, $2, lo_from_bytea(0, $2))",
         {name, data});
    expected[file] = data;
  };
  for (const TSample& s : samples)
    add(s.Name, s.Data, s.Name + "." + s.Ext);
  // Bytes of no known type, and no bytes, take the fixed extension.
  add("unknown", Bytes(5000, 1), "unknown.dat");
  add("empty", QByteArray(""), "empty.dat");
  // A row without a name gets a safe one.
  Exec("insert into " + Schema + ".docs (data, obj) values ($1, lo_from_bytea(0, $1))",
       {QByteArray("%PDF-1.4\n")});
  expected["_.pdf"] = "%PDF-1.4\n";
  const struct {
    const char* what;
    const char* column;
    qint64 largeValueSize; // values over this come apart from their rows
  } cases[] = {{"bytea in its row", "data", 32 << 20},
               {"bytea read apart", "data", 100},
               {"large objects", "obj", 32 << 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QDir(Out).removeRecursively();
    Use("docs", "name", ".dat", "", c.column);
    Session.ExtType = 2;
    Run([&](TLobExporter& e) { e.LargeValueSize = c.largeValueSize; });
    EXPECT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
    EXPECT_EQ(FilesUnder(Out), expected);
    EXPECT_EQ(Differences(), 0);
  }
  // The same file named by its fixed extension is not the row's file.
  ASSERT_TRUE(QFile::rename(Out + "/report.pdf", Out + "/report.dat"));
  EXPECT_EQ(Differences(), 2) << "one row without its file, one file no row names";
  Exec("select lo_unlink(obj) from " + Schema + ".docs");
}

TEST_F(ContentExportTest, TheChecksumListPassesSha256sumUntilAByteChanges) {
  Exec("create table " + Schema + ".t (id int, name text, dept text, data bytea)");
  const struct {
    QString name, dept;
    QByteArray data;
  } rows[] = {{"a", "plain", Bytes(3000, 1)},    {"b", "two\nlines", Bytes(10, 2)},
              {"c", "back\\slash", Bytes(0, 3)}, {"dup", "plain", Bytes(20, 4)},
              {"dup", "plain", Bytes(21, 5)},    {"caf\xC3\xA9", "", Bytes(7, 6)}};
  int id = 0;
  for (const auto& r : rows)
    Exec("insert into " + Schema + ".t values ($1, $2, $3, $4)", {++id, r.name, r.dept, r.data});
  Use("t", "name", "bin");
  Session.SubFolderCreateType = 2;
  Session.SubField = "dept";
  Session.Where = "true order by id";
  Session.WriteChecksums = true;
  Run();
  ASSERT_EQ(Status().Errors, 0) << qPrintable(Status().LastError);
  const QString sums = Out + "/" + TChecksumFile::FileName;
  QFile list(sums);
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = list.readAll().split('\n');
  list.close();
  EXPECT_EQ(lines.size(), 6) << "five files and the final line break: the first dup is gone";
  EXPECT_EQ(Sha256SumCheck(Out), 0);
  // The list is no extra file; the first "dup" row's value is not in the
  // folder (the second row's replaced it).
  EXPECT_EQ(Differences(), 1);

  // A resumed run lists the files it kept as well.
  Session.SkipSameSize = true;
  Run();
  EXPECT_EQ(Status().Skipped, 4) << "the two dup rows are written again";
  EXPECT_EQ(Sha256SumCheck(Out), 0);

  QFile f(Out + "/two\nlines/b.bin");
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  QByteArray b = f.readAll();
  b[3] = char(b[3] ^ 1);
  f.seek(0);
  f.write(b);
  f.close();
  EXPECT_NE(Sha256SumCheck(Out), 0);

  // A run that fails as a whole leaves the list as it was.
  const QByteArray before = [&] {
    QFile l(sums);
    l.open(QIODevice::ReadOnly);
    return l.readAll();
  }();
  Session.Table = "gone";
  EXPECT_THROW(Run(), std::exception);
  QFile l(sums);
  ASSERT_TRUE(l.open(QIODevice::ReadOnly));
  EXPECT_EQ(l.readAll(), before);
  EXPECT_EQ(FilesUnder(Out).size(), 6u) << "no temporary file is left";
}
