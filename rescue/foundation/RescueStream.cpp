#include "RescueStream.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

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

// ---- text lines -----------------------------------------------------------

enum LineStatus { kLineRead, kLineCutByEnd, kLineMissing };

void ConsumeLineEnd(FILE* f, int first) {
  if (first != '\r' && first != '\n') return;
  int other = first == '\r' ? '\n' : '\r';
  if (RescuePeekChar(f) == other) getc_unlocked(f);
}

bool IsLineEnd(int ch) { return ch == '\n' || ch == '\r' || ch == 0; }

// Reads one line into buffer (size >= 1), skipping comment lines. A line longer
// than size - 1 is cut and its rest skipped, so the next read starts on the next line.
LineStatus ReadTextLine(FILE* f, char* buffer, int64_t size) {
#if defined(__GLIBC__)
  // Fast path: a whole LF-ended line already in the stream's buffer, with the
  // character after it there too (to see a CR that pairs with the LF).
  {
    const char* p = f->_IO_read_ptr;
    const char* end = f->_IO_read_end;
    if (p < end && *p != ';') {
      const char* q = p;
      while (q < end && *q != '\n' && *q != '\r' && *q != '\0') ++q;
      if (q + 1 < end && *q == '\n' && q - p < size) {
        size_t n = static_cast<size_t>(q - p);
        memcpy(buffer, p, n);
        buffer[n] = '\0';
        f->_IO_read_ptr = const_cast<char*>(q + 1 + (q[1] == '\r' ? 1 : 0));
        return kLineRead;
      }
    }
  }
#endif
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

struct FloatKind {
  using T = float;
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteFloat(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag && c->FileVersion > 5) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteFloat(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadFloat(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (!c->BinaryFlag) {
      for (int64_t i = 0; i < n; ++i) RescueReadFloat(c, f, v + i);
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
};

struct DoubleKind {
  using T = double;
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteDouble(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteDouble(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadDouble(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) {
    if (c->BinaryFlag) ReadBinaryArray(f, v, n, c->SwapBinaryValues, "double values");
    else for (int64_t i = 0; i < n; ++i) RescueReadDouble(c, f, v + i);
  }
};

struct IntKind {
  using T = int32_t;
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) {
    if (c->BinaryFlag) WriteBinaryArray(f, v, n, c->SwapBinaryValues);
    else for (int64_t i = 0; i < n; ++i) RescueWriteInt(c, f, v[i]);
  }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInts(c, f, v, n); }
};

struct Int64Kind {
  using T = int64_t;
  static void WriteOne(RescueContext* c, FILE* f, T v) { RescueWriteInt64(c, f, v); }
  static void WriteMany(RescueContext* c, FILE* f, const T* v, int64_t n) { RescueWriteInt64s(c, f, v, n); }
  static void ReadOne(RescueContext* c, FILE* f, T* v) { RescueReadInt64(c, f, v); }
  static void ReadMany(RescueContext* c, FILE* f, T* v, int64_t n) { RescueReadInt64s(c, f, v, n); }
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

template <typename K>
void ReadRuns(RescueContext* c, FILE* f, typename K::T* v, int64_t n, int16_t runLength) {
  if (n <= 0) return;
  if (!runLength) {
    K::ReadMany(c, f, v, n);
    return;
  }
  int64_t filled = 0;
  while (filled < n) {
    uint8_t code = 0;
    RescueReadByte(c, f, &code);
    int64_t left = n - filled;
    if (code == 253 || code == 254) {
      uint64_t k;
      if (code == 253) {
        uint8_t small = 0;
        RescueReadByte(c, f, &small);
        k = small;
      } else {
        RescueReadRunCount(c, f, &k);
      }
      if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
      K::ReadMany(c, f, v + filled, static_cast<int64_t>(k));
      filled += static_cast<int64_t>(k);
    } else {
      uint64_t k = code;
      if (code == 255) RescueReadRunCount(c, f, &k);
      if (k > static_cast<uint64_t>(left)) ThrowOverfill(f, k, left);
      typename K::T value{};
      K::ReadOne(c, f, &value);
      for (uint64_t i = 0; i < k; ++i) v[filled + static_cast<int64_t>(i)] = value;
      filled += static_cast<int64_t>(k);
    }
  }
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
  char line[kNumberLine];
  ReadNumberLine(f, line, "a byte");
  *out = static_cast<uint8_t>(ParseInteger(line));
}

void RescueReadUShort(RescueContext* c, FILE* f, uint16_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<uint16_t>(f, c->SwapBinaryValues, "a 16-bit value");
    return;
  }
  char line[kNumberLine];
  ReadNumberLine(f, line, "a 16-bit value");
  *out = static_cast<uint16_t>(ParseInteger(line));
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
  char line[kNumberLine];
  ReadNumberLine(f, line, "an integer");
  *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ParseInteger(line))));
}

void RescueReadInt64(RescueContext* c, FILE* f, int64_t* out) {
  if (!c->BinaryFlag) {
    char line[kNumberLine];
    ReadNumberLine(f, line, "a 64-bit integer");
    *out = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ParseInteger(line))));
  } else if (c->IntWidth == 8) {
    *out = ReadBinary<int64_t>(f, c->IntSwap, "a 64-bit integer");
  } else if (c->IntWidth == 4) {
    *out = ReadBinary<int32_t>(f, c->IntSwap, "a 64-bit integer");
  }
}

void RescueReadRunCount(RescueContext* c, FILE* f, uint64_t* out) {
  if (!c->BinaryFlag) {
    char line[kNumberLine];
    ReadNumberLine(f, line, "a run count");
    *out = static_cast<uint64_t>(ParseInteger(line));
  } else if (c->RunCountWidth == 8) {
    *out = ReadBinary<uint64_t>(f, c->RunCountSwap, "a run count");
  } else if (c->RunCountWidth == 4) {
    *out = ReadBinary<uint32_t>(f, c->RunCountSwap, "a run count");
  }
}

void RescueReadFloat(RescueContext* c, FILE* f, float* out) {
  if (!c->BinaryFlag) {
    char line[kNumberLine];
    ReadNumberLine(f, line, "a float");
    *out = ParseReal<float>(line);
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
  char line[kNumberLine];
  ReadNumberLine(f, line, "a double");
  *out = ParseReal<double>(line);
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
  else for (int64_t i = 0; i < n; ++i) RescueReadByte(c, f, out + i);
}

void RescueReadUShorts(RescueContext* c, FILE* f, uint16_t* out, int64_t n) {
  if (c->BinaryFlag) ReadBinaryArray(f, out, n, c->SwapBinaryValues, "16-bit values");
  else for (int64_t i = 0; i < n; ++i) RescueReadUShort(c, f, out + i);
}

void RescueReadInts(RescueContext* c, FILE* f, int32_t* out, int64_t n) {
  if (c->BinaryFlag) ReadBinaryArray(f, out, n, c->SwapBinaryValues, "integers");
  else for (int64_t i = 0; i < n; ++i) RescueReadInt(c, f, out + i);
}

void RescueReadInt64s(RescueContext* c, FILE* f, int64_t* out, int64_t n) {
  if (n <= 0) return;
  if (!c->BinaryFlag) {
    for (int64_t i = 0; i < n; ++i) RescueReadInt64(c, f, out + i);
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
