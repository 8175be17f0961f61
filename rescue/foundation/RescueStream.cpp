#include "RescueStream.h"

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

namespace {

constexpr int64_t kNumberLine = 50;  // number lines are at most 49 characters
constexpr int64_t kChunk = 8192;     // values converted per bulk step

// ---- raw bytes ------------------------------------------------------------

[[noreturn]] void ThrowEnd(FILE* f, const char* what) {
  if (ferror(f))
    RescueThrowf("Read error at byte %" PRId64 " while reading %s.", RescueTell(f), what);
  RescueThrowf("Unexpected end of file at byte %" PRId64 " while reading %s.", RescueTell(f), what);
}

void ReadRaw(FILE* f, void* data, size_t bytes, const char* what) {
  if (bytes == 0) return;
  if (fread_unlocked(data, 1, bytes, f) != bytes) ThrowEnd(f, what);
}

void WriteRaw(FILE* f, const void* data, size_t bytes) {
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

// n values of one width straight into the caller's buffer, swapped in place.
template <typename T>
void ReadBinaryArray(FILE* f, T* out, int64_t n, bool swap, const char* what) {
  if (n <= 0) return;
  if (!swap || sizeof(T) == 1) {
    ReadRaw(f, out, static_cast<size_t>(n) * sizeof(T), what);
    return;
  }
  // Swap each chunk while it is still in the cache.
  for (int64_t done = 0; done < n;) {
    int64_t take = n - done < kChunk ? n - done : kChunk;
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
  static constexpr int64_t kBytes = 256 * 1024;
  static constexpr int64_t kLeastValues = 16384;

  ReadChunk(FILE* f, int64_t values)
      : bytes_(values >= kLeastValues && RescueTell(f) >= 0 ? static_cast<unsigned char*>(malloc(kBytes)) : nullptr) {}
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

void ConsumeLineEnd(FILE* f, int first) {
  if (first != '\r' && first != '\n') return;
  int other = first == '\r' ? '\n' : '\r';
  if (RescuePeekChar(f) == other) getc_unlocked(f);
}

bool IsLineEnd(int ch) { return ch == '\n' || ch == '\r' || ch == 0; }

// Where the line starting at p ends in the read-ahead, and where the next line
// starts; false when that is not certain from the bytes at hand (no line end
// in view, or an LF that is the last byte in view, whose CR partner may follow).
bool FindLineEnd(const char* p, const char* end, const char** lineEnd, const char** next) {
  const char* lf = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
  if (lf == nullptr) return false;
  // The first CR or zero byte before the LF ends the line there.
  const char* cr = static_cast<const char*>(memchr(p, '\r', static_cast<size_t>(lf - p)));
  const char* zero = static_cast<const char*>(memchr(p, '\0', static_cast<size_t>((cr ? cr : lf) - p)));
  if (zero != nullptr) return false;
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

// Reads one line into buffer (size >= 1), skipping comment lines. A line longer
// than size - 1 is cut and its rest skipped, so the next read starts on the next line.
LineStatus ReadTextLine(FILE* f, char* buffer, int64_t size) {
  // Fast path: a whole line already in the stream's buffer.
  ReadAhead ahead(f);
  if (ahead.p != nullptr && *ahead.p != ';') {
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
void ReadNumberLine(FILE* f, char* buffer, const char* what) {
  if (ReadTextLine(f, buffer, kNumberLine) != kLineRead) ThrowEnd(f, what);
}

// strtoll-like: leading blanks, a sign, decimal digits; saturates; 0 when there are none.
int64_t ParseInteger(const char* s) {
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

// A number line parsed where it stands in the read-ahead, exactly as the line
// reader and ParseInteger or ParseReal would take it. False, with nothing
// consumed, for every line that needs those: a comment, blanks, a '+',
// hexadecimal, text after the number, a value out of range, a line longer
// than a number line, or a line end not yet in view.
template <typename T>
bool ParseNumberInPlace(ReadAhead& ahead, T* out) {
  const char* s = reinterpret_cast<const char*>(ahead.p);
  const char* end = reinterpret_cast<const char*>(ahead.end);
  if (s == end) return false;
  const char* limit = end - s > kNumberLine - 1 ? s + (kNumberLine - 1) : end;
  T value{};
  bool negative = false;
  std::from_chars_result r;
  if constexpr (std::is_floating_point_v<T>) {
    // ParseReal takes the sign off first and gives a second sign to the C library.
    const char* digits = s;
    if (*digits == '-') {
      negative = true;
      if (++digits < limit && (*digits == '-' || *digits == '+')) return false;
    }
    r = std::from_chars(digits, limit, value, std::chars_format::general);
  } else {
    r = std::from_chars(s, limit, value);
  }
  if (r.ec != std::errc()) return false;
  const char* q = r.ptr;
  if (q + 1 >= end || (*q != '\n' && *q != '\r')) return false;
  char other = *q == '\n' ? '\r' : '\n';
  ahead.p = reinterpret_cast<const unsigned char*>(q + 1 + (q[1] == other ? 1 : 0));
  *out = negative ? -value : value;
  return true;
}

// One number line: in place when it can be, else through the line reader.
// P is int64_t for the integer readers, float or double for the real ones.
template <typename P>
P ReadNumberText(FILE* f, const char* what) {
  ReadAhead ahead(f);
  P value;
  if (ParseNumberInPlace(ahead, &value)) {
    ahead.Release();
    return value;
  }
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
int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }
template <typename T>
T Same(T v) { return v; }

// ---- text writing ---------------------------------------------------------

void WriteText(FILE* f, const char* text, size_t length) { WriteRaw(f, text, length); }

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

[[noreturn]] void ThrowTooLargeToWrite() { RescueThrow("Model is too large to be written in 32 bit mode."); }

// ---- element kinds of the run-length code -----------------------------------

// k stored values of type S at p, converted to T, swapped when asked.
template <typename S, typename T>
void LoadStored(const unsigned char* p, T* out, uint64_t k, bool swap) {
  if (swap) {
    for (uint64_t i = 0; i < k; ++i) {
      S s;
      memcpy(&s, p + i * sizeof(S), sizeof(S));
      out[i] = static_cast<T>(Swapped(s));
    }
  } else {
    for (uint64_t i = 0; i < k; ++i) {
      S s;
      memcpy(&s, p + i * sizeof(S), sizeof(S));
      out[i] = static_cast<T>(s);
    }
  }
}

// Each kind gives, besides its readers and writers, the width of one stored
// binary value (0 where its readers read nothing) and the decoding of stored
// values taken from the stream's read-ahead.

struct FloatKind {
  using T = float;
  using Parsed = float;  // what a text line is parsed as
  static T FromText(Parsed v) { return v; }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteFloat(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag && c->FileVersion > 5) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteFloat(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadFloat(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (!c->BinaryFlag) {
      ReadTextNumbers<float>(f, v, n, "a float", Same<float>);
    } else if (c->ReadFileVersion > 5) {
      ReadBinaryArray(f, v, n, c->SwapBinaryValues, "float values");
    } else {
      double chunk[kChunk];
      for (int64_t done = 0; done < n;) {
        int64_t take = n - done < kChunk ? n - done : kChunk;
        ReadBinaryArray(f, chunk, take, c->SwapBinaryValues, "float values");
        for (int64_t i = 0; i < take; ++i) v[done + i] = static_cast<float>(chunk[i]);
        done += take;
      }
    }
  }
  static int64_t StoredBytes(RescueContext* c) { return c->ReadFileVersion > 5 ? 4 : 8; }
  static void Load(RescueContext* c, const unsigned char* p, T* v, uint64_t k) {
    if (c->ReadFileVersion > 5) LoadStored<float>(p, v, k, c->SwapBinaryValues);
    else LoadStored<double>(p, v, k, c->SwapBinaryValues);
  }
};

struct DoubleKind {
  using T = double;
  using Parsed = double;
  static T FromText(Parsed v) { return v; }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteDouble(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteDouble(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadDouble(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (c->BinaryFlag) ReadBinaryArray(f, v, n, c->SwapBinaryValues, "double values");
    else ReadTextNumbers<double>(f, v, n, "a double", Same<double>);
  }
  static int64_t StoredBytes(RescueContext*) { return 8; }
  static void Load(RescueContext* c, const unsigned char* p, T* v, uint64_t k) {
    LoadStored<double>(p, v, k, c->SwapBinaryValues);
  }
};

struct IntKind {
  using T = int32_t;
  using Parsed = int64_t;
  static T FromText(Parsed v) { return Low32(v); }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteInt(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInts(c, f, v, n); }
  static int64_t StoredBytes(RescueContext*) { return 4; }
  static void Load(RescueContext* c, const unsigned char* p, T* v, uint64_t k) {
    LoadStored<int32_t>(p, v, k, c->SwapBinaryValues);
  }
};

struct Int64Kind {
  using T = int64_t;
  using Parsed = int64_t;
  static T FromText(Parsed v) { return Low32(v); }
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt64(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) { RescueWriteInt64s(c, f, v, n); }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt64(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInt64s(c, f, v, n); }
  static int64_t StoredBytes(RescueContext* c) { return c->IntWidth == 8 || c->IntWidth == 4 ? c->IntWidth : 0; }
  static void Load(RescueContext* c, const unsigned char* p, T* v, uint64_t k) {
    if (c->IntWidth == 8) LoadStored<int64_t>(p, v, k, c->IntSwap);
    else LoadStored<int32_t>(p, v, k, c->IntSwap);
  }
};

template <typename K>
void WriteRuns(RescueContext* c, FILE* f, const typename K::T* v, int64_t n, int16_t runLength) {
  if (!runLength) {
    K::WriteMany(c, f, v, n);
    return;
  }
  int64_t a = 0;
  while (a < n) {
    int64_t b = a + 1;
    while (b < n && v[b] == v[a]) ++b;
    int64_t r = b - a;
    if (r >= 2) {
      if (r <= 250) {
        RescueWriteByte(c, f, static_cast<uint8_t>(r));
      } else {
        RescueWriteByte(c, f, 255);
        RescueWriteRunCount(c, f, static_cast<uint64_t>(r));
      }
      K::WriteOne(c, f, v[a]);
      a = b;
      continue;
    }
    if (a == n - 1) {
      RescueWriteByte(c, f, 1);
      K::WriteOne(c, f, v[a]);
      return;
    }
    b = a + 1;
    while (b < n && !(v[b] == v[b - 1])) ++b;
    int64_t end = b < n ? b - 1 : n;
    int64_t m = end - a;
    if (m == 1) {
      RescueWriteByte(c, f, 1);
    } else if (m <= 250) {
      RescueWriteByte(c, f, 253);
      RescueWriteByte(c, f, static_cast<uint8_t>(m));
    } else {
      RescueWriteByte(c, f, 254);
      RescueWriteRunCount(c, f, static_cast<uint64_t>(m));
    }
    K::WriteMany(c, f, v + a, m);
    a = end;
  }
}

[[noreturn]] void ThrowOverfill(FILE* f, uint64_t group, int64_t left) {
  RescueThrowf("Damaged run-length data at byte %" PRId64 ": a group of %" PRIu64
               " values passes the %" PRId64 " values still to be filled.",
               RescueTell(f), group, left);
}

// One group through the single readers, from value `filled` on; returns the
// values filled then. This is the general path: it refills the stream's
// buffer, and it meets the end of the file where the file ends.
template <typename K>
int64_t ReadGroup(RescueContext* c, FILE* f, typename K::T* v, int64_t n, int64_t filled) {
  uint8_t code = 0;
  RescueReadByte(c, f, &code);
  int64_t left = n - filled;
  if (code == 253 || code == 254) {
    uint64_t k = 0;
    if (code == 253) {
      uint8_t small = 0;
      RescueReadByte(c, f, &small);
      k = small;
    } else {
      RescueReadRunCount(c, f, &k);
    }
    if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
    K::ReadMany(c, f, v + filled, static_cast<int64_t>(k));
    return filled + static_cast<int64_t>(k);
  }
  uint64_t k = code;
  if (code == 255) RescueReadRunCount(c, f, &k);
  if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
  typename K::T value{};
  K::ReadOne(c, f, &value);
  std::fill_n(v + filled, k, value);
  return filled + static_cast<int64_t>(k);
}

// Binary groups decoded where they lie in the window, from value `filled` on,
// until one does not lie there whole and no more bytes come; returns the
// values filled then. A literal list longer than the window is read straight
// into place. A group that passes the values still to be filled is refused at
// the byte where the general path refuses it.
template <typename K>
int64_t DecodeInView(RescueContext* c, FILE* f, ReadAhead& ahead, typename K::T* v, int64_t n, int64_t filled,
                     int64_t stored) {
  const int64_t countBytes = c->RunCountWidth;
  const bool countSwap = c->RunCountSwap;
  while (filled < n) {
    const unsigned char* p = ahead.p;
    const unsigned char* end = ahead.end;
    if (p == end) {
      if (ahead.More()) continue;
      break;
    }
    unsigned code = p[0];
    uint64_t k = code;
    int64_t head = 1;
    if (code == 253) head = 2;
    else if (code >= 254) head = 1 + countBytes;
    bool literal = code == 253 || code == 254;
    // The header, and a run's value, whole in view.
    if (end - p < head + (literal ? 0 : stored)) {
      if (ahead.More()) continue;
      break;
    }
    if (code == 253) k = p[1];
    else if (code >= 254 && countBytes == 8) LoadStored<uint64_t>(p + 1, &k, 1, countSwap);
    else if (code >= 254) LoadStored<uint32_t>(p + 1, &k, 1, countSwap);
    const unsigned char* values = p + head;
    int64_t left = n - filled;
    if (k > static_cast<uint64_t>(left)) {
      ahead.p = values;
      ahead.Release();
      ThrowOverfill(f, k, left);
    }
    if (!literal) {
      typename K::T value;
      K::Load(c, values, &value, 1);
      std::fill_n(v + filled, k, value);
      ahead.p = values + stored;
      filled += static_cast<int64_t>(k);
      continue;
    }
    uint64_t inView = static_cast<uint64_t>((end - values) / stored);
    if (inView < k && k <= static_cast<uint64_t>(ReadChunk::kBytes / 2 / stored) && ahead.More()) continue;
    uint64_t now = inView < k ? inView : k;
    K::Load(c, values, v + filled, now);
    ahead.p = values + now * static_cast<uint64_t>(stored);
    if (now < k) {
      ahead.Release();
      K::ReadMany(c, f, v + filled + now, static_cast<int64_t>(k - now));
      ahead.Look();
    }
    filled += static_cast<int64_t>(k);
  }
  return filled;
}

// The same for text groups: each line parsed where it stands. A group whose
// code, count or run value needs the line reader is left whole to the general
// path; a literal list goes on through the text array reader where one of its
// values needs it.
template <typename K>
int64_t DecodeTextInView(RescueContext* c, FILE* f, ReadAhead& ahead, typename K::T* v, int64_t n, int64_t filled) {
  while (filled < n) {
    const unsigned char* group = ahead.p;
    int64_t parsed = 0;
    uint8_t code = 0;
    uint64_t k = 0;
    typename K::Parsed value;
    bool whole = ParseNumberInPlace(ahead, &parsed);
    if (whole) {
      code = static_cast<uint8_t>(parsed);
      k = code;
      if (code >= 253) {
        whole = ParseNumberInPlace(ahead, &parsed);
        k = code == 253 ? static_cast<uint8_t>(parsed) : static_cast<uint64_t>(parsed);
      }
    }
    bool literal = code == 253 || code == 254;
    if (whole && !literal) whole = ParseNumberInPlace(ahead, &value);
    if (!whole) {
      ahead.p = group;
      if (ahead.NearEnd() && ahead.More()) continue;
      break;
    }
    int64_t left = n - filled;
    if (k > static_cast<uint64_t>(left)) {
      if (literal) {
        ahead.Release();
        ThrowOverfill(f, k, left);
      }
      // A run is refused before its value is read: the general path does that.
      ahead.p = group;
      break;
    }
    if (!literal) {
      std::fill_n(v + filled, k, K::FromText(value));
      filled += static_cast<int64_t>(k);
      continue;
    }
    for (uint64_t e = 0; e < k;) {
      if (ParseNumberInPlace(ahead, &value)) {
        v[filled + static_cast<int64_t>(e++)] = K::FromText(value);
        continue;
      }
      if (ahead.NearEnd() && ahead.More()) continue;
      ahead.Release();
      K::ReadMany(c, f, v + filled + static_cast<int64_t>(e), static_cast<int64_t>(k - e));
      ahead.Look();
      break;
    }
    filled += static_cast<int64_t>(k);
  }
  return filled;
}

template <typename K>
void ReadRuns(RescueContext* c, FILE* f, typename K::T* v, int64_t n, int16_t runLength) {
  if (n <= 0) return;
  if (!runLength) {
    K::ReadMany(c, f, v, n);
    return;
  }
  // The binary bulk path needs the widths whose readers read something.
  int64_t stored = c->RunCountWidth == 4 || c->RunCountWidth == 8 ? K::StoredBytes(c) : 0;
  bool bulk = !c->BinaryFlag || stored > 0;
  ReadChunk chunk(f, bulk ? n : 0);
  ReadAhead ahead(f, chunk);
  int64_t filled = 0;
  while (filled < n) {
    int64_t before = filled;
    if (!c->BinaryFlag) filled = DecodeTextInView<K>(c, f, ahead, v, n, filled);
    else if (stored > 0) filled = DecodeInView<K>(c, f, ahead, v, n, filled, stored);
    if (filled != before) continue;
    // A group across the end of the file, none in view, or one for the general path.
    ahead.Release();
    filled = ReadGroup<K>(c, f, v, n, filled);
    ahead.Look();
  }
  ahead.Release();
}

}  // namespace

void RescueSwapBytes(void* data, int64_t byteCount) {
  unsigned char* p = static_cast<unsigned char*>(data);
  for (int64_t i = 0, j = byteCount - 1; i < j; ++i, --j) {
    unsigned char t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

// ---- single writers -----------------------------------------------------------

void RescueWriteByte(RescueContext* c, FILE* f, uint8_t value) {
  if (c->BinaryFlag) WriteRaw(f, &value, 1);
  else WriteTextInteger(f, static_cast<unsigned>(value));
}

void RescueWriteUShort(RescueContext* c, FILE* f, uint16_t value) {
  if (c->BinaryFlag) WriteBinary(f, value, c->SwapBinaryValues);
  else WriteTextInteger(f, static_cast<unsigned>(value));
}

void RescueWriteFlag(RescueContext* c, FILE* f, int16_t value) {
  if (c->BinaryFlag) WriteBinary(f, value, c->SwapBinaryValues);
  else WriteTextInteger(f, static_cast<int>(value));
}

void RescueWriteInt(RescueContext* c, FILE* f, int32_t value) {
  if (c->BinaryFlag) WriteBinary(f, value, c->SwapBinaryValues);
  else WriteTextInteger(f, value);
}

void RescueWriteInt64(RescueContext* c, FILE* f, int64_t value) {
  if (!c->BinaryFlag) {
    // The text reader takes 32 bits: a wider value would read back changed.
    if (value < INT32_MIN || value > INT32_MAX) ThrowTooLargeToWrite();
    WriteTextInteger(f, value);
  } else if (c->IntWidth == 4) {
    if (value < -2147483647LL || value > 2147483647LL) ThrowTooLargeToWrite();
    WriteBinary(f, static_cast<int32_t>(value), c->IntSwap);
  } else if (c->IntWidth == 8) {
    WriteBinary(f, value, c->IntSwap);
  }
}

void RescueWriteRunCount(RescueContext* c, FILE* f, uint64_t value) {
  if (!c->BinaryFlag) {
    if (value > static_cast<uint64_t>(INT64_MAX)) ThrowTooLargeToWrite();
    WriteTextInteger(f, value);
  } else if (c->RunCountWidth == 4) {
    if (value > 4294967295ULL) ThrowTooLargeToWrite();
    WriteBinary(f, static_cast<uint32_t>(value), c->RunCountSwap);
  } else if (c->RunCountWidth == 8) {
    WriteBinary(f, value, c->RunCountSwap);
  }
}

void RescueWriteFloat(RescueContext* c, FILE* f, float value) {
  if (!c->BinaryFlag) WriteTextReal(f, value, 9);
  // Files of version 5 or earlier hold floats as doubles; the reader expects that.
  else if (c->FileVersion <= 5) WriteBinary(f, static_cast<double>(value), c->SwapBinaryValues);
  else WriteBinary(f, value, c->SwapBinaryValues);
}

void RescueWriteDouble(RescueContext* c, FILE* f, double value) {
  if (c->BinaryFlag) WriteBinary(f, value, c->SwapBinaryValues);
  else WriteTextReal(f, value, 15);
}

void RescueCheckStringRecordLength(uint64_t length) {
  if (length >= 65535)
    RescueThrowf("A text of %" PRIu64 " bytes is too long for a binary string record (at most 65534).", length);
}

void RescueWriteStringRecord(RescueContext* c, FILE* f, const char* text) {
  size_t length = strlen(text);
  if (!c->BinaryFlag) {
    WriteText(f, text, length);
    WriteText(f, "\n", 1);
    return;
  }
  RescueCheckStringRecordLength(length);
  WriteBinary(f, static_cast<uint16_t>(length + 1), c->SwapBinaryValues);
  WriteRaw(f, text, length + 1);
}

void RescueWriteString(RescueContext* c, FILE* f, const char* text) {
  if (c->BinaryFlag && text[0] == ';') return;  // comments exist only in text files
  RescueWriteStringRecord(c, f, text);
}

void RescueWriteDataString(RescueContext* c, FILE* f, const char* text) {
  if (text[0] == ';')
    RescueThrowf("The text \"%.60s\" starts with ';' and cannot be stored: it would read back as a comment.", text);
  RescueWriteStringRecord(c, f, text);
}

// ---- array writers ------------------------------------------------------------

void RescueWriteBytes(RescueContext* c, FILE* f, const uint8_t* values, int64_t n) {
  if (c->BinaryFlag) WriteBinaryArray(f, values, n, false);
  else for (int64_t i = 0; i < n; ++i) RescueWriteByte(c, f, values[i]);
}

void RescueWriteUShorts(RescueContext* c, FILE* f, const uint16_t* values, int64_t n) {
  if (c->BinaryFlag) WriteBinaryArray(f, values, n, c->SwapBinaryValues);
  else for (int64_t i = 0; i < n; ++i) RescueWriteUShort(c, f, values[i]);
}

void RescueWriteUInts(RescueContext* c, FILE* f, const uint32_t* values, int64_t n) {
  if (c->BinaryFlag) WriteBinaryArray(f, values, n, c->SwapBinaryValues);
  else for (int64_t i = 0; i < n; ++i) WriteTextInteger(f, values[i]);
}

void RescueWriteInt64s(RescueContext* c, FILE* f, const int64_t* values, int64_t n) {
  if (c->BinaryFlag && c->IntWidth == 8) {
    WriteBinaryArray(f, values, n, c->IntSwap);
    return;
  }
  for (int64_t i = 0; i < n; ++i) RescueWriteInt64(c, f, values[i]);
}

// ---- single readers -----------------------------------------------------------

void RescueReadByte(RescueContext* c, FILE* f, uint8_t* out) {
  if (c->BinaryFlag) {
    int ch = getc_unlocked(f);
    if (ch == EOF) ThrowEnd(f, "a byte");
    *out = static_cast<uint8_t>(ch);
    return;
  }
  *out = static_cast<uint8_t>(ReadNumberText<int64_t>(f, "a byte"));
}

void RescueReadUShort(RescueContext* c, FILE* f, uint16_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<uint16_t>(f, c->SwapBinaryValues, "a 16-bit value");
    return;
  }
  *out = static_cast<uint16_t>(ReadNumberText<int64_t>(f, "a 16-bit value"));
}

void RescueReadFlag(RescueContext* c, FILE* f, int16_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<int16_t>(f, c->SwapBinaryValues, "a flag");
    return;
  }
  char line[kNumberLine];
  ReadNumberLine(f, line, "a flag");
  *out = line[0] == '1' ? 1 : 0;
}

void RescueReadInt(RescueContext* c, FILE* f, int32_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<int32_t>(f, c->SwapBinaryValues, "an integer");
    return;
  }
  *out = Low32(ReadNumberText<int64_t>(f, "an integer"));
}

void RescueReadInt64(RescueContext* c, FILE* f, int64_t* out) {
  if (!c->BinaryFlag) {
    *out = Low32(ReadNumberText<int64_t>(f, "a 64-bit integer"));
  } else if (c->IntWidth == 8) {
    *out = ReadBinary<int64_t>(f, c->IntSwap, "a 64-bit integer");
  } else if (c->IntWidth == 4) {
    *out = ReadBinary<int32_t>(f, c->IntSwap, "a 64-bit integer");
  }
}

void RescueReadRunCount(RescueContext* c, FILE* f, uint64_t* out) {
  if (!c->BinaryFlag) {
    *out = static_cast<uint64_t>(ReadNumberText<int64_t>(f, "a run count"));
  } else if (c->RunCountWidth == 8) {
    *out = ReadBinary<uint64_t>(f, c->RunCountSwap, "a run count");
  } else if (c->RunCountWidth == 4) {
    *out = ReadBinary<uint32_t>(f, c->RunCountSwap, "a run count");
  }
}

void RescueReadFloat(RescueContext* c, FILE* f, float* out) {
  if (!c->BinaryFlag) {
    *out = ReadNumberText<float>(f, "a float");
  } else if (c->ReadFileVersion <= 5) {
    *out = static_cast<float>(ReadBinary<double>(f, c->SwapBinaryValues, "a float"));
  } else {
    *out = ReadBinary<float>(f, c->SwapBinaryValues, "a float");
  }
}

void RescueReadDouble(RescueContext* c, FILE* f, double* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<double>(f, c->SwapBinaryValues, "a double");
    return;
  }
  *out = ReadNumberText<double>(f, "a double");
}

namespace {

// Binary string record; the buffer always ends with a zero.
void ReadStringRecord(RescueContext* c, FILE* f, char* buffer, int64_t size) {
  uint16_t length = ReadBinary<uint16_t>(f, c->SwapBinaryValues, "a string record");
  if (length <= size) {
    ReadRaw(f, buffer, length, "a string record");
    if (length == 0) buffer[0] = '\0';
    else if (length < size) buffer[length] = '\0';
    else buffer[size - 1] = '\0';
    return;
  }
  ReadRaw(f, buffer, static_cast<size_t>(size), "a string record");
  buffer[size - 1] = '\0';
  char skip[256];
  for (int64_t left = length - size; left > 0;) {
    int64_t take = left < 256 ? left : 256;
    ReadRaw(f, skip, static_cast<size_t>(take), "a string record");
    left -= take;
  }
}

}  // namespace

char* RescueReadLine(RescueContext* c, FILE* f, char* buffer, int64_t size) {
  if (buffer == nullptr || size < 1) return nullptr;
  if (c->BinaryFlag) {
    ReadStringRecord(c, f, buffer, size);
    return buffer;
  }
  return ReadTextLine(f, buffer, size) == kLineRead ? buffer : nullptr;
}

char* RescueReadLineOrThrow(RescueContext* c, FILE* f, char* buffer, int64_t size) {
  if (buffer == nullptr || size < 1) RescueThrow("No room to read a line into.");
  if (c->BinaryFlag) {
    ReadStringRecord(c, f, buffer, size);
    return buffer;
  }
  if (ReadTextLine(f, buffer, size) != kLineRead) ThrowEnd(f, "a line of text");
  return buffer;
}

// ---- array readers ------------------------------------------------------------

void RescueReadBytes(RescueContext* c, FILE* f, uint8_t* out, int64_t n) {
  if (c->BinaryFlag) ReadBinaryArray(f, out, n, false, "bytes");
  else ReadTextNumbers<int64_t>(f, out, n, "a byte", [](int64_t v) { return static_cast<uint8_t>(v); });
}

void RescueReadUShorts(RescueContext* c, FILE* f, uint16_t* out, int64_t n) {
  if (c->BinaryFlag) ReadBinaryArray(f, out, n, c->SwapBinaryValues, "16-bit values");
  else ReadTextNumbers<int64_t>(f, out, n, "a 16-bit value", [](int64_t v) { return static_cast<uint16_t>(v); });
}

void RescueReadInts(RescueContext* c, FILE* f, int32_t* out, int64_t n) {
  if (c->BinaryFlag) ReadBinaryArray(f, out, n, c->SwapBinaryValues, "integers");
  else ReadTextNumbers<int64_t>(f, out, n, "an integer", Low32);
}

void RescueReadInt64s(RescueContext* c, FILE* f, int64_t* out, int64_t n) {
  if (n <= 0) return;
  if (!c->BinaryFlag) {
    ReadTextNumbers<int64_t>(f, out, n, "a 64-bit integer", [](int64_t v) { return static_cast<int64_t>(Low32(v)); });
  } else if (c->IntWidth == 8) {
    ReadBinaryArray(f, out, n, c->IntSwap, "64-bit integers");
  } else if (c->IntWidth == 4) {
    int32_t chunk[kChunk];
    for (int64_t done = 0; done < n;) {
      int64_t take = n - done < kChunk ? n - done : kChunk;
      ReadBinaryArray(f, chunk, take, c->IntSwap, "64-bit integers");
      for (int64_t i = 0; i < take; ++i) out[done + i] = chunk[i];
      done += take;
    }
  }
}

// ---- run-length arrays --------------------------------------------------------

void RescueWriteRunLengthFloats(RescueContext* c, FILE* f, const float* v, int64_t n, int16_t rl) { WriteRuns<FloatKind>(c, f, v, n, rl); }
void RescueWriteRunLengthDoubles(RescueContext* c, FILE* f, const double* v, int64_t n, int16_t rl) { WriteRuns<DoubleKind>(c, f, v, n, rl); }
void RescueWriteRunLengthInt64s(RescueContext* c, FILE* f, const int64_t* v, int64_t n, int16_t rl) { WriteRuns<Int64Kind>(c, f, v, n, rl); }
void RescueWriteRunLengthInts(RescueContext* c, FILE* f, const int32_t* v, int64_t n, int16_t rl) { WriteRuns<IntKind>(c, f, v, n, rl); }
void RescueReadRunLengthFloats(RescueContext* c, FILE* f, float* v, int64_t n, int16_t rl) { ReadRuns<FloatKind>(c, f, v, n, rl); }
void RescueReadRunLengthDoubles(RescueContext* c, FILE* f, double* v, int64_t n, int16_t rl) { ReadRuns<DoubleKind>(c, f, v, n, rl); }
void RescueReadRunLengthInt64s(RescueContext* c, FILE* f, int64_t* v, int64_t n, int16_t rl) { ReadRuns<Int64Kind>(c, f, v, n, rl); }
void RescueReadRunLengthInts(RescueContext* c, FILE* f, int32_t* v, int64_t n, int16_t rl) { ReadRuns<IntKind>(c, f, v, n, rl); }

void RescueCheckStoredCount(RescueContext* c, FILE* f, int64_t count, int64_t binaryItemBytes, const char* what) {
  if (count < 0)
    RescueThrowf("Damaged file at byte %" PRId64 ": the %s is negative (%" PRId64 ").", RescueTell(f), what, count);
  int64_t itemBytes = c->BinaryFlag && binaryItemBytes > 1 ? binaryItemBytes : 1;
  if (count <= RescueBufferedBytes(f) / itemBytes) return;
  int64_t left = RescueBytesLeft(f);
  if (count > left / itemBytes)
    RescueThrowf("Damaged file at byte %" PRId64 ": the %s of %" PRId64 " needs more than the %" PRId64
                 " bytes left.",
                 RescueTell(f), what, count, left);
}
