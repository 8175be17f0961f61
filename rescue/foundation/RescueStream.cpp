/*
 * Writes and reads each primitive value in the form the context selects: BinaryFlag chooses text
 * lines or raw binary values, SwapBinaryValues swaps the plain binary values, and IntWidth/IntSwap
 * and RunCountWidth/RunCountSwap set the stored size and byte order of 64-bit integers and run
 * counts. Writers check a value's range against what the matching reader can give back. The inline
 * readers in the header try to take a value straight from the stream's read-ahead bytes and fall
 * back to the general readers here when those bytes do not hold it whole. Text integers are parsed
 * as 64-bit and keep their low 32 bits, so the writers limit text integers to the 32-bit range.
 */
#include "RescueStream.h"

#include "RescueStreamKit.h"

namespace {

using namespace rescue_stream;

// A flag line of one digit, 0 or 1, with its end and the byte after it in
// view (a CR LF or LF CR pair is one end).
const char* ParseFlagLine(const char* p, const char* end, int16_t* out) {
  // Three bytes must be in view: the digit, the line end and the byte after it, which AfterLineEnd
  // reads to see a CR LF pair whole. So "1\n" with only two bytes buffered is left to the general
  // reader.
  if (end - p < 3 || (p[0] != '0' && p[0] != '1')) return nullptr;
  const char* next = rescue_stream_detail::AfterLineEnd(p + 1);
  // *out is set only when a line end follows the digit; "10\n" answers null here and is read by
  // the general reader.
  if (next != nullptr) *out = p[0] == '1' ? 1 : 0;
  return next;
}

}  // namespace

// Reverses the bytes in place from both ends toward the middle: with 4 bytes it swaps 0 with 3 and
// 1 with 2. A count of 0 or 1 leaves the data as it is.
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
  // A single byte has no byte order, so it is written raw and never swapped.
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
    // With a 4-byte integer width, only values from -2147483647 to 2147483647 are stored; any
    // other value throws.
    if (value < -2147483647LL || value > 2147483647LL) ThrowTooLargeToWrite();
    WriteBinary(f, static_cast<int32_t>(value), c->IntSwap);
  } else if (c->IntWidth == 8) {
    WriteBinary(f, value, c->IntSwap);
  }
}

