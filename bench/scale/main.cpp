// Scale benchmark: how time and memory move with the number of files. For a
// tree of 10,000 files of 1 KiB and one of 1,000,000 (sub-folders of 10,000
// files), runs in turn
//   (a) sorvanto importing the tree (names from the file names, one
//       transaction per file, the default),
//   (b) sorvanto exporting the imported table into sub-folders of 10,000,
// each as a process, checks the table and the files, and prints the time
// per file and the peak memory of each run. A run of an empty folder (or
// table) measures what a run costs before its first file; the time per file
// is given with that taken off too. Targets: the import of the large tree
// peaks below 128 MiB, and its time per file stays within 1.2 x that of the
// small tree. Logon from PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
//   bench_scale SORVANTO [runs] [files of the large tree]
#include <QCryptographicHash>
#include <QFile>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

#include "BenchSupport.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_scale";
const int FileSize = 1024;
const int PerFolder = 10000;

// The tree of files; returns the table check of what it holds. The names
// have one width, so they are written in name order and the check is summed
// as they go: a list of a million digests would stay in this process, and
// every program it starts would count it in its peak memory.
QString MakeTree(const QString& root, int files) {
  std::printf("writing %d files of 1 KiB ...\n", files);
  std::fflush(stdout);
  QCryptographicHash all(QCryptographicHash::Md5);
  QByteArray data(FileSize, Qt::Uninitialized);
  quint64 x = 88172645463325252ull;
  QByteArray folder;
  for (int i = 0; i < files; ++i) {
    if (i % PerFolder == 0) {
      folder =
          QFile::encodeName(root) + "/d" + QByteArray::number(i / PerFolder).rightJustified(4, '0');
      mkdir(folder.constData(), 0755);
    }
    FillRandom(data, x);
    const QByteArray name = "f" + QByteArray::number(i).rightJustified(8, '0');
    const QByteArray path = folder + "/" + name + ".bin";
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, data.constData(), data.size()) != data.size() || close(fd) != 0)
      Fail("cannot write " + QString::fromLocal8Bit(path));
    all.addData(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
  }
  return QString("%1/%2/%3")
      .arg(files)
      .arg(qint64(files) * FileSize)
      .arg(QString::fromLatin1(all.result().toHex()));
}

QString ImportTask(const QString& work, const QString& table, const QString& folder) {
  return WriteTaskFile(work + "/" + table + ".ilt", ImportTaskText(Schema, table, folder, true));
}

QString ExportTask(const QString& work, const QString& table, const QString& out) {
  return WriteTaskFile(work + "/" + table + ".elt", ExportTaskText(Schema, table, out, PerFolder));
}

QString TableCheck(TDb& db, const QString& table) {
  return db.Value("select count(*) || '/' || coalesce(sum(octet_length(data)), 0) || '/' || "
                  "md5(coalesce(string_agg(md5(data), '' order by name collate \"C\"), '')) "
                  "from " +
                  table);
}

// Files and bytes under the folder.
QString FolderCheck(const QString& folder) {
  qint64 files = 0, bytes = 0;
  for (QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
    it.next();
    ++files;
    bytes += it.fileInfo().size();
  }
  return QString("%1/%2").arg(files).arg(bytes);
}

struct TMeasure {
  double Ms = 0;
  long RssKiB = 0;
};

// The best of the runs (the least disturbed by the machine's other work)
// and the largest peak.
TMeasure Best(int runs, const std::function<TRun()>& once) {
  TMeasure m{1e300, 0};
  for (int r = 0; r < runs; ++r) {
    const TRun run = once();
    m.Ms = std::min(m.Ms, run.Ms);
    m.RssKiB = std::max(m.RssKiB, run.MaxRssKiB);
  }
  return m;
}

