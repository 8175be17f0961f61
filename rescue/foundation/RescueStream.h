// Writers and readers of every primitive value in the text form (one value a
// line, ";" comment lines) and the binary form (raw values, byte-swapped per
// the context), and the one-shot run-length code of value arrays.
//
// Readers throw a message at the end of the file or on a read error; only
// RescueReadLine answers null there, as its callers expect.
#ifndef RESCUE_STREAM_H
#define RESCUE_STREAM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "RescueContext.h"

void RescueSwapBytes(void* data, int64_t byteCount);

// Writers.
void RescueWriteByte(RescueContext* c, FILE* f, uint8_t value);
void RescueWriteUShort(RescueContext* c, FILE* f, uint16_t value);
void RescueWriteFlag(RescueContext* c, FILE* f, int16_t value);
void RescueWriteInt(RescueContext* c, FILE* f, int32_t value);
void RescueWriteInt64(RescueContext* c, FILE* f, int64_t value);
void RescueWriteRunCount(RescueContext* c, FILE* f, uint64_t value);
void RescueWriteFloat(RescueContext* c, FILE* f, float value);
void RescueWriteDouble(RescueContext* c, FILE* f, double value);
// A text that starts with ";" is a comment: a line in the text form, nothing in binary.
void RescueWriteString(RescueContext* c, FILE* f, const char* text);
// A data string (a name, a tag): refuses a text that would read back as a comment.
void RescueWriteDataString(RescueContext* c, FILE* f, const char* text);
// The record itself in binary (16-bit length, bytes, zero) whatever its first character.
void RescueWriteStringRecord(RescueContext* c, FILE* f, const char* text);
// Throws when a text is too long for the 16-bit length of a binary string record.
void RescueCheckStringRecordLength(uint64_t length);

void RescueWriteBytes(RescueContext* c, FILE* f, const uint8_t* values, int64_t n);
void RescueWriteUShorts(RescueContext* c, FILE* f, const uint16_t* values, int64_t n);
void RescueWriteUInts(RescueContext* c, FILE* f, const uint32_t* values, int64_t n);
void RescueWriteInt64s(RescueContext* c, FILE* f, const int64_t* values, int64_t n);

