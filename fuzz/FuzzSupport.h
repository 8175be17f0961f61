// Helpers for the harnesses: fuzz bytes as a real file stream (so the readers'
// size checks see the true length) and a catch-all for the library's messages.
#ifndef RESCUE_FUZZ_SUPPORT_H
#define RESCUE_FUZZ_SUPPORT_H

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SideFilePack.h"

// A stream over a copy of the bytes, backed by an anonymous memory file.
inline FILE* RescueFuzzStream(const uint8_t* data, size_t size) {
  int fd = memfd_create("fuzz", 0);
  if (fd < 0) return nullptr;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  FILE* f = fdopen(fd, "rb");
  if (!f) close(fd);
  return f;
}

// Removes the files a previous input left in the directory.
inline void RescueFuzzClearScratch(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  if (!dir) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") unlink((path + "/" + name).c_str());
  }
  closedir(dir);
}

// A directory of the harness's own for the files of one input, made from the
// pattern (such as "/tmp/rescue-fuzz-side-XXXXXX") and removed at exit.
inline std::string RescueFuzzScratchDir(const char* pattern) {
  static std::string* made = nullptr;  // one per harness; never destroyed, so the exit handler finds it
  std::vector<char> name(pattern, pattern + strlen(pattern) + 1);
  char* dir = mkdtemp(name.data());
  if (dir == nullptr) return "/tmp";
  if (made == nullptr) {
    made = new std::string(dir);
    atexit([] {
      RescueFuzzClearScratch(*made);
      rmdir(made->c_str());
    });
  }
  return dir;
}

inline void RescueFuzzWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Runs one reader; a thrown library message is a clean refusal.
template <typename F>
void RescueFuzzRun(F&& reader) {
  try {
    reader();
  } catch (const char*) {
  }
}

// Unpacks an input into a scratch directory of the harness's own (made from
// the pattern once per process, removed at exit), emptied of the last input's
// files: answers the main file's path there, or an empty text when the input
// holds no pack.
inline std::string RescueFuzzUnpack(SideFilePack* pack, const uint8_t* data, size_t size, const char* pattern,
                                    const char* mainName) {
  if (!pack->Unpack(data, size)) return std::string();
  static const std::string scratch = RescueFuzzScratchDir(pattern);
  RescueFuzzClearScratch(scratch);
  const std::string main = scratch + "/" + mainName;
  pack->WriteFiles(main);
  return main;
}

#endif
