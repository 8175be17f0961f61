#include "RescuePlatform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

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

namespace {

#if defined(__GLIBC__)
// A stream the library opens for reading on a file of some size gets a buffer
// sized for bulk reads, and behind the buffer, in the same block, the file's
// size taken once at the open. The buffer's size marks such a stream: the C
// library gives its own streams buffers of a few KB. Reads refill the buffer at file offsets that
// are multiples of its size (the C library's large reads and seeks keep that),
// so a header never splits the reads of the body behind it.
constexpr size_t kStreamBufferBytes = 256 * 1024;
constexpr int kLibraryOwnsBuffer = 0x0001;  // the C library's _IO_USER_BUF: fclose frees the buffer when clear

struct StreamTrailer {
  const FILE* stream;
  int64_t fileSize;
};

const StreamTrailer* TrailerOf(const FILE* fp) {
  if (fp->_IO_buf_base == nullptr || fp->_IO_buf_end - fp->_IO_buf_base != static_cast<ptrdiff_t>(kStreamBufferBytes))
    return nullptr;
  const StreamTrailer* trailer = reinterpret_cast<const StreamTrailer*>(fp->_IO_buf_end);
  return trailer->stream == fp ? trailer : nullptr;
}

// Files below this keep the C library's small buffer: they are read in a few
// reads anyway, and a large block per open would cost more than it saves.
constexpr int64_t kLeastBulkFile = 64 * 1024;

void GiveBulkBuffer(FILE* fp) {
  // Other kinds of file (a pipe) stay as the C library opens them: they cannot tell a position.
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return;
  // The position is known from here on, so telling it needs no system call.
  fp->_offset = 0;
  if (st.st_size < kLeastBulkFile) return;
  char* block = static_cast<char*>(malloc(kStreamBufferBytes + sizeof(StreamTrailer)));
  if (block == nullptr) return;
  if (setvbuf(fp, block, _IOFBF, kStreamBufferBytes) != 0) {
    free(block);
    return;
  }
  fp->_flags &= ~kLibraryOwnsBuffer;
  // setvbuf syncs the stream, which forgets the offset: without it every tell would ask the system.
  fp->_offset = 0;
  StreamTrailer trailer{fp, static_cast<int64_t>(st.st_size)};
  memcpy(block + kStreamBufferBytes, &trailer, sizeof trailer);
}
#endif

}  // namespace

FILE* RescueOpenForReading(const char* path, bool /*binary*/) {
  if (path == nullptr) return nullptr;
  FILE* fp = fopen(path, "rb");
#if defined(__GLIBC__)
  if (fp != nullptr) GiveBulkBuffer(fp);
#endif
  return fp;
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
  int64_t size = -1;
#if defined(__GLIBC__)
  const StreamTrailer* trailer = TrailerOf(fp);
  if (trailer != nullptr) size = trailer->fileSize;
#endif
  if (size < 0) {
    struct stat st;
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) return INT64_MAX;
    size = static_cast<int64_t>(st.st_size);
  }
  int64_t pos = RescueTell(fp);
  if (pos < 0) return INT64_MAX;
  int64_t left = size - pos;
  return left < 0 ? 0 : left;
}

int64_t RescueBufferedBytes(FILE* fp) {
#if defined(__GLIBC__)
  if (fp->_IO_read_ptr < fp->_IO_read_end) return static_cast<int64_t>(fp->_IO_read_end - fp->_IO_read_ptr);
#endif
  return 0;
}

namespace {
constexpr size_t kHugePage = 2 * 1024 * 1024;
constexpr size_t kLeastHugeBlock = 4 * 1024 * 1024;
std::atomic<bool> g_hugePages{true};
}  // namespace

void RescueUseHugePages(bool on) { g_hugePages = on; }

