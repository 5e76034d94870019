// Reads the first column of the first row of a statement through the
// streaming query, saves it to a file and prints the process's peak memory.
// Logon values come from the PG* environment variables.
#include <QByteArray>
#include <cstdio>
#include <sys/resource.h>

#include "UException.h"
#include "UPgConnection.h"
#include "UPgQuery.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sv_lobreader SQL OUTFILE\n");
    return 2;
  }
  try {
    TPgConnection c;
    // Settings left empty (and port 0) are taken by libpq from PGHOST, PGPORT, ...
    c.SetPort(0);
    c.SetDatabase(qEnvironmentVariable("PGDATABASE"));
    c.Open();
    TPgQuery q(&c);
    q.SetUniDirectional(true);
    q.SetSQL(QString::fromUtf8(argv[1]));
    q.Open();
    if (q.Eof()) {
      std::fprintf(stderr, "no row\n");
      return 1;
    }
    q.Fields(0)->SaveToFile(QString::fromUtf8(argv[2]));
    q.Close();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak_kib=%ld\n", usage.ru_maxrss);
  return 0;
}
