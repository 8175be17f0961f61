#include "RescuePlatform.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

RescueFileStatus RescueStatPath(const char* path) {
  RescueFileStatus status{false, false};
  if (path == nullptr) return status;
  struct stat st;
  if (stat(path, &st) == 0) {
    status.exists = true;
    status.isDirectory = S_ISDIR(st.st_mode);
  }
  return status;
}

FILE* RescueOpenForReading(const char* path, bool /*binary*/) {
  if (path == nullptr) return nullptr;
  return fopen(path, "rb");
}

FILE* RescueOpenForWriting(const char* path, bool /*binary*/) {
  if (path == nullptr) return nullptr;
  return fopen(path, "wb");
}

int64_t RescueTell(FILE* fp) { return static_cast<int64_t>(ftello(fp)); }

int RescueSeek(FILE* fp, int64_t offset, int whence) {
  return fseeko(fp, static_cast<off_t>(offset), whence);
}

int64_t RescueBytesLeft(FILE* fp) {
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return INT64_MAX;
  int64_t pos = RescueTell(fp);
  if (pos < 0) return INT64_MAX;
  int64_t left = static_cast<int64_t>(st.st_size) - pos;
  return left < 0 ? 0 : left;
}

int64_t RescueBufferedBytes(FILE* fp) {
#if defined(__GLIBC__)
  if (fp->_IO_read_ptr < fp->_IO_read_end) return static_cast<int64_t>(fp->_IO_read_end - fp->_IO_read_ptr);
#endif
  return 0;
}

int RescuePeekChar(FILE* fp) {
#if defined(__GLIBC__)
  // Fast path: look into the stream's read buffer instead of getc + ungetc.
  if (fp->_IO_read_ptr < fp->_IO_read_end) return static_cast<unsigned char>(*fp->_IO_read_ptr);
#endif
  int c = getc_unlocked(fp);
  if (c != EOF) ungetc(c, fp);
  return c;
}

namespace {
int64_t g_fixedClock = -1;
int64_t g_valueLimit = INT64_MAX;
}  // namespace

void RescueSetValueLimitForTesting(int64_t values) { g_valueLimit = values > 0 ? values : INT64_MAX; }
int64_t RescueValueLimit() { return g_valueLimit; }

void RescueSetClockForTesting(int64_t secondsSinceEpoch) { g_fixedClock = secondsSinceEpoch; }

void RescueUtcNow(struct tm* out) {
  time_t now = g_fixedClock >= 0 ? static_cast<time_t>(g_fixedClock) : time(nullptr);
  gmtime_r(&now, out);
}

void RescueThrow(const char* message) { throw message; }

void RescueThrowf(const char* format, ...) {
  static thread_local char ring[4][512];
  static thread_local unsigned next = 0;
  char* buffer = ring[next++ % 4];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof ring[0], format, args);
  va_end(args);
  throw static_cast<const char*>(buffer);
}
