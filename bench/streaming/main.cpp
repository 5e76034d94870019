// Streams every value of a table of 2,000 rows of 256 KiB to /dev/null
// through the layer, and compares with psql's binary \copy of the same
// select (and a bare libpq reader) in the same run.
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgQuery.h"

namespace {

// The size check in main expects Rows * ValueSize bytes, 2000 * 262144 = 524,288,000, which prints
// as 500 MiB.
constexpr int Rows = 2000;
constexpr int ValueSize = 256 * 1024;

TPgConnection& Connect(TPgConnection& c) {
  // Settings left empty (and port 0) are taken by libpq from PGHOST, PGPORT, ...
  c.SetPort(0);
  c.SetDatabase(qEnvironmentVariable("PGDATABASE"));
  c.Open();
  return c;
}

// Fills the value 8 bytes at a time with a shift-and-xor generator (ValueSize / 8 = 32768 steps);
// x carries over between calls, so each row differs, while the fixed seed in EnsureTable rebuilds
// the same contents every time.
QByteArray RandomValue(quint64& x) {
  QByteArray v(ValueSize, Qt::Uninitialized);
  auto* p = reinterpret_cast<quint64*>(v.data());
  for (int i = 0; i < ValueSize / 8; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    p[i] = x;
  }
  return v;
}

// Keeps an existing table only when the query gives "2000/2000": the first count takes only values
// of exactly ValueSize bytes, so one short row gives "1999/2000" and a rebuild. A missing table
// throws, which yields an empty QVariant and also a rebuild.
void EnsureTable(TPgConnection& c) {
  const QVariant rows = [&] {
    try {
      return c.SelectValue("select count(*) filter (where octet_length(data) = $1) || '/' || "
                           "count(*) from sv_bench.t",
                           {ValueSize});
    } catch (const Exception&) {
      return QVariant();
    }
  }();
  if (rows.toString() == QString("%1/%1").arg(Rows))
    return;
  std::printf("creating sv_bench.t: %d rows of %d KiB ...\n", Rows, ValueSize / 1024);
  std::fflush(stdout);
  c.ExecSQL("drop schema if exists sv_bench cascade");
  c.ExecSQL("create schema sv_bench");
  c.ExecSQL("create table sv_bench.t (id int primary key, data bytea)");
  // EXTERNAL keeps the values out of line and uncompressed, so every reader moves the full bytes.
  c.ExecSQL("alter table sv_bench.t alter column data set storage external");
  TPgQuery ins(&c);
  ins.SetSQL("insert into sv_bench.t values (:id, :data)");
  quint64 x = 88172645463325252ull;
  for (int i = 1; i <= Rows; ++i) {
    ins.ParamByName("id").SetAsInteger(i);
    ins.ParamByName("data").SetAsBytes(RandomValue(x));
    ins.Execute();
  }
  c.ExecSQL("vacuum analyze sv_bench.t");
}

// The layer: forward-only query, each value written from the received row.
qint64 ReadWithLayer(TPgConnection& c, qint64& bytes) {
  QFile sink("/dev/null");
  sink.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
  QElapsedTimer t;
  t.start();
  TPgQuery q(&c);
  q.SetUniDirectional(true);
  q.SetSQL("select data from sv_bench.t");
  q.Open();
  bytes = 0;
  for (TPgField* f = q.Fields(0); !q.Eof(); q.Next()) {
    f->SaveToStream(&sink);
    // Summed so main can check the total that the last timed pass read.
    bytes += f->DataSize();
  }
  return t.nsecsElapsed();
}

// libpq alone: single-row mode, binary results, fwrite to /dev/null.
qint64 ReadWithLibpq(TPgConnection& c) {
  FILE* sink = std::fopen("/dev/null", "wb");
  QElapsedTimer t;
  t.start();
  PGconn* conn = c.Handle();
  // The final argument asks for binary results. Single-row mode must be set right after sending
  // and before the first PQgetResult.
  PQsendQueryParams(conn, "select data from sv_bench.t", 0, nullptr, nullptr, nullptr, nullptr, 1);
  PQsetSingleRowMode(conn);
  // Each row arrives as its own PGRES_SINGLE_TUPLE result, followed by an empty final result. The
  // loop drains until null so the connection is idle for the next query.
  while (PGresult* r = PQgetResult(conn)) {
    if (PQresultStatus(r) == PGRES_SINGLE_TUPLE)
      std::fwrite(PQgetvalue(r, 0, 0), 1, PQgetlength(r, 0, 0), sink);
    PQclear(r);
  }
  const qint64 ns = t.nsecsElapsed();
  std::fclose(sink);
  return ns;
}

qint64 ReadWithPsql() {
  QProcess psql;
  QElapsedTimer t;
  t.start();
  // -X skips the psqlrc, and ON_ERROR_STOP makes a failed copy give a nonzero exit code. The
  // timing includes starting the process.
  psql.start("psql", {"-X", "-q", "-v", "ON_ERROR_STOP=1", "-c",
                      "\\copy (select data from sv_bench.t) to '/dev/null' with (format binary)"});
  psql.waitForFinished(-1);
  const qint64 ns = t.nsecsElapsed();
  if (psql.exitCode() != 0)
    throw Exception("psql failed: " + QString::fromUtf8(psql.readAllStandardError()));
  return ns;
}

// Takes nanoseconds and returns milliseconds. For example, {10, 20, 30, 40} ms gives (20 + 30) / 2
// = 25. The vector is taken by value, so the caller's order is left alone.
double Median(std::vector<qint64> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] / 1e6 : (v[n / 2 - 1] + v[n / 2]) / 2e6;
}

} // namespace

int main(int argc, char** argv) {
  // At least one round, so Median never sees an empty vector.
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
  try {
    TPgConnection c;
    Connect(c);
    EnsureTable(c);
    // One untimed pass of each warms the server's cache.
    qint64 bytes = 0;
    ReadWithLayer(c, bytes);
    ReadWithPsql();
    std::vector<qint64> layer, psql, libpq;
    // The three readers run in turn within each round, so drift in the machine's load falls on all
    // of them alike.
    for (int r = 0; r < rounds; ++r) {
      layer.push_back(ReadWithLayer(c, bytes));
      psql.push_back(ReadWithPsql());
      libpq.push_back(ReadWithLibpq(c));
      std::printf("round %d: layer %.1f ms, psql %.1f ms, libpq %.1f ms\n", r + 1,
                  layer.back() / 1e6, psql.back() / 1e6, libpq.back() / 1e6);
    }
    // bytes holds only the count from the last layer pass.
    if (bytes != qint64(Rows) * ValueSize)
      throw Exception(QString("the layer read %1 bytes").arg(bytes));
    const double l = Median(layer), p = Median(psql), b = Median(libpq);
    std::printf("median of %d rounds, %d MiB each:\n", rounds, int(bytes >> 20));
    std::printf("  layer streaming read : %8.1f ms\n", l);
    std::printf("  psql \\copy binary    : %8.1f ms\n", p);
    std::printf("  bare libpq reader    : %8.1f ms\n", b);
    std::printf("ratio layer / psql = %.2f (target <= 1.00); libpq / psql = %.2f\n", l / p, b / p);
  } catch (const Exception& e) {
    std::fprintf(stderr, "bench_streaming: %s\n", e.what());
    return 1;
  }
  return 0;
}
