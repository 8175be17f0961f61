// The internals that the stream primitives' two source files share: raw and
// swapped bytes, the window onto the bytes a stream has read ahead, text lines
// and numbers parsed where they stand. Not for use outside the primitives.
#ifndef RESCUE_STREAM_KIT_H
#define RESCUE_STREAM_KIT_H

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"

namespace rescue_stream {


constexpr int64_t kNumberLine = 50;  // number lines are at most 49 characters
constexpr int64_t kChunk = 8192;     // values converted per bulk step
constexpr int64_t kBulkBytes = 256 * 1024;  // bytes per read of a long body: few system calls, still in the cache

// ---- raw bytes ------------------------------------------------------------

[[noreturn]] inline void ThrowEnd(FILE* f, const char* what) {
  if (ferror(f))
    RescueThrowf("Read error at byte %" PRId64 " while reading %s.", RescueTell(f), what);
  RescueThrowf("Unexpected end of file at byte %" PRId64 " while reading %s.", RescueTell(f), what);
}

// Bytes the stream has read ahead are taken from its buffer; only a read
// that runs past them goes through fread.
inline void ReadRaw(FILE* f, void* data, size_t bytes, const char* what) {
  if (bytes == 0) return;
#if defined(__GLIBC__)
  if (static_cast<size_t>(f->_IO_read_end - f->_IO_read_ptr) >= bytes) {
    memcpy(data, f->_IO_read_ptr, bytes);
    f->_IO_read_ptr += bytes;
    return;
  }
#endif
  if (fread_unlocked(data, 1, bytes, f) != bytes) ThrowEnd(f, what);
}

inline void WriteRaw(FILE* f, const void* data, size_t bytes) {
  if (bytes != 0) fwrite_unlocked(data, 1, bytes, f);
}

template <typename T>
T Swapped(T value) {
  static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "width");
  if constexpr (sizeof(T) == 1) {
    return value;
  } else if constexpr (sizeof(T) == 2) {
    uint16_t u;
    memcpy(&u, &value, 2);
    u = __builtin_bswap16(u);
    memcpy(&value, &u, 2);
  } else if constexpr (sizeof(T) == 4) {
    uint32_t u;
    memcpy(&u, &value, 4);
    u = __builtin_bswap32(u);
    memcpy(&value, &u, 4);
  } else {
    uint64_t u;
    memcpy(&u, &value, 8);
    u = __builtin_bswap64(u);
    memcpy(&value, &u, 8);
  }
  return value;
}

template <typename T>
void WriteBinary(FILE* f, T value, bool swap) {
  if (swap) value = Swapped(value);
  WriteRaw(f, &value, sizeof value);
}

template <typename T>
T ReadBinary(FILE* f, bool swap, const char* what) {
  T value;
  ReadRaw(f, &value, sizeof value, what);
  return swap ? Swapped(value) : value;
}

// The size of the stream's own buffer (0 where the C library gives no view).
inline int64_t StreamBufferBytes(const FILE* f) {
#if defined(__GLIBC__)
  if (f->_IO_buf_base != nullptr) return f->_IO_buf_end - f->_IO_buf_base;
#endif
  (void)f;
  return 0;
}