struct TScale {
  int Files;
  TMeasure Import, Export;
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_scale SORVANTO [runs] [files]\n");
    return 2;
  }
  const QString sorvanto = argv[1];
  const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
  const int large = argc > 3 ? std::max(PerFolder, atoi(argv[3])) : 1000000;
  const QString work = MakeWorkFolder("bench_scale");
  if (work.isEmpty())
    return 1;
  int rc = 0;
  try {
    TDb db;
    db.Value(QString("drop schema if exists %1 cascade").arg(Schema));
    db.Value(QString("create schema %1").arg(Schema));
    const QStringList env = ProgramEnv(work);
    const auto program = [&](const QString& task) {
      return QStringList{sorvanto, "task=" + task, "logfile=" + work + "/run.log"} + LogonArgs();
    };
    // What a run costs before its first file or row.
    QDir().mkpath(work + "/none");
    db.Value(QString("create table %1.empty (name text, data bytea)").arg(Schema));
    const TMeasure startImport =
        Best(runs, [&] { return Spawn(program(ImportTask(work, "empty", work + "/none")), env); });
    const TMeasure startExport = Best(runs, [&] {
      EmptyFolder(work + "/out");
      return Spawn(program(ExportTask(work, "empty", work + "/out")), env);
    });
    std::vector<TScale> scales;
    for (const int files : {PerFolder, large}) {
      const QString table = QString("t%1").arg(files);
      const QString qualified = QString("%1.%2").arg(Schema, table);
      const QString tree = work + "/" + table;
      QDir().mkpath(tree);
      const QString expected = MakeTree(tree, files);
      db.Value("create table " + qualified + " (name text, data bytea)");
      TScale s{files, {}, {}};
      s.Import = Best(runs, [&] {
        db.Value("truncate " + qualified);
        const TRun run = Spawn(program(ImportTask(work, table, tree)), env);
        if (const QString have = TableCheck(db, qualified); have != expected)
          Fail(QString("the import stored %1, expected %2").arg(have, expected));
        return run;
      });
      const QString out = work + "/out";
      s.Export = Best(runs, [&] {
        EmptyFolder(out);
        const TRun run = Spawn(program(ExportTask(work, table, out)), env);
        const QString want = QString("%1/%2").arg(files).arg(qint64(files) * FileSize);
        if (const QString have = FolderCheck(out); have != want)
          Fail(QString("the export wrote %1, expected %2").arg(have, want));
        return run;
      });
      // Said at once: clearing a large tree away takes long.
      std::printf("%d files: import %.1f ms, peak RSS %.1f MiB; export %.1f ms, peak RSS %.1f "
                  "MiB\n",
                  files, s.Import.Ms, s.Import.RssKiB / 1024.0, s.Export.Ms,
                  s.Export.RssKiB / 1024.0);
      std::fflush(stdout);
      EmptyFolder(out);
      QDir(tree).removeRecursively();
      db.Value("drop table " + qualified);
      scales.push_back(s);
    }
    const auto perFile = [](const TMeasure& m, const TMeasure& start, int files) {
      return std::pair{m.Ms * 1000 / files, (m.Ms - start.Ms) * 1000 / files};
    };
    std::printf("sv_bench_scale: files of 1 KiB in sub-folders of %d, best of %d runs\n", PerFolder,
                runs);
    std::printf("  a run of nothing: import %.1f ms (peak RSS %.1f MiB), export %.1f ms (peak "
                "RSS %.1f MiB)\n",
                startImport.Ms, startImport.RssKiB / 1024.0, startExport.Ms,
                startExport.RssKiB / 1024.0);
    for (const TScale& s : scales)
      for (const auto& [what, m, start] : {std::tuple{"import", s.Import, startImport},
                                           std::tuple{"export", s.Export, startExport}}) {
        const auto [raw, net] = perFile(m, start, s.Files);
        std::printf("  %-6s %8d files: %9.1f ms, %6.1f us per file (%6.1f us beyond a run of "
                    "nothing), peak RSS %.1f MiB\n",
                    what, s.Files, m.Ms, raw, net, m.RssKiB / 1024.0);
      }
    const TScale& small = scales.front();
    const TScale& big = scales.back();
    const double importRatio = perFile(big.Import, startImport, big.Files).second /
                               perFile(small.Import, startImport, small.Files).second;
    const double exportRatio = perFile(big.Export, startExport, big.Files).second /
                               perFile(small.Export, startExport, small.Files).second;
    const bool rssMet = big.Import.RssKiB < 128 * 1024;
    const bool timeMet = importRatio <= 1.2;
    std::printf("  import of %d files: peak RSS %.1f MiB (target < 128 MiB) %s\n", big.Files,
                big.Import.RssKiB / 1024.0, rssMet ? "met" : "MISSED");
    std::printf("  time per file, %d over %d files: import %.2f (target <= 1.20) %s, export "
                "%.2f\n",
                big.Files, small.Files, importRatio, timeMet ? "met" : "MISSED", exportRatio);
    std::fflush(stdout);
    rc = rssMet && timeMet ? 0 : 3;
    db.Value(QString("drop schema %1 cascade").arg(Schema));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_scale: %s\n", e.what());
    rc = 1;
  }
  QDir(work).removeRecursively();
  return rc;
}
