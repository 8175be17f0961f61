/*
 * Collects a record's extension items in one growable buffer and writes or reads them in the
 * context's format. In text mode each item is one line, and the block stores an item count. In
 * binary mode values are raw bytes, swapped when SwapBinaryValues or IntSwap say so, and the block
 * stores only its byte length. Reading walks the same buffer with a cursor, taking lines or
 * fixed-size values in the order they were appended; reads past the end answer zero or empty. The
 * free helpers frame records with a comment line, tagged items and, from file version 37 on, an
 * "EOD" end mark.
 */
#include "RescueExtensionBlock.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

template <typename T>
T SwapIf(T value, bool swap) {
  if (swap) RescueSwapBytes(&value, sizeof value);
  return value;
}

// realloc with a null pointer allocates afresh, which the empty constructor relies on. A failure
// throws instead of returning null.
char* Grow(char* data, int64_t capacity) {
  char* grown = static_cast<char*>(realloc(data, static_cast<size_t>(capacity)));
  if (grown == nullptr) RescueThrow("Out of memory while growing an extension block.");
  return grown;
}

}  // namespace

// The buffer is always at least 1 byte, so even an empty block holds its closing NUL.
RescueExtensionBlock::RescueExtensionBlock(RescueContext* ctx, int64_t initialCapacity)
    : capacity(initialCapacity < 1 ? 1 : initialCapacity), length(0), itemCount(0), data(nullptr), cursor(0),
      context(ctx) {
  data = Grow(nullptr, capacity);
  data[0] = '\0';
}

RescueExtensionBlock::RescueExtensionBlock(RescueContext* ctx)
    : capacity(0), length(0), itemCount(0), data(nullptr), cursor(0), context(ctx) {}

// Reads into an empty block, so a throw runs the destructor.
RescueExtensionBlock::RescueExtensionBlock(RescueContext* ctx, FILE* stream) : RescueExtensionBlock(ctx) {
  // The binary form is the stored length followed by exactly that many bytes; the 2 spare bytes
  // leave room for the NUL.
  if (ctx->BinaryFlag) {
    int64_t stored = 0;
    RescueReadInt64(ctx, stream, &stored);
    RescueCheckStoredCount(ctx, stream, stored, 1, "extension block length");
    capacity = stored + 2;
    data = Grow(nullptr, capacity);
    RescueReadBytes(ctx, stream, reinterpret_cast<uint8_t*>(data), stored);
    data[stored] = '\0';
    length = stored;
    return;
  }
  int64_t count = 0, stored = 0;
  RescueReadInt64(ctx, stream, &count);
  RescueReadInt64(ctx, stream, &stored);
  RescueCheckStoredCount(ctx, stream, count, 1, "extension block item count");
  // The stored length only sizes the first buffer; never trust it beyond the file.
  int64_t left = RescueBytesLeft(stream);
  if (stored < 0) stored = 0;
  if (stored > left) stored = left;
  capacity = stored + 10;
  data = Grow(nullptr, capacity);
  data[0] = '\0';
  char line[512];
  // Each stored line is appended again, which rebuilds itemCount and the '\n' endings. The
  // capacity taken from stored only spares early regrowth.
  for (int64_t i = 0; i < count; ++i) {
    RescueReadLineOrThrow(ctx, stream, line, sizeof line);
    AppendLine(line);
  }
}

RescueExtensionBlock::~RescueExtensionBlock() { free(data); }

void RescueExtensionBlock::Reserve(int64_t n) {
  // When space runs short, capacity becomes length + n + 50. For example, length 100 and n 10 in a
  // 105-byte buffer give 160.
  if (length + n > capacity) capacity = length + n + 50;
  data = Grow(data, capacity);
}

void RescueExtensionBlock::AppendBytes(const void* bytes, int64_t n) {
  // The extra byte keeps the data NUL-terminated after every append.
  Reserve(n + 1);
  memcpy(data + length, bytes, static_cast<size_t>(n));
  length += n;
  data[length] = '\0';
}

void RescueExtensionBlock::AppendLine(const char* text) {
  int64_t n = static_cast<int64_t>(strlen(text));
  // The two extra bytes hold the '\n' that ends the item and the NUL.
  Reserve(n + 2);
  memcpy(data + length, text, static_cast<size_t>(n));
  length += n;
  data[length++] = '\n';
  data[length] = '\0';
  ++itemCount;
}

template <typename T>
void RescueExtensionBlock::AppendBinary(T value) {
  value = SwapIf(value, context->SwapBinaryValues);
  AppendBytes(&value, sizeof value);
}