// n values of one width straight into the caller's buffer. Swapped values are
// taken from the bytes read ahead as they are swapped, then read in chunks of
// at least the stream buffer's size and of kBulkBytes, which the C library
// reads straight into place, and swapped while they are in the cache.
template <typename T>
void ReadBinaryArray(FILE* f, T* out, int64_t n, bool swap, const char* what) {
  if (n <= 0) return;
  if (!swap || sizeof(T) == 1) {
    ReadRaw(f, out, static_cast<size_t>(n) * sizeof(T), what);
    return;
  }
  int64_t done = 0;
#if defined(__GLIBC__)
  const int64_t inView = (f->_IO_read_end - f->_IO_read_ptr) / static_cast<int64_t>(sizeof(T));
  done = n < inView ? n : inView;
  const char* p = f->_IO_read_ptr;
  for (int64_t i = 0; i < done; ++i) {
    T value;
    memcpy(&value, p + i * static_cast<int64_t>(sizeof(T)), sizeof(T));
    out[i] = Swapped(value);
  }
  f->_IO_read_ptr += done * static_cast<int64_t>(sizeof(T));
#endif
  const int64_t bufferBytes = StreamBufferBytes(f);
  const int64_t chunk = (bufferBytes > kBulkBytes ? bufferBytes : kBulkBytes) / static_cast<int64_t>(sizeof(T));
  while (done < n) {
    int64_t take = n - done < chunk ? n - done : chunk;
    ReadRaw(f, out + done, static_cast<size_t>(take) * sizeof(T), what);
    for (int64_t i = done; i < done + take; ++i) out[i] = Swapped(out[i]);
    done += take;
  }
}

template <typename T>
void WriteBinaryArray(FILE* f, const T* values, int64_t n, bool swap) {
  if (!swap || sizeof(T) == 1) {
    WriteRaw(f, values, static_cast<size_t>(n) * sizeof(T));
    return;
  }
  T chunk[kChunk];
  for (int64_t done = 0; done < n;) {
    int64_t take = n - done < kChunk ? n - done : kChunk;
    for (int64_t i = 0; i < take; ++i) chunk[i] = Swapped(values[done + i]);
    WriteRaw(f, chunk, static_cast<size_t>(take) * sizeof(T));
    done += take;
  }
}

// ---- the bytes ahead -----------------------------------------------------

// The chunk of a chunked window, for bodies long enough to pay for it on a
// stream that can seek back (a pipe cannot).
class ReadChunk {
 public:
  static constexpr int64_t kBytes = kBulkBytes;
  static constexpr int64_t kLeastValues = 16384;

  // None where the stream's own buffer is as large: its read-ahead serves as well.
  ReadChunk(FILE* f, int64_t values)
      : bytes_(values >= kLeastValues && StreamBufferBytes(f) < kBytes && RescueTell(f) >= 0
                   ? static_cast<unsigned char*>(malloc(kBytes))
                   : nullptr) {}
  ~ReadChunk() { free(bytes_); }
  ReadChunk(const ReadChunk&) = delete;
  ReadChunk& operator=(const ReadChunk&) = delete;

  unsigned char* Data() const { return bytes_; }
  size_t Capacity() const { return bytes_ != nullptr ? static_cast<size_t>(kBytes) : 0; }

 private:
  unsigned char* bytes_;
};

// A window onto the bytes that follow in a stream, for readers that take many
// values at once or parse a line where it stands. A plain window is the bytes
// the stream has already read ahead (none where the C library gives no view);
// a chunked window, for long bodies of a stream that can seek, reads large
// chunks of its own with fread. Release() sets the stream's position right
// after the bytes consumed (a chunked window hands back what it read past
// them), so the general readers, which also refill the stream and meet the end
// of the file, always run after it, and their messages name the right byte.
class ReadAhead {
 public:
  const unsigned char* p = nullptr;
  const unsigned char* end = nullptr;

