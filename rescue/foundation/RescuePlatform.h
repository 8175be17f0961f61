// Thin layer over the operating system: paths, file status, 64-bit offsets,
// the UTC clock and the thrown-message helper. Everything else in the library
// reaches the platform only through these functions and the C stdio streams.
#ifndef RESCUE_PLATFORM_H
#define RESCUE_PLATFORM_H

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

// The separator the library writes into paths; both '/' and '\\' are accepted when parsing.
constexpr char RESCUE_PATH_SEPARATOR = '/';

inline bool RescueIsPathSeparator(char c) { return c == '/' || c == '\\'; }

struct RescueFileStatus {
  bool exists;
  bool isDirectory;
};

RescueFileStatus RescueStatPath(const char* path);

// Open modes: Linux does no CR/LF translation, so text and binary opens are the same
// and the text readers accept LF and CR LF line ends. A stream opened for
// reading on a regular file tells its position without a system call, and
// one on a file of 64 KB or more has a buffer sized for bulk reads and knows
// the file's size.
FILE* RescueOpenForReading(const char* path, bool binary);
FILE* RescueOpenForWriting(const char* path, bool binary);

// Closes a stream on every way out of a reader or writer, thrown messages included.
class RescueFileCloser {
 public:
  explicit RescueFileCloser(FILE* file) : file_(file) {}
  ~RescueFileCloser() {
    if (file_ != nullptr) fclose(file_);
  }
  RescueFileCloser(const RescueFileCloser&) = delete;
  RescueFileCloser& operator=(const RescueFileCloser&) = delete;
  // The caller keeps the file open.
  FILE* Release() {
    FILE* file = file_;
    file_ = nullptr;
    return file;
  }

 private:
  FILE* file_;
};

// Frees a malloc'd buffer when it goes, unless it was handed on.
template <typename T>
class RescueBufferHolder {
 public:
  explicit RescueBufferHolder(T* values) : p_(values) {}
  ~RescueBufferHolder() { free(p_); }
  RescueBufferHolder(const RescueBufferHolder&) = delete;
  RescueBufferHolder& operator=(const RescueBufferHolder&) = delete;
  T* Get() const { return p_; }
  T* Release() {
    T* r = p_;
    p_ = nullptr;
    return r;
  }

 private:
  T* p_;
};

int64_t RescueTell(FILE* fp);
int RescueSeek(FILE* fp, int64_t offset, int whence);

// Bytes between the stream's position and its end; INT64_MAX when the stream
// cannot tell (a pipe). Every count read from a file is checked against this.
// A bulk stream from RescueOpenForReading answers from the size taken at its open.
int64_t RescueBytesLeft(FILE* fp);

// Bytes already read ahead into the stream's buffer (0 when it cannot tell):
// they are certainly in the file, so small counts need no system call.
int64_t RescueBufferedBytes(FILE* fp);

// One character of look-ahead without consuming it; EOF at the end.
int RescuePeekChar(FILE* fp);

// Current UTC time as broken-down fields. Tests fix the clock with
// RescueSetClockForTesting (pass -1 to return to the real clock).
void RescueUtcNow(struct tm* out);
void RescueSetClockForTesting(int64_t secondsSinceEpoch);

// Library errors are thrown as the bare message text (const char*). Messages
// made at run time live in a small ring of buffers, so the text stays valid
// while the catcher reports it even if something else is formatted meanwhile.
[[noreturn]] void RescueThrow(const char* message);
[[noreturn]] void RescueThrowf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A block for free(), or null. A large block is aligned to the huge page and
// marked for it: faulting fresh memory in 4 KB at a time costs more than
// reading the values into it.
void* RescueAllocateBlock(size_t bytes);
// Whether large blocks are marked for huge pages (on by default); benchmarks
// measure the plain allocation beside it.
void RescueUseHugePages(bool on);
// The values one array may hold. By default an array is refused when it
// would need more than the memory available at that moment, so that a
// declared count a few bytes decode to ends in a message, not in the system
// killing the program; the system is asked only for blocks large enough to
// matter. A caller may hold every array to a number of values of its own
// instead (a fuzz harness does, as a machine of less memory would); 0 returns
// to the memory available. The setter answers the limit that was set before.
int64_t RescueSetValueLimit(int64_t values);
// The limit set, or 0 while the memory available decides.
int64_t RescueValueLimit();
// Whether an array of n values of `bytesEach` bytes may be had now.
bool RescueValuesFit(int64_t n, size_t bytesEach);

// Bytes a new block may take at this moment: the system's available memory,
// or what the process's address-space or data limit leaves when that is less.
int64_t RescueAvailableMemory();
// Tests stand in for the system's answer (null returns to it).
void RescueSetAvailableMemoryForTesting(int64_t (*available)());

// A malloc'd array of n values, or null for n <= 0; throws "Too many <what> to
// hold in memory." or "Out of memory for <n> <what>." when it cannot be had.
template <typename T>
T* RescueAllocateValues(int64_t n, const char* what) {
  if (n <= 0) return nullptr;
  if (static_cast<uint64_t>(n) > SIZE_MAX / sizeof(T)) RescueThrowf("Too many %s to hold in memory.", what);
  T* values = RescueValuesFit(n, sizeof(T)) ? static_cast<T*>(RescueAllocateBlock(static_cast<size_t>(n) * sizeof(T)))
                                           : nullptr;
  if (values == nullptr) RescueThrowf("Out of memory for %" PRId64 " %s.", n, what);
  return values;
}

#endif
