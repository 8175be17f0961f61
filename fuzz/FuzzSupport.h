// Helpers for the harnesses: fuzz bytes as a real file stream (so the readers'
// size checks see the true length), the scratch directory, the bounds on grids
// and value arrays, and a catch-all for the library's messages.
#ifndef RESCUE_FUZZ_SUPPORT_H
#define RESCUE_FUZZ_SUPPORT_H

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "RescueGrid.h"
#include "RescuePlatform.h"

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

// The process's scratch directory, made on first use (on tmpfs where there
// is one, so that the files written for every input never reach a disk) and
// removed when the process exits. The path lives in a plain array: a string
// object could be destroyed before the exit handler that needs it runs.
inline const char* RescueFuzzScratchDir() {
  static char path[PATH_MAX] = "";
  if (path[0] == '\0') {
    struct statfs fs;
    const char* tmp = getenv("TMPDIR");
    const char* base = statfs("/dev/shm", &fs) == 0 && fs.f_type == TMPFS_MAGIC && access("/dev/shm", W_OK) == 0
                           ? "/dev/shm"
                           : (tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp");
    snprintf(path, sizeof path, "%s/rescue-fuzz-XXXXXX", base);
    if (mkdtemp(path) == nullptr) {
      perror("fuzz scratch directory");
      abort();
    }
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    });
  }
  return path;
}

// A directory of its own under the scratch directory, for a model whose
// files the harness names itself.
inline const std::string& RescueFuzzModelDir() {
  static const std::string dir = [] {
    std::string path = std::string(RescueFuzzScratchDir()) + "/m";
    mkdir(path.c_str(), 0755);
    return path;
  }();
  return dir;
}

// Writes the bytes as a whole file, without a stdio buffer.
inline void RescueFuzzWriteFile(const std::string& path, const uint8_t* data, size_t size) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  close(fd);
}

// Removes every file in a directory (not the directory itself). The entries
// are listed into a buffer on the stack: opendir's heap buffer is a large
// share of the cost of a small input under the sanitizers.
inline void RescueFuzzClearDir(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  alignas(dirent64) char buffer[4096];
  ssize_t n;
  while ((n = getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const dirent64* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) unlinkat(fd, entry->d_name, 0);
    }
  }
  close(fd);
}

// A grid whose nodes pass this is read, but nothing that grows with its size
// is done with it (loading or writing the values of its arrays, walking its
// nodes): larger grids only cost time. It still spans more than one of the
// readers' and writers' chunks (4,096 and 8,192 values), while the largest
// buffer of values (three floats a node) stays under 128 KB, past which the
// sanitizers' allocator maps and unmaps fresh pages for every buffer.
constexpr int64_t kRescueFuzzMaxNodes = 10000;

// The nodes are counted over every axis, an empty one as one node: a walk
// over the first three axes visits them all though a fourth holds none, and
// the node count of the whole grid is then 0. The product is never formed
// past the bound, so no count can make it wrap to a small one.
inline bool RescueFuzzGridIsSmall(const RescueGrid* grid) {
  int64_t nodes = 1;
  for (int a = 0; a < grid->AxisCount(); ++a) {
    const int64_t count = grid->Axis(a)->Count;
    if (count < 0) return false;
    if (count <= 1) continue;
    if (nodes > kRescueFuzzMaxNodes / count) return false;
    nodes *= count;
  }
  return true;
}

// Every harness holds an array of values to a million values, refused beyond
// as memory a machine does not have: a coded body of a few bytes may decode
// to as many values as it claims, and the grids and counts that allow it come
// from a main file, which no harness can bound before the open reads it.
// FuzzBounds.cpp, linked into every harness, sets it; a program that only
// unpacks inputs keeps the library's own limit.
constexpr int64_t kRescueFuzzMaxValues = 1 << 20;

// Runs one reader; a thrown library message is a clean refusal.
template <typename F>
void RescueFuzzRun(F&& reader) {
  try {
    reader();
  } catch (const char*) {
  }
}

#endif
