// Seed registry: each seeds_*.cpp registers the seed writer of its targets.
#ifndef RESCUE_FUZZ_SEEDS_H
#define RESCUE_FUZZ_SEEDS_H

#include <cstdio>
#include <string>
#include <vector>

using RescueSeedWriter = int (*)(const std::string& targetDir);

struct RescueSeedRegistration {
  RescueSeedRegistration(const char* target, RescueSeedWriter writer);
};

// Writes one seed file; answers 1 so writers can count.
int RescueWriteSeedFile(const std::string& dir, const std::string& name, const std::vector<unsigned char>& bytes);

// The bytes of a file, empty when it cannot be read.
std::vector<unsigned char> RescueReadSeedSource(const std::string& path);

// Runs every registered writer into <dir>/<target>/; answers the seeds written.
int RescueWriteFuzzSeeds(const char* dir);

// The bytes a writer produced on a temporary stream.
template <typename F>
std::vector<unsigned char> RescueCaptureBytes(F&& write) {
  std::vector<unsigned char> bytes;
  FILE* f = tmpfile();
  if (!f) return bytes;
  write(f);
  fflush(f);
  long n = ftell(f);
  bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
  fseek(f, 0, SEEK_SET);
  if (!bytes.empty() && fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) bytes.clear();
  fclose(f);
  return bytes;
}

#endif