namespace rescue_stream_detail {

// A binary value taken from the bytes the stream has read ahead, swapped when
// asked; false, with nothing taken, when fewer bytes are there. Records read
// most of their values this way, without a call.
template <typename T>
inline bool TakeAhead(FILE* f, T* out, bool swap) {
#if defined(__GLIBC__)
  static_assert(sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8, "width");
  if (f->_IO_read_end - f->_IO_read_ptr < static_cast<ptrdiff_t>(sizeof(T))) return false;
  if constexpr (sizeof(T) == 2) {
    uint16_t u;
    memcpy(&u, f->_IO_read_ptr, 2);
    if (swap) u = __builtin_bswap16(u);
    memcpy(out, &u, 2);
  } else if constexpr (sizeof(T) == 4) {
    uint32_t u;
    memcpy(&u, f->_IO_read_ptr, 4);
    if (swap) u = __builtin_bswap32(u);
    memcpy(out, &u, 4);
  } else {
    uint64_t u;
    memcpy(&u, f->_IO_read_ptr, 8);
    if (swap) u = __builtin_bswap64(u);
    memcpy(out, &u, 8);
  }
  f->_IO_read_ptr += sizeof(T);
  return true;
#else
  (void)f, (void)out, (void)swap;
  return false;
#endif
}

// Where the next line starts after the line end at q, whose next byte is in
// view (a CR LF or LF CR pair is one end); null where q holds no line end.
// Branches, not a select: the next line's parse need not wait for that byte.
inline const char* AfterLineEnd(const char* q) {
  if (__builtin_expect(*q == '\n', 1)) {
    if (__builtin_expect(q[1] == '\r', 0)) return q + 2;
    return q + 1;
  }
  if (*q != '\r') return nullptr;
  if (q[1] == '\n') return q + 2;
  return q + 1;
}

// The record end "EOD" as the writers write it (the 16-bit length 4, the text
// and its zero; or the line with its end) taken from the bytes read ahead;
// false, with nothing taken, when they do not show it whole, or show a
// comment line first (RescueTakeLineInView then decides).
inline bool TakeEndOfRecordAhead(const RescueContext* c, FILE* f) {
#if defined(__GLIBC__)
  const char* p = f->_IO_read_ptr;
  const ptrdiff_t have = f->_IO_read_end - p;
  if (c->BinaryFlag) {
    if (have < 6) return false;
    uint16_t length;
    uint32_t text;
    memcpy(&length, p, 2);
    memcpy(&text, p + 2, 4);
    static constexpr char kText[4] = {'E', 'O', 'D', '\0'};
    uint32_t eod;
    memcpy(&eod, kText, 4);
    if (length != (c->SwapBinaryValues ? 0x0400 : 0x0004) || text != eod) return false;
    f->_IO_read_ptr += 6;
    return true;
  }
  // The line reader takes a CR LF or LF CR pair as one end: the byte after the first is looked at too.
  if (have < 5 || p[0] != 'E' || p[1] != 'O' || p[2] != 'D') return false;
  const char* next = AfterLineEnd(p + 3);
  if (next == nullptr) return false;
  f->_IO_read_ptr = const_cast<char*>(next);
  return true;
#else
  (void)c, (void)f;
  return false;
#endif
}

// The low 32 bits of a parsed integer, which the 32-bit text readers keep.
inline int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// A text line of a decimal integer where it stands between s and end: an
// optional '-', 1 to 18 digits, the line end, and a byte after it in view (a
// CR LF or LF CR pair is one end). Answers where the next line starts, or
// null for every other line, which the general readers take (comments,
// blanks, signs, longer numbers, text after the number, an end not in view).
inline const char* ParseTextInteger(const char* s, const char* end, int64_t* out) {
  const char* q = s;
  const bool negative = q != end && *q == '-';
  q += negative;
  const char* digits = q;
  const char* last = end - digits > 18 ? digits + 18 : end;
  uint64_t value = 0;
  for (; q != last && static_cast<unsigned char>(*q - '0') < 10; ++q) value = value * 10 + static_cast<unsigned>(*q - '0');
  const char* next = q == digits || end - q < 2 ? nullptr : AfterLineEnd(q);
  if (next != nullptr) *out = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return next;
}

// A line taken by Parse straight from the bytes the stream has read ahead,
// where it stands first; false, with nothing taken, where Parse answers null
// and leaves the line to the general readers.
template <typename T, const char* (*Parse)(const char*, const char*, T*)>
inline bool TakeParsedAhead(FILE* f, T* out) {
#if defined(__GLIBC__)
  const char* next = Parse(f->_IO_read_ptr, f->_IO_read_end, out);
  if (next == nullptr) return false;
  f->_IO_read_ptr = const_cast<char*>(next);
  return true;
#else
  (void)f, (void)out;
  return false;
#endif
}

inline bool TakeTextIntegerAhead(FILE* f, int64_t* out) { return TakeParsedAhead<int64_t, ParseTextInteger>(f, out); }

// The general readers behind the inline ones below.
// The general case of RescueTakeLineText below.
int64_t TakeLineText(RescueContext* c, FILE* f, int64_t size, const char** text);
void ReadFlag(RescueContext* c, FILE* f, int16_t* out);
void ReadInt(RescueContext* c, FILE* f, int32_t* out);
void ReadInt64(RescueContext* c, FILE* f, int64_t* out);
void ReadFloat(RescueContext* c, FILE* f, float* out);
void ReadDouble(RescueContext* c, FILE* f, double* out);

}  // namespace rescue_stream_detail