  explicit ReadAhead(FILE* f) : f_(f) { Look(); }
  // Chunked when the chunk has bytes of its own; then empty until More().
  ReadAhead(FILE* f, const ReadChunk& chunk) : f_(f), chunk_(chunk.Data()), capacity_(chunk.Capacity()) {
    if (chunk_ != nullptr) p = end = chunk_;
    else Look();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Takes in what the stream holds now, after a general reader ran.
  void Look() {
    if (chunk_ != nullptr) return;
    p = end = nullptr;
#if defined(__GLIBC__)
    if (f_->_IO_read_ptr < f_->_IO_read_end) {
      p = reinterpret_cast<const unsigned char*>(f_->_IO_read_ptr);
      end = reinterpret_cast<const unsigned char*>(f_->_IO_read_end);
    }
#endif
  }

  // More bytes after end, keeping those from p on; false when none come (a
  // plain window never grows, a chunked one not at the end of the file).
  bool More() {
    if (chunk_ == nullptr) return false;
    size_t kept = static_cast<size_t>(end - p);
    if (kept == capacity_) return false;
    memmove(chunk_, p, kept);
    size_t got = fread_unlocked(chunk_ + kept, 1, capacity_ - kept, f_);
    p = chunk_;
    end = chunk_ + kept + got;
    return got > 0;
  }

  void Release() {
    if (chunk_ == nullptr) {
#if defined(__GLIBC__)
      if (p != nullptr) f_->_IO_read_ptr = reinterpret_cast<char*>(const_cast<unsigned char*>(p));
#endif
      return;
    }
    int64_t unread = end - p;
    p = end = chunk_;
    if (unread > 0 && RescueSeek(f_, -unread, SEEK_CUR) != 0)
      RescueThrowf("Read error at byte %" PRId64 ": %" PRId64 " bytes read ahead cannot be handed back.",
                   RescueTell(f_), unread);
  }

  // Bytes that surely hold a number line and the byte after it: a parse that
  // fails with this much in view is not waiting for more bytes.
  static constexpr int64_t kEnough = 64;
  bool NearEnd() const { return end - p < kEnough; }

 private:
  FILE* f_;
  unsigned char* chunk_ = nullptr;
  size_t capacity_ = 0;
};

// ---- text lines -----------------------------------------------------------

enum LineStatus { kLineRead, kLineCutByEnd, kLineMissing };

inline void ConsumeLineEnd(FILE* f, int first) {
  if (first != '\r' && first != '\n') return;
  int other = first == '\r' ? '\n' : '\r';
  if (RescuePeekChar(f) == other) getc_unlocked(f);
}

inline bool IsLineEnd(int ch) { return ch == '\n' || ch == '\r' || ch == 0; }

// The first CR or zero byte in [p, end), or end: a plain loop over short
// lines, cheaper there than two library calls.
inline const char* FirstCrOrZero(const char* p, const char* end) {
  if (end - p > 32) {
    const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(end - p)));
    const char* zero = static_cast<const char*>(memchr(p, '\0', static_cast<size_t>((cr ? cr : end) - p)));
    return zero != nullptr ? zero : cr != nullptr ? cr : end;
  }
  while (p != end && *p != '\r' && *p != '\0') ++p;
  return p;
}

// Where the line starting at p ends in the read-ahead, and where the next line
// starts; false when that is not certain from the bytes at hand (no line end
// in view, or an LF that is the last byte in view, whose CR partner may follow).
inline bool FindLineEnd(const char* p, const char* end, const char** lineEnd, const char** next) {
  const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  if (lf == nullptr) return false;
  // The first CR or zero byte before the LF ends the line there.
  const char* first = FirstCrOrZero(p, lf);
  if (first != lf && *first == '\0') return false;
  const char* cr = first != lf ? first : nullptr;
  if (cr != nullptr) {
    // The LF follows the CR, so the byte after the CR is in view.
    *lineEnd = cr;
    *next = cr + 1 + (cr[1] == '\n' ? 1 : 0);
    return true;
  }
  if (lf + 1 >= end) return false;
  *lineEnd = lf;
  *next = lf + 1 + (lf[1] == '\r' ? 1 : 0);
  return true;
}

// Skips the comment lines at the window's start whose ends are in view, as
// the line reader would; false when a comment's end is not in view.
inline bool SkipCommentsInPlace(ReadAhead& ahead) {
  while (ahead.p != ahead.end && *ahead.p == ';') {
    const char *lineEnd, *next;
    const char* p = reinterpret_cast<const char*>(ahead.p);
    if (!FindLineEnd(p, reinterpret_cast<const char*>(ahead.end), &lineEnd, &next)) return false;
    ahead.p = reinterpret_cast<const unsigned char*>(next);
  }
  return true;
}