void* RescueAllocateBlock(size_t bytes) {
#if defined(MADV_HUGEPAGE)
  if (bytes >= kLeastHugeBlock && g_hugePages) {
    void* block = nullptr;
    if (posix_memalign(&block, kHugePage, bytes) != 0) return nullptr;
    // Only whole huge pages are marked, so the tail takes no more than it needs.
    madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    return block;
  }
#endif
  return malloc(bytes);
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
std::atomic<int64_t> g_valueLimit{0};
std::atomic<int64_t (*)()> g_availableForTesting{nullptr};

// Below this a block is not worth a question to the system: it costs more
// than a percent of filling the block, and no such block takes a machine down.
constexpr uint64_t kLeastCheckedBlock = 16 * 1024 * 1024;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The decimal number after `key` in a text read from /proc, or -1.
int64_t NumberAfter(const char* text, const char* key) {
  const char* at = strstr(text, key);
  if (at == nullptr) return -1;
  char* end = nullptr;
  const long long value = strtoll(at + strlen(key), &end, 10);
  return end == at + strlen(key) || value < 0 ? -1 : static_cast<int64_t>(value);
}

// A small file of /proc read whole into the buffer; false when it cannot be.
bool ReadProcFile(const char* path, char* buffer, size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  ssize_t n;
  while (done + 1 < size && (n = read(fd, buffer + done, size - 1 - done)) > 0) done += static_cast<size_t>(n);
  close(fd);
  buffer[done] = '\0';
  return done > 0;
}

// What the kernel counts as available without swapping: free memory and the
// caches it can drop. Kernels without that line, or a system without /proc,
// answer the free pages alone.
int64_t SystemAvailableMemory() {
  char text[8192];
  if (ReadProcFile("/proc/meminfo", text, sizeof text)) {
    const int64_t kb = NumberAfter(text, "MemAvailable:");
    if (kb >= 0 && kb <= INT64_MAX / 1024) return kb * 1024;
  }
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pages < 0 || pageSize <= 0) return INT64_MAX;
  return static_cast<int64_t>(pages) > INT64_MAX / pageSize ? INT64_MAX : static_cast<int64_t>(pages) * pageSize;
}

// What a resource limit on the process's memory leaves: the limit less the
// pages its kind already counts (field `field` of /proc/self/statm: 0 the
// address space, 5 data and stack); INT64_MAX without a limit.
int64_t LimitHeadroom(int resource, int field) {
  struct rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return INT64_MAX;
  const int64_t cap = limit.rlim_cur > static_cast<rlim_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(limit.rlim_cur);
  char text[256];
  int64_t pages = 0;
  if (ReadProcFile("/proc/self/statm", text, sizeof text)) {
    const char* at = text;
    for (int f = 0; f < field && at != nullptr; ++f) {
      at = strchr(at, ' ');
      if (at != nullptr) ++at;
    }
    if (at != nullptr) pages = strtoll(at, nullptr, 10);
  }
  const int64_t used = pages * sysconf(_SC_PAGESIZE);
  return used >= cap ? 0 : cap - used;
}
}  // namespace

int64_t RescueSetValueLimit(int64_t values) { return g_valueLimit.exchange(values > 0 ? values : 0); }
int64_t RescueValueLimit() { return g_valueLimit; }

void RescueSetAvailableMemoryForTesting(int64_t (*available)()) { g_availableForTesting = available; }

int64_t RescueAvailableMemory() {
  if (int64_t (*available)() = g_availableForTesting) return available();
  int64_t bytes = SystemAvailableMemory();
  const int64_t space = LimitHeadroom(RLIMIT_AS, 0);
  const int64_t data = LimitHeadroom(RLIMIT_DATA, 5);
  if (space < bytes) bytes = space;
  if (data < bytes) bytes = data;
  return bytes;
}

bool RescueValuesFit(int64_t n, size_t bytesEach) {
  if (n <= 0) return true;
  if (bytesEach == 0 || static_cast<uint64_t>(n) > SIZE_MAX / bytesEach) return false;
  const int64_t limit = g_valueLimit;
  if (limit > 0) return n <= limit;
  uint64_t bytes = static_cast<uint64_t>(n) * bytesEach;
  if (bytes < kLeastCheckedBlock) return true;
  // The sanitizer's shadow takes an eighth more of every byte written, and
  // its allocator ends the program rather than answer null.
  if (kAddressSanitizer) bytes += bytes / 8;
  const int64_t available = RescueAvailableMemory();
  return available >= 0 && bytes <= static_cast<uint64_t>(available);
}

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
