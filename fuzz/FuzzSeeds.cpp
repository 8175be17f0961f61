/*
 * Collects seed writers in one process-wide list, each added by a RescueSeedRegistration's
 * constructor; RescueWriteFuzzSeeds runs them in registration order, each into a subdirectory
 * named after its target, and sums the seeds they report.
 */
#include "FuzzSeeds.h"

#include <sys/stat.h>

namespace {
struct Entry {
  const char* target;
  RescueSeedWriter writer;
};
// A function-local static, so the list exists before any registration made by another file's
// static initialiser appends to it.
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}
}  // namespace

RescueSeedRegistration::RescueSeedRegistration(const char* target, RescueSeedWriter writer) {
  Registry().push_back({target, writer});
}

int RescueWriteSeedFile(const std::string& dir, const std::string& name, const std::vector<unsigned char>& bytes) {
  FILE* f = fopen((dir + "/" + name).c_str(), "wb");
  if (!f) return 0;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  return 1;
}

std::vector<unsigned char> RescueReadSeedSource(const std::string& path) {
  std::vector<unsigned char> bytes;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return bytes;
  int ch;
  while ((ch = getc(f)) != EOF) bytes.push_back(static_cast<unsigned char>(ch));
  fclose(f);
  return bytes;
}

int RescueWriteFuzzSeeds(const char* dir) {
  int written = 0;
  for (const Entry& e : Registry()) {
    std::string targetDir = std::string(dir) + "/" + e.target;
    // The result of mkdir is ignored, so a directory that already exists is reused.
    mkdir(targetDir.c_str(), 0755);
    written += e.writer(targetDir);
  }
  return written;
}
