// Writes the seed inputs of every fuzz target with the library's own writers:
// make_fuzz_seeds <dir> creates <dir>/<target>/<seed> files.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "FuzzSeeds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s <seed directory>\n", argv[0]);
    return 2;
  }
  mkdir(argv[1], 0755);
  int written = RescueWriteFuzzSeeds(argv[1]);
  printf("wrote %d seeds\n", written);
  return written > 0 ? 0 : 1;
}