void RescueExtensionBlock::AppendString(const char* text) {
  if (text == nullptr) text = "";
  if (!context->BinaryFlag) {
    // The item is read back as one line, and a line that starts with ';' as a comment.
    if (text[0] == ';')
      RescueThrowf("The text \"%.60s\" starts with ';' and cannot be stored in a text file: it would read back as "
                   "a comment.",
                   text);
    if (strpbrk(text, "\r\n") != nullptr)
      RescueThrowf("The text \"%.60s\" holds a line end and cannot be stored in a text file: it would read back "
                   "as more than one line.",
                   text);
    AppendLine(text);
    return;
  }
  // A binary string carries a 32-bit length prefix and no terminator; ReadString clips that length
  // to the bytes left.
  uint32_t n = static_cast<uint32_t>(strlen(text));
  AppendBinary(n);
  AppendBytes(text, n);
}

namespace {
template <typename T>
void FormatLine(char* buffer, T value) {
  auto result = std::to_chars(buffer, buffer + 30, value);
  *result.ptr = '\0';
}
}  // namespace

template <typename T, typename TextT>
void RescueExtensionBlock::AppendValue(T value, TextT textValue) {
  // The text form is passed separately, so narrow types such as bytes are formatted as numbers
  // from a widened value.
  if (context->BinaryFlag) return AppendBinary(value);
  char line[32];
  FormatLine(line, textValue);
  AppendLine(line);
}

void RescueExtensionBlock::AppendInt(int32_t value) { AppendValue(value, value); }

void RescueExtensionBlock::AppendUInt(uint32_t value) { AppendValue(value, value); }

void RescueExtensionBlock::AppendInt64(int64_t value) {
  if (!context->BinaryFlag) {
    // The reader takes 32 bits back; refuse what it would read back changed.
    if (value < INT32_MIN || value > INT32_MAX) RescueThrow("Model is too large to be written in 32 bit mode.");
    char line[32];
    // The value is written as unsigned 32 bits, so -1 becomes "4294967295". ReadInt64 turns that
    // back into -1 through the same uint32 to int32 cast.
    FormatLine(line, static_cast<uint32_t>(static_cast<uint64_t>(value)));
    AppendLine(line);
    return;
  }
  // The width and byte order that ReadInt64 of this file uses.
  if (context->IntWidth == 4) {
    // These bounds, ±2147483647, are the same ones RescueNarrowToInt applies.
    if (value < -2147483647LL || value > 2147483647LL)
      RescueThrow("Model is too large to be written in 32 bit mode.");
    int32_t narrow = SwapIf(static_cast<int32_t>(value), context->IntSwap);
    AppendBytes(&narrow, 4);
  } else if (context->IntWidth == 8) {
    value = SwapIf(value, context->IntSwap);
    AppendBytes(&value, 8);
  }
}

void RescueExtensionBlock::AppendByte(uint8_t value) { AppendValue(value, static_cast<unsigned>(value)); }

void RescueExtensionBlock::AppendUShort(uint16_t value) { AppendValue(value, static_cast<unsigned>(value)); }

void RescueExtensionBlock::AppendShort(int16_t value) { AppendValue(value, static_cast<int>(value)); }

void RescueExtensionBlock::AppendFloat(float value) {
  if (context->BinaryFlag) return AppendBinary(value);
  char line[64];
  // Nine significant digits are enough for strtof to rebuild the same float.
  snprintf(line, sizeof line, "%.9g", static_cast<double>(value));
  AppendLine(line);
}

template <typename T>
T RescueExtensionBlock::ReadBinary(bool swap) {
  T value{};
  // A short remainder moves the cursor to the end and answers zero, so later reads answer zero or
  // empty.
  if (length - cursor < static_cast<int64_t>(sizeof value)) {
    cursor = length;
    return T{};
  }
  memcpy(&value, data + cursor, sizeof value);
  cursor += sizeof value;
  return SwapIf(value, swap);
}

// Answers the line's length without its ending and moves past one ending, which may be "\n", "\r",
// "\r\n" or "\n\r". For example, "12\r\n7" answers 2 and leaves the cursor on '7'. At the end of
// the buffer it answers 0.
int64_t RescueExtensionBlock::TakeLine(const char** start) {
  *start = data + cursor;
  int64_t n = 0;
  while (cursor + n < length && data[cursor + n] != '\n' && data[cursor + n] != '\r') ++n;
  cursor += n;
  if (cursor < length) {
    char first = data[cursor++];
    char other = first == '\n' ? '\r' : '\n';
    if (cursor < length && data[cursor] == other) ++cursor;
  }
  return n;
}

void RescueExtensionBlock::TakeNumberLine(char* line, int64_t size) {
  const char* start;
  int64_t n = TakeLine(&start);
  // A line longer than the buffer is cut to size - 1 characters.
  int64_t take = n < size - 1 ? n : size - 1;
  memcpy(line, start, static_cast<size_t>(take));
  line[take] = '\0';
}

