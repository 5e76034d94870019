// The floor of a large-object export: libpq alone reads "select name, data
// from TABLE" in one snapshot and copies each object to FOLDER/name.bin with
// lo_open and a loop of lo_read calls of 1 MiB.
// Logon from libpq's environment (PGHOST, PGPORT, ...).
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool Run(PGconn* conn, const char* sql) {
  PGresult* r = PQexec(conn, sql);
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
  if (!ok)
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
  PQclear(r);
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_largeobjects_floor TABLE FOLDER\n");
    return 2;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  if (!Run(conn, "begin isolation level repeatable read read only"))
    return 1;
  const std::string sql = std::string("select name, data from ") + argv[1];
  PGresult* rows = PQexec(conn, sql.c_str());
  if (PQresultStatus(rows) != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  const std::string folder = std::string(argv[2]) + "/";
  std::vector<char> piece(1 << 20);
  int failed = 0;
  for (int i = 0; i < PQntuples(rows); ++i) {
    const std::string path = folder + PQgetvalue(rows, i, 0) + ".bin";
    const Oid oid = Oid(std::strtoul(PQgetvalue(rows, i, 1), nullptr, 10));
    const int lo = lo_open(conn, oid, INV_READ);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = lo >= 0 && fd >= 0;
    for (int n; ok && (n = lo_read(conn, lo, piece.data(), piece.size())) != 0;) {
      const char* p = piece.data();
      ok = n > 0;
      for (ssize_t left = n; ok && left > 0;) {
        const ssize_t w = write(fd, p, left);
        ok = w > 0;
        p += w;
        left -= w;
      }
    }
    if (lo >= 0)
      lo_close(conn, lo);
    if (fd < 0 || close(fd) != 0 || !ok)
      ++failed;
  }
  PQclear(rows);
  Run(conn, "commit");
  PQfinish(conn);
  return failed ? 1 : 0;
}
