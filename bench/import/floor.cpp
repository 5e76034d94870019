// The floor of an import: libpq alone reads every "*.bin" file of FOLDER and
// inserts it with one binary-parameter INSERT (name, data) into TABLE, each
// statement in auto-commit, which is what one statement per file costs. The
// statement is prepared once and executed per file; with "unnamed" as third
// argument every file is sent as a statement of its own (PQexecParams), which
// the server plans anew for each value. Logon from libpq's environment
// (PGHOST, PGPORT, ...).
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The whole file into buffer; false when it cannot be read.
bool ReadFile(const std::string& path, std::vector<char>& buffer) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) {
    if (fd >= 0)
      close(fd);
    return false;
  }
  buffer.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = read(fd, buffer.data() + done, buffer.size() - done);
    if (n <= 0)
      break;
    done += size_t(n);
  }
  close(fd);
  return done == buffer.size();
}

} // namespace

int main(int argc, char** argv) {
  const bool unnamed = argc == 4 && std::strcmp(argv[3], "unnamed") == 0;
  if (argc != 3 && !unnamed) {
    std::fprintf(stderr, "usage: bench_import_floor TABLE FOLDER [unnamed]\n");
    return 2;
  }
  PGconn* conn = PQconnectdb("");
  if (PQstatus(conn) != CONNECTION_OK) {
    std::fprintf(stderr, "%s", PQerrorMessage(conn));
    return 1;
  }
  const std::string sql = std::string("insert into ") + argv[1] + " (name, data) values ($1, $2)";
  const std::string folder = std::string(argv[2]) + "/";
  if (!unnamed) {
    PGresult* p = PQprepare(conn, "ins", sql.c_str(), 2, nullptr);
    if (PQresultStatus(p) != PGRES_COMMAND_OK) {
      std::fprintf(stderr, "%s", PQresultErrorMessage(p));
      return 1;
    }
    PQclear(p);
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    std::perror(folder.c_str());
    return 1;
  }
  std::vector<char> data;
  int failed = 0;
  while (dirent* e = readdir(dir)) {
    const std::string file = e->d_name;
    if (file.size() < 4 || file.compare(file.size() - 4, 4, ".bin") != 0)
      continue;
    const std::string name = file.substr(0, file.find('.'));
    if (!ReadFile(folder + file, data)) {
      ++failed;
      continue;
    }
    const char* values[] = {name.c_str(), data.data()};
    const int lengths[] = {int(name.size()), int(data.size())};
    const int formats[] = {0, 1};
    PGresult* r = unnamed ? PQexecParams(conn, sql.c_str(), 2, nullptr, values, lengths, formats, 0)
                          : PQexecPrepared(conn, "ins", 2, values, lengths, formats, 0);
    if (PQresultStatus(r) != PGRES_COMMAND_OK) {
      std::fprintf(stderr, "%s", PQresultErrorMessage(r));
      ++failed;
    }
    PQclear(r);
  }
  closedir(dir);
  PQfinish(conn);
  return failed ? 1 : 0;
}
