// Opens a 1 GB bytea value in the field data editor, as a click on its grid
// cell does, and prints the time until the Hex tab has painted the value and
// the process's peak memory; the same run on a 16-byte value is the
// baseline. Each run is a process of its own.
//
//   bench_viewer [MB]            both runs (default 1000 MB, the largest
//                                value PostgreSQL takes is just under 1 GiB)
//   bench_viewer --scenario ID   one run on the row ID (used by the above)
//   bench_viewer --object        one run on a 2 GiB large object (sparse on
//                                the server), shown on the Hex tab down to
//                                its last line
//   bench_viewer --save FILE     one run that loads FILE into row 3 and saves
//                                it, as the editor's Load and Save do
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

#include "../common/BenchChild.h"
#include "UDrumlett.h"
#include "UException.h"
#include "UFieldEditForm.h"
#include "UHexView.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgField.h"
#include "UPgQuery.h"

namespace {

const char* const Table = "sv_bench_viewer.docs";
const char* const Objects = "sv_bench_viewer.objects";
const qint64 ObjectBytes = qint64(2) << 30;

long PeakRssKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly))
    return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:"))
      return line.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

void Connect(TPgConnection& c) {
  c.SetServer(qEnvironmentVariable("PGHOST", "127.0.0.1"));
  c.SetPort(qEnvironmentVariableIntValue("PGPORT"));
  c.SetUsername(qEnvironmentVariable("PGUSER", "postgres"));
  c.SetPassword(qEnvironmentVariable("PGPASSWORD"));
  c.SetDatabase(qEnvironmentVariable("PGDATABASE", "postgres"));
  c.SetUseUnicode(true);
  c.Open();
}

// Row 1: the large value, row 2: 16 bytes. The large value is doubled up
// from a 1/64 part on the server, stored uncompressed.
void EnsureTable(TPgConnection& c, qint64 bytes) {
  try {
    if (c.SelectValue(QStringLiteral("select octet_length(body) from %1 where id = 1")
                          .arg(QLatin1String(Table)))
            .toLongLong() == bytes)
      return;
  } catch (const Exception&) {
  }
  std::printf("creating a value of %lld bytes (once) ...\n", static_cast<long long>(bytes));
  std::fflush(stdout);
  c.ExecSQL(QStringLiteral("create schema if not exists sv_bench_viewer"));
  c.ExecSQL(QStringLiteral("drop table if exists ") + QLatin1String(Table));
  c.ExecSQL(QStringLiteral("create unlogged table %1 (id int primary key, body bytea)")
                .arg(QLatin1String(Table)));
  c.ExecSQL(QStringLiteral("alter table %1 alter column body set storage external")
                .arg(QLatin1String(Table)));
  c.ExecSQL(QStringLiteral("insert into %1 values (1, decode(repeat('0123456789abcdef', "
                           "$1::int), 'hex')), (2, '\\x000102030405060708090a0b0c0d0e0f')")
                .arg(QLatin1String(Table)),
            {int(bytes / 64 / 8)});
  for (int i = 0; i < 6; ++i)
    c.ExecSQL(
        QStringLiteral("update %1 set body = body || body where id = 1").arg(QLatin1String(Table)));
  c.ExecSQL(QStringLiteral("vacuum ") + QLatin1String(Table));
}

// A large object of ObjectBytes that stores only its last bytes: the
// server keeps no pages for the hole before them.
void EnsureObject(TPgConnection& c) {
  c.ExecSQL(QStringLiteral("create schema if not exists sv_bench_viewer"));
  c.ExecSQL(QStringLiteral("create table if not exists %1 (id int primary key, doc oid)")
                .arg(QLatin1String(Objects)));
  if (c.SelectValue(QStringLiteral("select count(*) from %1").arg(QLatin1String(Objects))).toInt() >
      0)
    return;
  const QString oid = c.SelectValue(QStringLiteral("select lo_create(0)")).toString();
  c.ExecSQL(QStringLiteral("select lo_put(%1, %2, 'tail')").arg(oid).arg(ObjectBytes - 4));
  c.ExecSQL(QStringLiteral("insert into %1 values (1, %2)").arg(QLatin1String(Objects), oid));
}