// Readers.
void RescueReadByte(RescueContext* c, FILE* f, uint8_t* out);
void RescueReadUShort(RescueContext* c, FILE* f, uint16_t* out);

inline void RescueReadFlag(RescueContext* c, FILE* f, int16_t* out) {
  if (!c->BinaryFlag || !rescue_stream_detail::TakeAhead(f, out, c->SwapBinaryValues != 0))
    rescue_stream_detail::ReadFlag(c, f, out);
}

// Text integers keep their low 32 bits.
inline void RescueReadInt(RescueContext* c, FILE* f, int32_t* out) {
  if (c->BinaryFlag) {
    if (rescue_stream_detail::TakeAhead(f, out, c->SwapBinaryValues != 0)) return;
  } else if (int64_t parsed; rescue_stream_detail::TakeTextIntegerAhead(f, &parsed)) {
    *out = rescue_stream_detail::Low32(parsed);
    return;
  }
  rescue_stream_detail::ReadInt(c, f, out);
}

inline void RescueReadInt64(RescueContext* c, FILE* f, int64_t* out) {
  if (c->BinaryFlag) {
    if (c->IntWidth == 8 && rescue_stream_detail::TakeAhead(f, out, c->IntSwap != 0)) return;
    int32_t narrow;
    if (c->IntWidth == 4 && rescue_stream_detail::TakeAhead(f, &narrow, c->IntSwap != 0)) {
      *out = narrow;
      return;
    }
  } else if (int64_t parsed; rescue_stream_detail::TakeTextIntegerAhead(f, &parsed)) {
    *out = rescue_stream_detail::Low32(parsed);
    return;
  }
  rescue_stream_detail::ReadInt64(c, f, out);
}

// A 64-bit value stored for a 32-bit field, which keeps its low 32 bits.
int32_t RescueReadInt64Low32(RescueContext* c, FILE* f);
void RescueReadRunCount(RescueContext* c, FILE* f, uint64_t* out);

inline void RescueReadFloat(RescueContext* c, FILE* f, float* out) {
  if (!c->BinaryFlag || c->ReadFileVersion <= 5 || !rescue_stream_detail::TakeAhead(f, out, c->SwapBinaryValues != 0))
    rescue_stream_detail::ReadFloat(c, f, out);
}

inline void RescueReadDouble(RescueContext* c, FILE* f, double* out) {
  if (!c->BinaryFlag || !rescue_stream_detail::TakeAhead(f, out, c->SwapBinaryValues != 0))
    rescue_stream_detail::ReadDouble(c, f, out);
}
// One text line (comments skipped) or one binary string record into a buffer of
// `size` bytes; null at the end of the file in the text form.
char* RescueReadLine(RescueContext* c, FILE* f, char* buffer, int64_t size);
// The same, but the end of the file is an error.
char* RescueReadLineOrThrow(RescueContext* c, FILE* f, char* buffer, int64_t size);
// Takes the next line or string record when the bytes read ahead show it is
// `text` as the writers write it (comment lines before it are skipped); false
// when they do not show that, and then the line is still to be read.
bool RescueTakeLineInView(RescueContext* c, FILE* f, const char* text);

// The next line or string record as RescueReadLineOrThrow would keep it in a
// buffer of `size` bytes (size >= 1), taken where it stands when the bytes
// read ahead hold it whole: answers the length of the text kept and points
// `text` at it in the stream's buffer (no zero after it; valid until the next
// read). -1, with nothing taken, when they do not hold it whole, or hold a
// line that the line reader would cut; the general reader then reads it.
inline int64_t RescueTakeLineText(RescueContext* c, FILE* f, int64_t size, const char** text) {
#if defined(__GLIBC__)
  if (c->BinaryFlag) {
    // The record keeps its bytes up to a zero, at most size - 1 of them; the rest is skipped.
    const char* p = f->_IO_read_ptr;
    const ptrdiff_t have = f->_IO_read_end - p;
    if (have < 2) return -1;
    uint16_t length;
    memcpy(&length, p, 2);
    if (c->SwapBinaryValues) length = __builtin_bswap16(length);
    if (have - 2 < length) return -1;
    const size_t kept = static_cast<size_t>(length < size - 1 ? length : size - 1);
    const char* zero = static_cast<const char*>(memchr(p + 2, '\0', kept));
    f->_IO_read_ptr += 2 + length;
    *text = p + 2;
    return zero != nullptr ? zero - (p + 2) : static_cast<int64_t>(kept);
  }
#endif
  return rescue_stream_detail::TakeLineText(c, f, size, text);
}