void RescueWriteRunCount(RescueContext* c, FILE* f, uint64_t value) {
  if (!c->BinaryFlag) {
    // The text reader parses a run count as a signed 64-bit number and then casts it, so a value
    // above INT64_MAX would not read back the same.
    if (value > static_cast<uint64_t>(INT64_MAX)) ThrowTooLargeToWrite();
    WriteTextInteger(f, value);
  } else if (c->RunCountWidth == 4) {
    // A 4-byte run count holds at most 4294967295; a larger value throws instead of being cut.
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
  // The record stores length + 1 (the zero included) in 16 bits, so 65534 is the longest text:
  // 65534 + 1 = 65535 still fits.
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
  // The stored length counts the trailing zero. For "EOD" the record is the length 4 followed by
  // E, O, D and 0, the six bytes TakeEndOfRecordAhead looks for.
  WriteBinary(f, static_cast<uint16_t>(length + 1), c->SwapBinaryValues);
  WriteRaw(f, text, length + 1);
}

void RescueWriteString(RescueContext* c, FILE* f, const char* text) {
  // Comment texts take no space in a binary file. In the text form they are written as a line that
  // the readers skip.
  if (c->BinaryFlag && text[0] == ';') return;  // comments exist only in text files
  RescueWriteStringRecord(c, f, text);
}

void RescueWriteDataString(RescueContext* c, FILE* f, const char* text) {
  // The refusal holds in both forms, so a data string that one form accepts is never rejected by
  // the other.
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
  // Only the 8-byte binary width writes the array in one call. Every other case goes value by
  // value through RescueWriteInt64, so each value passes its range check.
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
    // In binary, the end of the file throws at once rather than yielding a value.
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

void rescue_stream_detail::ReadFlag(RescueContext* c, FILE* f, int16_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<int16_t>(f, c->SwapBinaryValues, "a flag");
    return;
  }
  // The line's first character decides; a line of one digit is taken where it stands.
  if (TakeParsedAhead<int16_t, ParseFlagLine>(f, out)) return;
  // The fallback reads the whole line and then looks only at its first character. Any character
  // other than '1' gives 0, so "7" reads as 0.
  char line[kNumberLine];
  ReadNumberLine(f, line, "a flag");
  *out = line[0] == '1' ? 1 : 0;
}

void rescue_stream_detail::ReadInt(RescueContext* c, FILE* f, int32_t* out) {
  if (c->BinaryFlag) {
    *out = ReadBinary<int32_t>(f, c->SwapBinaryValues, "an integer");
    return;
  }
  *out = Low32(ReadNumberText<int64_t>(f, "an integer"));
}

// A text value keeps its low 32 bits, matching the 32-bit limit RescueWriteInt64 puts on text. A
// 4-byte binary value is sign-extended to 64 bits.
void rescue_stream_detail::ReadInt64(RescueContext* c, FILE* f, int64_t* out) {
  if (!c->BinaryFlag) {
    *out = Low32(ReadNumberText<int64_t>(f, "a 64-bit integer"));
  } else if (c->IntWidth == 8) {
    *out = ReadBinary<int64_t>(f, c->IntSwap, "a 64-bit integer");
  } else if (c->IntWidth == 4) {
    *out = ReadBinary<int32_t>(f, c->IntSwap, "a 64-bit integer");
  }
}

int32_t RescueReadInt64Low32(RescueContext* c, FILE* f) {
  int64_t value = 0;
  RescueReadInt64(c, f, &value);
  return Low32(value);
}

// A 4-byte binary run count is read unsigned and widened with zeros.
void RescueReadRunCount(RescueContext* c, FILE* f, uint64_t* out) {
  if (!c->BinaryFlag) {
    *out = static_cast<uint64_t>(ReadNumberText<int64_t>(f, "a run count"));
  } else if (c->RunCountWidth == 8) {
    *out = ReadBinary<uint64_t>(f, c->RunCountSwap, "a run count");
  } else if (c->RunCountWidth == 4) {
    *out = ReadBinary<uint32_t>(f, c->RunCountSwap, "a run count");
  }
}

// The read tests ReadFileVersion, while the writer tests FileVersion. Version 5 or earlier stores
// a float as a double, which is narrowed here.
void rescue_stream_detail::ReadFloat(RescueContext* c, FILE* f, float* out) {
  if (!c->BinaryFlag) {
    *out = ReadNumberText<float>(f, "a float");
  } else if (c->ReadFileVersion <= 5) {
    *out = static_cast<float>(ReadBinary<double>(f, c->SwapBinaryValues, "a float"));
  } else {
    *out = ReadBinary<float>(f, c->SwapBinaryValues, "a float");
  }
}

void rescue_stream_detail::ReadDouble(RescueContext* c, FILE* f, double* out) {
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
  // A record that fits is read whole. If length equals size, the last byte becomes the zero, so
  // with size 4 the record "EOD" plus its zero still reads as "EOD".
  if (length <= size) {
    ReadRaw(f, buffer, length, "a string record");
    if (length == 0) buffer[0] = '\0';
    else if (length < size) buffer[length] = '\0';
    else buffer[size - 1] = '\0';
    return;
  }
  // A longer record keeps size - 1 bytes and skips the rest in 256-byte steps. With size 10 and
  // length 300, 10 bytes are read, then 290 are skipped as 256 + 34, so the stream ends up after
  // the record.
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
  // Answers null without reading when there is no buffer or no room in it.
  if (buffer == nullptr || size < 1) return nullptr;
  if (c->BinaryFlag) {
    ReadStringRecord(c, f, buffer, size);
    return buffer;
  }
  return ReadTextLine(f, buffer, size) == kLineRead ? buffer : nullptr;
}

char* RescueReadLineOrThrow(RescueContext* c, FILE* f, char* buffer, int64_t size) {
  // Unlike RescueReadLine, a missing buffer throws instead of answering null.
  if (buffer == nullptr || size < 1) RescueThrow("No room to read a line into.");
  if (c->BinaryFlag) {
    ReadStringRecord(c, f, buffer, size);
    return buffer;
  }
  if (ReadTextLine(f, buffer, size) != kLineRead) ThrowEnd(f, "a line of text");
  return buffer;
}

int64_t rescue_stream_detail::TakeLineText(RescueContext* c, FILE* f, int64_t size, const char** text) {
  ReadAhead ahead(f);
  const char* p = reinterpret_cast<const char*>(ahead.p);
  const char* end = reinterpret_cast<const char*>(ahead.end);
  if (c->BinaryFlag) {
    // The record keeps its bytes up to a zero, at most size - 1 of them; the rest is skipped.
    if (end - p < 2) return -1;
    uint16_t length;
    memcpy(&length, p, 2);
    if (c->SwapBinaryValues) length = Swapped(length);
    if (end - p - 2 < length) return -1;
    // The same cut as ReadStringRecord makes. With size 8 and a 12-byte record "abc" plus a zero
    // and padding, kept is 7, the zero is found at 3 and 3 is answered. The stream still moves
    // past all 14 bytes.
    const size_t kept = static_cast<size_t>(length < size - 1 ? length : size - 1);
    const char* zero = static_cast<const char*>(memchr(p + 2, '\0', kept));
    *text = p + 2;
    ahead.p += 2 + length;
    ahead.Release();
    return zero != nullptr ? zero - (p + 2) : static_cast<int64_t>(kept);
  }
  // Answers -1 when the view ends, or when a ';' still stands first after the comment lines are
  // skipped.
  if (!SkipCommentsInPlace(ahead) || ahead.p == ahead.end || *ahead.p == ';') return -1;
  p = reinterpret_cast<const char*>(ahead.p);
  const char *lineEnd, *next;
  // A line of size bytes or more would be cut by the line reader. With size 8, a 7-character line
  // is taken and an 8-character line is left to it.
  if (!FindLineEnd(p, end, &lineEnd, &next) || lineEnd - p >= size) return -1;
  *text = p;
  ahead.p = reinterpret_cast<const unsigned char*>(next);
  ahead.Release();
  return lineEnd - p;
}

namespace {

// Short texts: a plain loop, cheaper than the library calls for a few bytes.
bool SameBytes(const unsigned char* p, const char* text, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != static_cast<unsigned char>(text[i])) return false;
  return true;
}

}  // namespace