// One run: the query as the query window holds it, the editor opened on the
// row, the Hex tab painted once (for the large object, at its start and its
// end), the window closed.
int RunScenario(int id, bool object = false) {
  TPgConnection c;
  Connect(c);
  TPgQuery query(&c);
  query.SetFetchAll(false);
  query.SetSQL(object ? QStringLiteral("select id, doc as body from %1").arg(QLatin1String(Objects))
                      : QStringLiteral("select id, body from %1 where id = %2 order by id")
                            .arg(QLatin1String(Table))
                            .arg(id));
  TPgDataSource source(&query);
  query.Open();
  if (object)
    query.SetLargeObjectColumn(1);
  TDrumlett editor(nullptr);
  editor.SetDataField(QStringLiteral("body"));
  editor.SetDataSource(&source);
  const long before = PeakRssKiB();
  qint64 shownMs = -1;
  qint64 lines = 0;
  QString tab;
  QElapsedTimer t;
  // The window once it shows (a large value is read before it does).
  QTimer shown;
  QObject::connect(&shown, &QTimer::timeout, [&] {
    TFieldEditForm* window = editor.Form();
    if (!window->isVisible())
      return;
    shown.stop();
    auto* hex = window->findChild<THexView*>(QStringLiteral("HexEditor"));
    hex->viewport()->repaint();
    if (object) {
      hex->SetTopLine(hex->LineCount());
      hex->viewport()->repaint();
    }
    shownMs = t.elapsed();
    lines = hex->LineCount();
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pgcData"));
    tab = pages->tabText(pages->currentIndex());
    window->close();
  });
  shown.start(1);
  t.start();
  editor.Execute();
  const qint64 totalMs = t.elapsed();
  editor.SetDataSource(nullptr);
  std::printf("RESULT shown_ms=%lld total_ms=%lld lines=%lld tab=%s peak_kib_before=%ld "
              "peak_kib=%ld\n",
              static_cast<long long>(shownMs), static_cast<long long>(totalMs),
              static_cast<long long>(lines), qPrintable(tab), before, PeakRssKiB());
  return lines > 0 && tab == QLatin1String("Hex") ? 0 : 1;
}

// One save: the editor opened on row 3, a file loaded into the value (the
// Hex tab shows it), the row posted and shown again as stored.
int RunSave(const QString& file) {
  TPgConnection c;
  Connect(c);
  c.ExecSQL(QStringLiteral("insert into %1 values (3, '') on conflict (id) do update set body = ''")
                .arg(QLatin1String(Table)));
  TPgQuery query(&c);
  query.SetFetchAll(false);
  query.SetSQL(QStringLiteral("select id, body from %1 where id = 3").arg(QLatin1String(Table)));
  TPgDataSource source(&query);
  query.Open();
  TDrumlett editor(nullptr);
  editor.SetDataField(QStringLiteral("body"));
  editor.SetDataSource(&source);
  qint64 lines = 0;
  QString tab;
  QElapsedTimer t;
  QTimer shown;
  QObject::connect(&shown, &QTimer::timeout, [&] {
    TFieldEditForm* window = editor.Form();
    if (!window->isVisible())
      return;
    shown.stop();
    auto* hex = window->findChild<THexView*>(QStringLiteral("HexEditor"));
    query.Edit();
    query.FieldByName(QStringLiteral("body"))->LoadFromFile(file);
    hex->viewport()->repaint();
    query.Post();
    hex->viewport()->repaint();
    lines = hex->LineCount();
    auto* pages = window->findChild<QTabWidget*>(QStringLiteral("pgcData"));
    tab = pages->tabText(pages->currentIndex());
    window->close();
  });
  shown.start(1);
  t.start();
  editor.Execute();
  const qint64 totalMs = t.elapsed();
  editor.SetDataSource(nullptr);
  const bool stored = c.SelectValue(QStringLiteral("select octet_length(body) from %1 where id = 3")
                                        .arg(QLatin1String(Table)))
                          .toLongLong() == QFile(file).size();
  std::printf("RESULT shown_ms=%lld total_ms=%lld lines=%lld tab=%s peak_kib=%ld\n",
              static_cast<long long>(totalMs), static_cast<long long>(totalMs),
              static_cast<long long>(stored ? lines : 0), qPrintable(tab), PeakRssKiB());
  return stored && lines > 0 ? 0 : 1;
}

struct TResult {
  double ShownMs = 0, TotalMs = 0, PeakMiB = 0;
  qint64 Lines = 0;
};