int64_t RescueExtensionBlock::ReadTextInteger() {
  char line[64];
  TakeNumberLine(line, sizeof line);
  return strtoll(line, nullptr, 10);
}

RescueString* RescueExtensionBlock::ReadString() {
  const char* start = data + cursor;
  int64_t n = 0;
  if (!context->BinaryFlag) {
    n = TakeLine(&start);
  } else {
    uint32_t stored = ReadBinary<uint32_t>(context->SwapBinaryValues);
    start = data + cursor;
    // The stored length is clipped to the bytes left, e.g. 10 with 4 left takes 4. The caller owns
    // the returned string.
    n = stored <= static_cast<uint64_t>(length - cursor) ? stored : length - cursor;
    cursor += n;
  }
  RescueString* out = new RescueString(static_cast<int>(n + 1));
  memcpy(out->text, start, static_cast<size_t>(n));
  out->text[n] = '\0';
  return out;
}

int32_t RescueExtensionBlock::ReadInt() {
  if (context->BinaryFlag) return ReadBinary<int32_t>(context->SwapBinaryValues);
  // Going through uint32 restores negatives written as unsigned, e.g. "4294967295" gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(ReadTextInteger()));
}

uint32_t RescueExtensionBlock::ReadUInt() {
  if (context->BinaryFlag) return ReadBinary<uint32_t>(context->SwapBinaryValues);
  return static_cast<uint32_t>(ReadTextInteger());
}

int64_t RescueExtensionBlock::ReadInt64() {
  if (!context->BinaryFlag) return static_cast<int32_t>(static_cast<uint32_t>(ReadTextInteger()));
  if (context->IntWidth == 8) return ReadBinary<int64_t>(context->IntSwap);
  if (context->IntWidth == 4) return ReadBinary<uint32_t>(context->IntSwap);  // zero-extended
  return 0;
}

uint8_t RescueExtensionBlock::ReadByte() {
  // A single byte has no byte order, so it is never swapped.
  if (context->BinaryFlag) return ReadBinary<uint8_t>(false);
  return static_cast<uint8_t>(ReadTextInteger());
}

uint16_t RescueExtensionBlock::ReadUShort() {
  if (context->BinaryFlag) return ReadBinary<uint16_t>(context->SwapBinaryValues);
  return static_cast<uint16_t>(ReadTextInteger());
}

int16_t RescueExtensionBlock::ReadShort() {
  if (context->BinaryFlag) return ReadBinary<int16_t>(context->SwapBinaryValues);
  return static_cast<int16_t>(ReadTextInteger());
}

float RescueExtensionBlock::ReadFloat() {
  if (context->BinaryFlag) return ReadBinary<float>(context->SwapBinaryValues);
  char line[64];
  TakeNumberLine(line, sizeof line);
  return strtof(line, nullptr);
}

// Text mode writes the item count and then the length; binary mode writes the length alone. This
// is the order the reading constructor expects, and the text bytes go out unchanged through
// fwrite.
void RescueExtensionBlock::Write(FILE* stream) const {
  if (context->BinaryFlag) {
    RescueWriteInt64(context, stream, length);
    RescueWriteBytes(context, stream, reinterpret_cast<const uint8_t*>(data), length);
    return;
  }
  RescueWriteInt64(context, stream, itemCount);
  RescueWriteInt64(context, stream, length);
  fwrite(data, 1, static_cast<size_t>(length), stream);
}

// The line starts with "; ", so a text reader skips it as a comment.
void RescueWriteRecordComment(RescueContext* context, FILE* stream, const char* name) {
  RescueString line("; ");
  line.Concat(name);
  RescueWriteString(context, stream, line.CStr());
}

void RescueWriteTaggedItem(RescueContext* context, FILE* stream, const char* tag, const RescueExtensionBlock& block) {
  RescueWriteDataString(context, stream, tag);
  block.Write(stream);
}

void RescueWriteEndOfRecord(RescueContext* context, FILE* stream) {
  // Only files of version 37 on end records with "EOD"; RescueRecordHasTaggedItems applies the
  // same bound when reading.
  if (context->FileVersion > 36) RescueWriteDataString(context, stream, "EOD");
}

bool RescueRecordHasTaggedItems(const RescueContext* context) { return context->ReadFileVersion > 36; }

// Answers false at the "EOD" end mark, and true with the next tag placed in tag, which must hold
// 255 bytes.
bool RescueReadNextTag(RescueContext* context, FILE* stream, char* tag) {
  // Most records end at once: their "EOD" is seen in the bytes read ahead.
  if (RescueTakeLineInView(context, stream, "EOD")) return false;
  RescueReadLineOrThrow(context, stream, tag, 255);
  return strcmp(tag, "EOD") != 0;
}
