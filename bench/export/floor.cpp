// The floor of an export: libpq alone reads "select name, data from TABLE"
// in binary single-row mode and writes each value to FOLDER/name.bin.
// Logon from libpq's environment (PGHOST, PGPORT, ...). With "unnamed" as a
// third argument each value goes to an unnamed file (O_TMPFILE) that is
// linked under its name once written, as the program writes files: that
// floor shows what the no-partial-file rule costs on its own.
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libpq-fe.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
  const bool unnamed = argc == 4 && std::strcmp(argv[3], "unnamed") == 0;
  if (argc != 3 && !unnamed) {
    std::fprintf(stderr, "usage: bench_export_floor TABLE FOLDER [unnamed]\n");
    return 2;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  const std::string sql = std::string("select name, data from ") + argv[1];
  const std::string folder = std::string(argv[2]) + "/";
  if (!PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1) ||
      !PQsetSingleRowMode(conn)) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  int rows = 0, failed = 0;
  while (PGresult* r = PQgetResult(conn)) {
    const ExecStatusType status = PQresultStatus(r);
    if (status == PGRES_SINGLE_TUPLE) {
      const std::string path =
          folder + std::string(PQgetvalue(r, 0, 0), PQgetlength(r, 0, 0)) + ".bin";
      const int fd = unnamed ? open(argv[2], O_TMPFILE | O_WRONLY, 0644)
                             : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const char* p = PQgetvalue(r, 0, 1);
      ssize_t left = PQgetlength(r, 0, 1);
      while (fd >= 0 && left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n <= 0)
          break;
        p += n;
        left -= n;
      }
      if (unnamed && fd >= 0 && left == 0 &&
          linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) != 0)
        left = 1;
      if (fd < 0 || left > 0 || close(fd) != 0)
        ++failed;
      ++rows;
    } else if (status != PGRES_TUPLES_OK) {
      std::fprintf(stderr, "%s", PQresultErrorMessage(r));
      ++failed;
    }
    PQclear(r);
  }
  PQfinish(conn);
  return failed ? 1 : 0;
}