// Reads one line into buffer (size >= 1), skipping comment lines. A line longer
// than size - 1 is cut and its rest skipped, so the next read starts on the next line.
inline LineStatus ReadTextLine(FILE* f, char* buffer, int64_t size) {
  // Fast path: a whole line already in the stream's buffer.
  ReadAhead ahead(f);
  SkipCommentsInPlace(ahead);
  if (ahead.p != ahead.end && *ahead.p != ';') {
    const char* p = reinterpret_cast<const char*>(ahead.p);
    const char *lineEnd, *next;
    if (FindLineEnd(p, reinterpret_cast<const char*>(ahead.end), &lineEnd, &next) && lineEnd - p < size) {
      size_t n = static_cast<size_t>(lineEnd - p);
      memcpy(buffer, p, n);
      buffer[n] = '\0';
      ahead.p = reinterpret_cast<const unsigned char*>(next);
      ahead.Release();
      return kLineRead;
    }
  }
  ahead.Release();
  int64_t stored = 0;
  bool started = false;
  for (;;) {
    int ch = getc_unlocked(f);
    if (ch == EOF) {
      buffer[stored] = '\0';
      return started ? kLineCutByEnd : kLineMissing;
    }
    if (!started && ch == ';') {
      do ch = getc_unlocked(f);
      while (ch != EOF && !IsLineEnd(ch));
      if (ch == EOF) {
        buffer[0] = '\0';
        return kLineMissing;
      }
      ConsumeLineEnd(f, ch);
      continue;
    }
    started = true;
    if (IsLineEnd(ch)) {
      ConsumeLineEnd(f, ch);
      buffer[stored] = '\0';
      return kLineRead;
    }
    if (stored < size - 1) {
      buffer[stored++] = static_cast<char>(ch);
      continue;
    }
    do ch = getc_unlocked(f);
    while (ch != EOF && !IsLineEnd(ch));
    buffer[stored] = '\0';
    if (ch == EOF) return kLineCutByEnd;
    ConsumeLineEnd(f, ch);
    return kLineRead;
  }
}

// A value line cut by the end of the file is damage too: writers end every line.
inline void ReadNumberLine(FILE* f, char* buffer, const char* what) {
  if (ReadTextLine(f, buffer, kNumberLine) != kLineRead) ThrowEnd(f, what);
}

// strtoll-like: leading blanks, a sign, decimal digits; saturates; 0 when there are none.
inline int64_t ParseInteger(const char* s) {
  while (isspace(static_cast<unsigned char>(*s))) ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  uint64_t value = 0;
  bool overflow = false;
  const uint64_t limit = negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1;
  for (; *s >= '0' && *s <= '9'; ++s) {
    uint64_t digit = static_cast<uint64_t>(*s - '0');
    if (value > (limit - digit) / 10) overflow = true;
    else value = value * 10 + digit;
  }
  if (overflow) value = limit;
  return negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
}

// The "%g" conversion: 0 when nothing parses.
template <typename T>
T ParseReal(const char* s) {
  while (isspace(static_cast<unsigned char>(*s))) ++s;
  const char* p = s;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
  if (!hex && *p != '-' && *p != '+') {
    T value{};
    auto result = std::from_chars(p, p + strlen(p), value, std::chars_format::general);
    if (result.ec == std::errc()) return negative ? -value : value;
    if (result.ec == std::errc::invalid_argument) return T(0);
  }
  // Hexadecimal and out-of-range texts: the C library's own conversion.
  if constexpr (sizeof(T) == sizeof(float)) return strtof(s, nullptr);
  else return strtod(s, nullptr);
}

// ---- number lines parsed in place --------------------------------------------

