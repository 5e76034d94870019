// Adds COUNT paths PREFIX1 ... PREFIXn to a recent list of the registry
// file, one Add at a time, so tests can run several of it at once.
#include <QString>
#include <cstdio>

#include "UException.h"
#include "UMRUList.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: sv_mruadder KEY CAPACITY PREFIX COUNT\n");
    return 2;
  }
  try {
    TMRUList list(QString::fromUtf8(argv[1]), QString::fromUtf8(argv[2]).toInt());
    const int count = QString::fromUtf8(argv[4]).toInt();
    for (int i = 1; i <= count; ++i)
      list.Add(QString::fromUtf8(argv[3]) + QString::number(i));
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