bool RescueTakeLineInView(RescueContext* c, FILE* f, const char* text) {
  const size_t n = strlen(text);
  ReadAhead ahead(f);
  if (c->BinaryFlag) {
    // The record: the 16-bit length, the text and its zero.
    if (n >= 0xffff || static_cast<size_t>(ahead.end - ahead.p) < 3 + n) return false;
    uint16_t length = static_cast<uint16_t>(n + 1);
    if (c->SwapBinaryValues) length = Swapped(length);
    uint16_t stored;
    memcpy(&stored, ahead.p, 2);
    // The expected length is swapped before the compare, so it can be checked against the raw
    // bytes. The n + 1 bytes compared include the zero, so a longer text that starts the same is
    // not taken.
    if (stored != length || !SameBytes(ahead.p + 2, text, n + 1)) return false;
    ahead.p += 3 + n;
    ahead.Release();
    return true;
  }
  // Needs n + 2 bytes in view: the text, its line end and the byte after it, so that a CR LF or LF
  // CR pair is seen whole.
  const bool seen = SkipCommentsInPlace(ahead) && static_cast<size_t>(ahead.end - ahead.p) > n + 1 &&
                    SameBytes(ahead.p, text, n) && (ahead.p[n] == '\n' || ahead.p[n] == '\r');
  if (seen) {
    const unsigned char first = ahead.p[n], other = first == '\n' ? '\r' : '\n';
    // Only the other kind of end byte is taken as part of the pair. In "EOD\n\n" the second LF
    // stays, as a blank line.
    ahead.p += n + 1 + (ahead.p[n + 1] == other ? 1 : 0);
  }
  ahead.Release();
  return seen;
}

// ---- array readers ------------------------------------------------------------

void RescueReadBytes(RescueContext* c, FILE* f, uint8_t* out, int64_t n) {
  // In binary, bytes are never swapped. In text, each value keeps its low 8 bits.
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
  // A count of zero or less reads nothing in every form.
  if (n <= 0) return;
  if (!c->BinaryFlag) {
    ReadTextNumbers<int64_t>(f, out, n, "a 64-bit integer", [](int64_t v) { return static_cast<int64_t>(Low32(v)); });
  } else if (c->IntWidth == 8) {
    ReadBinaryArray(f, out, n, c->IntSwap, "64-bit integers");
  } else if (c->IntWidth == 4) {
    // A 4-byte width is read through a stack chunk of kChunk values and sign-extended into out.
    // The stack use stays the same however large n is.
    int32_t chunk[kChunk];
    for (int64_t done = 0; done < n;) {
      int64_t take = n - done < kChunk ? n - done : kChunk;
      ReadBinaryArray(f, chunk, take, c->IntSwap, "64-bit integers");
      for (int64_t i = 0; i < take; ++i) out[done + i] = chunk[i];
      done += take;
    }
  }
}

void rescue_stream_detail::CheckStoredCount(RescueContext* c, FILE* f, int64_t count, int64_t binaryItemBytes,
                                            const char* what, int64_t textItemBytes) {
  if (count < 0)
    RescueThrowf("Damaged file at byte %" PRId64 ": the %s is negative (%" PRId64 ").", RescueTell(f), what, count);
  const int64_t formBytes = c->BinaryFlag ? binaryItemBytes : textItemBytes;
  // Item sizes of zero or less count as 1 byte, so the divisions below never divide by zero.
  const int64_t itemBytes = formBytes > 1 ? formBytes : 1;
  // A count that fits the buffered bytes passes without asking for the bytes left in the file.
  if (count <= RescueBufferedBytes(f) / itemBytes) return;
  int64_t left = RescueBytesLeft(f);
  // Dividing left rather than multiplying count keeps large counts from overflowing. With count
  // 1000, 8-byte items and 4000 bytes left, 4000 / 8 = 500 is less than 1000, so it throws.
  if (count > left / itemBytes)
    RescueThrowf("Damaged file at byte %" PRId64 ": the %s of %" PRId64 " needs more than the %" PRId64
                 " bytes left.",
                 RescueTell(f), what, count, left);
}