// A number line parsed where it stands between s and end, exactly as the line
// reader and ParseInteger or ParseReal would take it; answers where the next
// line starts. Null for every line that needs those: a comment, blanks, a
// '+', hexadecimal, text after the number, a value out of range, a line
// longer than a number line, or a line end not yet in view.
template <typename T>
const char* ParseNumberAt(const char* s, const char* end, T* out) {
  if constexpr (std::is_integral_v<T>) {
    int64_t value;
    const char* next = rescue_stream_detail::ParseTextInteger(s, end, &value);
    if (next != nullptr) *out = static_cast<T>(value);
    return next;
  } else {
    if (s == end || *s == ';') return nullptr;
    const char* limit = end - s > kNumberLine - 1 ? s + (kNumberLine - 1) : end;
    T value{};
    // from_chars takes a '-' as ParseReal does (rounding is symmetric, so the
    // value is the negated one) and refuses a second sign, which ParseReal
    // gives to the C library.
    const std::from_chars_result r = std::from_chars(s, limit, value, std::chars_format::general);
    if (r.ec != std::errc()) return nullptr;
    const char* next = r.ptr + 1 >= end ? nullptr : rescue_stream_detail::AfterLineEnd(r.ptr);
    if (next != nullptr) *out = value;
    return next;
  }
}

// The same in a window; false, with nothing consumed, where ParseNumberAt answers null.
template <typename T>
bool ParseNumberInPlace(ReadAhead& ahead, T* out) {
  const char* next =
      ParseNumberAt(reinterpret_cast<const char*>(ahead.p), reinterpret_cast<const char*>(ahead.end), out);
  if (next == nullptr) return false;
  ahead.p = reinterpret_cast<const unsigned char*>(next);
  return true;
}

// A number line taken straight from the bytes the stream has read ahead,
// where it stands first (no comment before it); false, with nothing taken,
// where ParseNumberAt answers null.
template <typename T>
bool TakeNumberAhead(FILE* f, T* out) {
  return rescue_stream_detail::TakeParsedAhead<T, ParseNumberAt<T>>(f, out);
}

// One number line: in place when it can be, else through the line reader.
// P is int64_t for the integer readers, float or double for the real ones.
template <typename P>
P ReadNumberText(FILE* f, const char* what) {
  P value;
  if (TakeNumberAhead(f, &value)) return value;
  ReadAhead ahead(f);
  if (SkipCommentsInPlace(ahead) && ParseNumberInPlace(ahead, &value)) {
    ahead.Release();
    return value;
  }
  ahead.Release();
  char line[kNumberLine];
  ReadNumberLine(f, line, what);
  if constexpr (std::is_floating_point_v<P>) return ParseReal<P>(line);
  else return ParseInteger(line);
}

// n number lines: in place while the window holds them, and one line at a
// time through the line reader where it does not.
template <typename P, typename T, typename Convert>
void ReadTextNumbers(FILE* f, T* out, int64_t n, const char* what, Convert convert) {
  ReadChunk chunk(f, n);
  ReadAhead ahead(f, chunk);
  for (int64_t i = 0; i < n;) {
    P value;
    if (ParseNumberInPlace(ahead, &value)) {
      out[i++] = convert(value);
      continue;
    }
    if (ahead.NearEnd() && ahead.More()) continue;
    ahead.Release();
    out[i++] = convert(ReadNumberText<P>(f, what));
    ahead.Look();
  }
  ahead.Release();
}

// The text readers' conversions of a parsed integer.
using rescue_stream_detail::Low32;
template <typename T>
T Same(T v) { return v; }

// ---- text writing ---------------------------------------------------------

inline void WriteText(FILE* f, const char* text, size_t length) { WriteRaw(f, text, length); }

template <typename T>
void WriteTextInteger(FILE* f, T value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *result.ptr++ = '\n';
  WriteText(f, buffer, static_cast<size_t>(result.ptr - buffer));
}

template <typename T>
void WriteTextReal(FILE* f, T value, int precision) {
  if (std::isnan(value)) {
    WriteText(f, "0\n", 2);
    return;
  }
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::general, precision);
  *result.ptr++ = '\n';
  WriteText(f, buffer, static_cast<size_t>(result.ptr - buffer));
}

[[noreturn]] inline void ThrowTooLargeToWrite() { RescueThrow("Model is too large to be written in 32 bit mode."); }

}  // namespace rescue_stream

#endif