// The same for the record end "EOD", inline where the bytes read ahead show it whole.
inline bool RescueTakeEndOfRecordInView(RescueContext* c, FILE* f) {
  return rescue_stream_detail::TakeEndOfRecordAhead(c, f) || RescueTakeLineInView(c, f, "EOD");
}

void RescueReadBytes(RescueContext* c, FILE* f, uint8_t* out, int64_t n);
void RescueReadUShorts(RescueContext* c, FILE* f, uint16_t* out, int64_t n);
void RescueReadInts(RescueContext* c, FILE* f, int32_t* out, int64_t n);
void RescueReadInt64s(RescueContext* c, FILE* f, int64_t* out, int64_t n);

// Run-length arrays: plain values with runLength 0, else the run-length code.
void RescueWriteRunLengthFloats(RescueContext* c, FILE* f, const float* values, int64_t n, int16_t runLength);
void RescueWriteRunLengthDoubles(RescueContext* c, FILE* f, const double* values, int64_t n, int16_t runLength);
void RescueWriteRunLengthInt64s(RescueContext* c, FILE* f, const int64_t* values, int64_t n, int16_t runLength);
void RescueWriteRunLengthInts(RescueContext* c, FILE* f, const int32_t* values, int64_t n, int16_t runLength);
// The same for the `held` values and n - held copies of `pad` after them,
// in time and memory that do not grow with the padding's length.
void RescueWritePaddedRunLengthFloats(RescueContext* c, FILE* f, const float* values, int64_t held, float pad,
                                      int64_t n, int16_t runLength);
void RescueReadRunLengthFloats(RescueContext* c, FILE* f, float* values, int64_t n, int16_t runLength);
void RescueReadRunLengthDoubles(RescueContext* c, FILE* f, double* values, int64_t n, int16_t runLength);
void RescueReadRunLengthInt64s(RescueContext* c, FILE* f, int64_t* values, int64_t n, int16_t runLength);
void RescueReadRunLengthInts(RescueContext* c, FILE* f, int32_t* values, int64_t n, int16_t runLength);

// Refuses a count read from a file that is negative or larger than the rest of
// the file can hold, before it drives a loop or an allocation. `binaryItemBytes`
// is the least an item takes in the binary form, `textItemBytes` in the text
// form (a byte unless the caller knows better).
namespace rescue_stream_detail {
// The general case of RescueCheckStoredCount below, which asks for the bytes left.
void CheckStoredCount(RescueContext* c, FILE* f, int64_t count, int64_t binaryItemBytes, const char* what,
                      int64_t textItemBytes);
}  // namespace rescue_stream_detail

inline void RescueCheckStoredCount(RescueContext* c, FILE* f, int64_t count, int64_t binaryItemBytes,
                                   const char* what, int64_t textItemBytes = 1) {
#if defined(__GLIBC__)
  // A count whose items plainly fit the bytes read ahead passes at once.
  const int64_t formBytes = c->BinaryFlag ? binaryItemBytes : textItemBytes;
  const int64_t itemBytes = formBytes > 1 ? formBytes : 1;
  if (count >= 0 && count <= (f->_IO_read_end - f->_IO_read_ptr) / itemBytes) return;
#endif
  rescue_stream_detail::CheckStoredCount(c, f, count, binaryItemBytes, what, textItemBytes);
}

#endif
