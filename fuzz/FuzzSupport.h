// Helpers for the harnesses: fuzz bytes as a real file stream (so the readers'
// size checks see the true length) and a catch-all for the library's messages.
#ifndef RESCUE_FUZZ_SUPPORT_H
#define RESCUE_FUZZ_SUPPORT_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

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

// Runs one reader; a thrown library message is a clean refusal.
template <typename F>
void RescueFuzzRun(F&& reader) {
  try {
    reader();
  } catch (const char*) {
  }
}

#endif