TResult RunChild(const QStringList& args) {
  const TChildResult c = RunSelf(args);
  TResult r;
  r.ShownMs = c.Values.value("shown_ms");
  r.TotalMs = c.Values.value("total_ms");
  r.PeakMiB = c.Values.value("peak_kib") / 1024;
  r.Lines = qint64(c.Values.value("lines"));
  if (c.ExitCode != 0 || r.Lines == 0)
    std::fprintf(stderr, "run %s failed (exit %d)\n", qPrintable(args.join(u' ')), c.ExitCode);
  return r;
}

} // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  try {
    if (args.value(1) == QLatin1String("--scenario"))
      return RunScenario(args.value(2).toInt());
    if (args.value(1) == QLatin1String("--object"))
      return RunScenario(1, true);
    if (args.value(1) == QLatin1String("--save"))
      return RunSave(args.value(2));
    const qint64 mb = args.size() > 1 ? qMax(1, args[1].toInt()) : 1000;
    const qint64 bytes = mb * 1000 * 1000 / 512 * 512;
    {
      TPgConnection c;
      Connect(c);
      EnsureTable(c, bytes);
      EnsureObject(c);
    }
    const TResult base = RunChild({QStringLiteral("--scenario"), QStringLiteral("2")});
    const TResult big = RunChild({QStringLiteral("--scenario"), QStringLiteral("1")});
    const TResult object = RunChild({QStringLiteral("--object")});
    const QString file = QDir::temp().filePath(
        QStringLiteral("sv_bench_viewer_%1.bin").arg(QCoreApplication::applicationPid()));
    {
      QFile out(file);
      if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write %1").arg(file));
      const QByteArray block(1 << 20, '\x5a');
      for (qint64 done = 0; done < bytes; done += block.size())
        out.write(block.constData(), qMin<qint64>(block.size(), bytes - done));
      out.close();
    }
    const TResult saved = RunChild({QStringLiteral("--save"), file});
    QFile::remove(file);
    if (base.Lines == 0 || big.Lines == 0 || saved.Lines == 0 || object.Lines == 0)
      return 1;
    const double valueMiB = bytes / 1048576.0;
    const double limitMiB = 1.2 * valueMiB + 200;
    std::printf("\nField data editor opened on a bytea value, Hex tab painted\n");
    std::printf("%-26s %14s %14s %12s\n", "value", "shown (ms)", "closed (ms)", "peak (MiB)");
    std::printf("%-26s %14.0f %14.0f %12.1f\n", "16 bytes (baseline)", base.ShownMs, base.TotalMs,
                base.PeakMiB);
    std::printf("%-26s %14.0f %14.0f %12.1f\n", qPrintable(QStringLiteral("%1 MB").arg(mb)),
                big.ShownMs, big.TotalMs, big.PeakMiB);
    std::printf("%-26s %14s %14.0f %12.1f\n",
                qPrintable(QStringLiteral("%1 MB loaded and saved").arg(mb)), "", saved.TotalMs,
                saved.PeakMiB);
    std::printf("%-26s %14.0f %14.0f %12.1f\n", "2 GiB large object, end", object.ShownMs,
                object.TotalMs, object.PeakMiB);
    std::printf("large / baseline: shown %.2f, peak memory %.2f\n",
                big.ShownMs / qMax(1.0, base.ShownMs), big.PeakMiB / qMax(1.0, base.PeakMiB));
    std::printf("peak memory %.0f MiB for a %.0f MiB value: target below 1.2 x value + 200 MiB "
                "= %.0f MiB (%s)\n",
                big.PeakMiB, valueMiB, limitMiB, big.PeakMiB < limitMiB ? "met" : "MISSED");
    std::printf("saving it: peak memory %.0f MiB (%s)\n", saved.PeakMiB,
                saved.PeakMiB < limitMiB ? "met" : "MISSED");
    // The object is read only where it is shown: its memory is the
    // baseline's, far below its size.
    const double objectLimitMiB = base.PeakMiB + 64;
    std::printf("2 GiB large object: peak memory %.0f MiB, target below baseline + 64 MiB = %.0f "
                "MiB (%s)\n",
                object.PeakMiB, objectLimitMiB, object.PeakMiB < objectLimitMiB ? "met" : "MISSED");
    return big.PeakMiB < limitMiB && saved.PeakMiB < limitMiB && object.PeakMiB < objectLimitMiB
               ? 0
               : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_viewer: %s\n", e.what());
    return 1;
  }
}
