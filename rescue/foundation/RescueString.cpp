/*
 * A growable, NUL-terminated string on the heap whose buffer may stay null until first needed,
 * with appends, comparisons, percent-escaping and a stored form read and written through a
 * context. Every buffer comes from malloc or realloc and is released with free. All appends go
 * through ConcatBytes, which grows the buffer with 255 spare bytes. In text mode Write stores the
 * escaped length and escaped text, and the stream constructor reads that many bytes back and
 * unescapes them; in binary mode the text is stored unescaped.
 */
#include "RescueString.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"

namespace {

char* AllocateOrThrow(uint64_t size) {
  char* p = static_cast<char*>(malloc(size));
  if (p == nullptr) RescueThrow("Out of memory while allocating a string.");
  return p;
}

}  // namespace

RescueString::RescueString() : text(nullptr), capacity(0) {}

RescueString::RescueString(const char* source) : text(nullptr), capacity(0) {
  if (source == nullptr) return;
  uint64_t length = strlen(source);
  text = AllocateOrThrow(length + 1);
  memcpy(text, source, length + 1);
  capacity = length + 1;
}

RescueString::RescueString(int initialCapacity) : text(nullptr), capacity(0) {
  // A request below 1 still gets one byte, so the buffer always has room for the terminator.
  uint64_t size = initialCapacity < 1 ? 1 : static_cast<uint64_t>(initialCapacity);
  text = AllocateOrThrow(size);
  text[0] = '\0';
  capacity = size;
}

// Reads into an empty string, so a throw runs the destructor.
RescueString::RescueString(RescueContext* context, FILE* stream) : RescueString() {
  int64_t length = 0;
  RescueReadInt64(context, stream, &length);
  // Zero, which Write stores for a null or empty text, leaves the buffer null.
  if (length <= 0) return;
  // The record that follows holds at least the text's bytes.
  RescueCheckStoredCount(context, stream, length, 1, "string length");
  text = AllocateOrThrow(static_cast<uint64_t>(length) + 1);
  text[0] = '\0';
  capacity = static_cast<uint64_t>(length) + 1;
  RescueReadLineOrThrow(context, stream, text, length + 1);
  // The stored length counted escaped bytes, and unescaping only shrinks the text, so the buffer
  // suffices.
  if (!context->BinaryFlag) Unescape();
}

RescueString::~RescueString() { free(text); }

const char* RescueString::CStr() {
  // A null buffer is allocated here, so callers never receive null.
  if (text == nullptr) {
    text = AllocateOrThrow(10);
    text[0] = '\0';
    capacity = 10;
  }
  return text;
}

int64_t RescueString::Length() const { return text ? static_cast<int64_t>(strlen(text)) : 0; }

void RescueString::ConcatBytes(const char* source, uint64_t appended) {
  uint64_t current = text ? strlen(text) : 0;
  // With no buffer the terminator is not counted, but the 255 spare bytes of the new capacity
  // cover it.
  uint64_t needed = appended + (text ? current + 1 : 0);
  if (needed > capacity) {
    // Capacity 10 holding 9 characters, appending 5, needs 15 and grows to 10 + 5 + 255 = 270.
    uint64_t newCapacity = capacity + appended + 255;
    if (text) {
      char* grown = static_cast<char*>(realloc(text, newCapacity));
      if (grown == nullptr) RescueThrow("Out of memory while growing a string.");
      text = grown;
    } else {
      text = AllocateOrThrow(newCapacity);
      text[0] = '\0';
    }
    capacity = newCapacity;
  }
  if (appended != 0) {
    memcpy(text + current, source, appended);
    text[current + appended] = '\0';
  } else if (text == nullptr) {
    text = AllocateOrThrow(20);
    text[0] = '\0';
    capacity = 20;
  }
}

void RescueString::Concat(const char* source) {
  if (source == nullptr) return;
  ConcatBytes(source, strlen(source));
}

RescueString* RescueString::Append(const char* source) {
  Concat(source);
  return this;
}

void RescueString::AppendChar(char c) {
  if (c == '\0') return;
  ConcatBytes(&c, 1);
}

RescueString* RescueString::AppendNumber(int64_t value) {
  char digits[32];
  snprintf(digits, sizeof digits, "%" PRId64, value);
  Concat(digits);
  return this;
}

