// Content-type and verify benchmark. For three tables of bytea values
// (storage EXTERNAL): "big", 1,000 rows of 256 KiB, and "small", 20,000 rows
// of 2 KiB, both of incompressible bytes (no type the MIME database knows,
// the costliest case for typing), and "docs", 20,000 rows of 2 KiB that
// start as PDF, JPEG, PNG, ZIP (office), XML, HTML, JSON and text documents
// do, runs in turn, each as a process:
//   (a) sorvanto exporting the table with a fixed extension,
//   (b) sorvanto exporting it with extensions from content (ExtType=2),
//   (c) sorvanto checking (a)'s folder against the table (verify=),
// several times, and prints the medians and the ratios b/a (target
// <= 1.05) and c/a (target <= 1.0), and the peak memory of (c) (target
// < 64 MiB). Logon from PGHOST, PGPORT, PGUSER, PGPASSWORD and PGDATABASE.
#include <QDirIterator>
#include <QFile>
#include <cstdio>

#include "BenchSupport.h"

using namespace bench;

namespace {

const char* const Schema = "sv_bench_verify";
const TDataSet Docs{"docs", 20000, 2 * 1024};
const double VerifyRssLimitKiB = 64 * 1024;

// The first bytes of common documents, and whether the rest is text.
struct TKind {
  QByteArray Head;
  bool Text;
  const char* Ext;
};
const TKind Kinds[] = {
    {"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<< /Type /Catalog >>\n", false, "pdf"},
    {QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20), false, "jpg"},
    {QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x02\0\0\0\x01\0\x08\x02\0\0\0", 29), false,
     "png"},
    {QByteArray("PK\x03\x04\x14\0\x06\0\x08\0\0\0!\0", 14) + "[Content_Types].xml", false, "zip"},
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<invoice id=\"1\">\n", true, "xml"},
    {"<!DOCTYPE html>\n<html><head><title>Page</title></head><body>\n", true, "html"},
    {"{\n  \"id\": 1,\n  \"items\": [\"", true, "json"},
    {"Dear customer,\nthank you for your order.\n", true, "txt"},
};

void FillDoc(int i, QByteArray& value, quint64& x) {
  const TKind& k = Kinds[i % std::size(Kinds)];
  FillRandom(value, x);
  // Text kinds go on as words (a JSON string that goes on past the head).
  // Words of random letters would now and then spell a weak rule of the
  // MIME database ("jbjb" at 546 is a Word file): the same words repeat.
  if (k.Text) {
    static const char words[] = "lorem ipsum dolor sit amet ";
    for (qsizetype p = 0; p < value.size(); ++p)
      value[p] = words[p % (sizeof(words) - 1)];
  }
  value.replace(0, k.Head.size(), k.Head);
  // The JSON document is whole: its string and array end.
  if (QLatin1String(k.Ext) == QLatin1String("json"))
    value.replace(value.size() - 4, 4, "\"]}\n");
}

QString WriteTask(const QString& dir, const TDataSet& t, int extType, const QString& out) {
  return WriteTaskFile(
      QString("%1/%2-%3.elt").arg(dir, t.Name).arg(extType),
      QString("[Export]\r\nFromType=0\r\nSchema=%1\r\nTable=%2\r\nWhere=\r\nQuery=\r\n"
              "LobField=data\r\nNameType=0\r\nNameField=name\r\nExtType=%3\r\nExtField=\r\n"
              "Ext=bin\r\nUnloadFolder=%4\r\nSubFolderCreateType=0\r\nSubCount=0\r\n"
              "SubField=\r\n")
          .arg(Schema, t.Name)
          .arg(extType)
          .arg(out));
}

// Fails unless the folder holds one file per row, of the extensions
// expected (random bytes may look like a weak rule's type now and then: any
// extension is taken from content).
void CheckFolder(const QString& folder, const TDataSet& t, bool byContent) {
  qint64 files = 0, bytes = 0;
  for (QDirIterator it(folder, QDir::Files); it.hasNext();) {
    it.next();
    ++files;
    bytes += it.fileInfo().size();
    const QString ext = it.fileInfo().suffix();
    const int row = it.fileInfo().completeBaseName().mid(1).toInt();
    const bool doc = byContent && QLatin1String(t.Name) == QLatin1String(Docs.Name);
    const QString expected = doc ? Kinds[row % std::size(Kinds)].Ext : "bin";
    if (ext != expected && (doc || !byContent))
      Fail(QString("%1 has the extension %2, not %3").arg(it.filePath(), ext, expected));
  }
  if (files != t.Count || bytes != qint64(t.Count) * t.Size)
    Fail(QString("sorvanto wrote %1 files, %2 bytes").arg(files).arg(bytes));
}

} // namespace

int main(int argc, char** argv) {
  return RunBenchmark(argc, argv, "bench_verify", [](const TBenchArgs& args) {
    TDb db;
    const TDataSet sets[] = {DataSets[0], DataSets[1], Docs};
    EnsureByteaTable(db, Schema, DataSets[0]);
    EnsureByteaTable(db, Schema, DataSets[1]);
    EnsureByteaTable(db, Schema, Docs, FillDoc);
    const QStringList programEnv = ProgramEnv(args.Work);
    const QString fixedOut = args.Work + "/fixed";
    const QString contentOut = args.Work + "/content";
    bool allMet = true;
    for (const TDataSet& t : sets) {
      const QString fixedTask = WriteTask(args.Work, t, 1, fixedOut);
      const QStringList fixed = ProgramCommand(args, fixedTask);
      const QStringList content = ProgramCommand(args, WriteTask(args.Work, t, 2, contentOut));
      const QStringList verify = QStringList{args.Sorvanto, "verify=" + fixedTask,
                                             "logfile=" + args.Work + "/verify.log"} +
                                 LogonArgs();
      long verifyRss = 0;
      const std::vector<TContender> contenders{{"sorvanto export, fixed extension",
                                                [&] {
                                                  EmptyFolder(fixedOut);
                                                  const TRun run = Spawn(fixed, programEnv);
                                                  CheckFolder(fixedOut, t, false);
                                                  return run;
                                                },
                                                true},
                                               {"sorvanto export, extension from content",
                                                [&] {
                                                  EmptyFolder(contentOut);
                                                  const TRun run = Spawn(content, programEnv);
                                                  CheckFolder(contentOut, t, true);
                                                  return run;
                                                },
                                                true},
                                               // The folder (a) has just written; exit 0 only when
                                               // it holds every row's bytes.
                                               {"sorvanto verify of (a)'s folder",
                                                [&] {
                                                  const TRun run = Spawn(verify, programEnv);
                                                  verifyRss = std::max(verifyRss, run.MaxRssKiB);
                                                  return run;
                                                },
                                                true}};
      const QString title =
          QString("%1.%2: %3 rows of %4 KiB").arg(Schema, t.Name).arg(t.Count).arg(t.Size / 1024);
      allMet = Compare(title, t.Name, args.Runs, t.Size, contenders, {{1, 0, 1.05}, {2, 0, 1.0}}) &&
               allMet;
      const bool rssMet = verifyRss < VerifyRssLimitKiB;
      std::printf("  peak RSS of (c) %.1f MiB (target < %.0f MiB) %s\n", verifyRss / 1024.0,
                  VerifyRssLimitKiB / 1024, rssMet ? "met" : "MISSED");
      std::fflush(stdout);
      allMet = allMet && rssMet;
    }
    return allMet;
  });
}