RescueString* RescueString::Assign(const char* source) {
  // Truncating in place keeps the buffer for reuse.
  if (text) text[0] = '\0';
  Concat(source);
  return this;
}

RescueString* RescueString::AssignFrom(const RescueString* other) {
  if (other == this) return this;
  if (text) text[0] = '\0';
  if (other && other->text && other->text[0] != '\0') Concat(other->text);
  return this;
}

// Takes ownership; the destructor frees it, so it must come from malloc and not be null.
void RescueString::Adopt(char* heapBuffer) {
  free(text);
  text = heapBuffer;
  capacity = strlen(heapBuffer) + 1;
}

int16_t RescueString::Equals(const char* other) const {
  // A null text equals nothing, not even an empty string.
  if (text == nullptr || other == nullptr) return 0;
  return strcmp(text, other) == 0 ? 1 : 0;
}

int16_t RescueString::EndsWithNoCase(const char* suffix) const {
  if (text == nullptr) return 0;
  // A null suffix counts as a match.
  if (suffix == nullptr) return 1;
  size_t n = strlen(text), m = strlen(suffix);
  if (m > n) return 0;
  for (size_t i = 1; i <= m; ++i) {
    if (tolower(static_cast<unsigned char>(text[n - i])) !=
        tolower(static_cast<unsigned char>(suffix[m - i])))
      return 0;
  }
  return 1;
}

void RescueString::Escape() {
  if (text == nullptr) return;
  // Detaching the old buffer lets ConcatBytes build the escaped copy from nothing while the loop
  // reads the old bytes.
  char* old = text;
  text = nullptr;
  capacity = 0;
  static const char hex[] = "0123456789abcdef";
  for (const unsigned char* p = reinterpret_cast<unsigned char*>(old); *p; ++p) {
    unsigned char c = *p;
    if (c == ' ') {
      ConcatBytes("+", 1);
    } else if (isalnum(c) && c < 0x80) {
      ConcatBytes(reinterpret_cast<const char*>(p), 1);
    } else if (c == '.') {
      ConcatBytes(".", 1);
    } else {
      // Any other byte becomes '%' and two lowercase hex digits: "a b/" becomes "a+b%2f".
      char piece[3] = {'%', hex[c >> 4], hex[c & 15]};
      ConcatBytes(piece, 3);
    }
  }
  free(old);
  if (text == nullptr) {
    text = AllocateOrThrow(1);
    text[0] = '\0';
    capacity = 1;
  }
}

void RescueString::Unescape() {
  if (text == nullptr) return;
  // Writes stay behind the reads and never end the text early, so its length holds.
  const size_t length = strlen(text);
  size_t read = 0, write = 0;
  while (read < length) {
    char c = text[read];
    if (c == '+') {
      text[write] = ' ';
    } else if (c == '%') {
      char digits[3] = {0, 0, 0};
      size_t taken = 0;
      // At most two digits, stopping at the terminator, so a trailing "%4" reads only "4".
      while (taken < 2 && text[read + 1 + taken] != '\0') {
        digits[taken] = text[read + 1 + taken];
        ++taken;
      }
      text[write] = static_cast<char>(strtol(digits, nullptr, 16) & 0xFF);
      read += taken;
      // A byte that decodes to zero, as "%00" or non-hex digits such as "%zz" do, ends the text
      // here.
      if (text[write] == '\0') break;
    } else {
      text[write] = c;
    }
    ++read;
    ++write;
  }
  text[write] = '\0';
}

void RescueString::Write(RescueContext* context, FILE* stream) const {
  // Length 0 is what the stream constructor turns back into a null buffer.
  if (text == nullptr || text[0] == '\0') {
    RescueWriteInt64(context, stream, 0);
    return;
  }
  if (context->BinaryFlag) {
    int64_t length = static_cast<int64_t>(strlen(text));
    RescueCheckStringRecordLength(static_cast<uint64_t>(length));
    RescueWriteInt64(context, stream, length);
    // The full record, even for a text that starts with ';': the reader expects it.
    RescueWriteStringRecord(context, stream, text);
  } else {
    RescueString escaped(text);
    escaped.Escape();
    // The length counts escaped bytes, which the reader uses to size its line buffer.
    RescueWriteInt64(context, stream, escaped.Length());
    RescueWriteString(context, stream, escaped.text);
  }
}
