#include "RescueNameValueBag.h"

#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

// One text of a pair: a 64-bit length, then a string record read into length + 1 bytes.
RescueString* ReadPairText(RescueContext* context, FILE* stream, const char* what) {
  int64_t length = 0;
  RescueReadInt64(context, stream, &length);
  // A negative length would size the buffer below the record written into it.
  RescueCheckStoredCount(context, stream, length, 1, what);
  RescueBufferHolder<char> buffer(static_cast<char*>(malloc(static_cast<size_t>(length) + 1)));
  if (buffer.Get() == nullptr) RescueThrowf("Out of memory for a name/value text of %" PRId64 " bytes.", length);
  buffer.Get()[0] = '\0';
  RescueReadLineOrThrow(context, stream, buffer.Get(), length + 1);
  RescueString* text = new RescueString;
  text->Adopt(buffer.Release());
  return text;
}

void WritePairText(RescueContext* context, FILE* stream, const RescueString* text) {
  const char* s = text != nullptr && text->text != nullptr ? text->text : "";
  // A text line cannot start a comment or hold a line break and read back the same.
  if (!context->BinaryFlag && (s[0] == ';' || strpbrk(s, "\r\n") != nullptr))
    RescueThrowf("The name/value text \"%.60s\" cannot be stored in a text file.", s);
  RescueWriteInt64(context, stream, static_cast<int64_t>(strlen(s)));
  RescueWriteStringRecord(context, stream, s);
}

}  // namespace

RescueNameValueBag::RescueNameValueBag() : RescueNameValueBag(int64_t{10}) {}

RescueNameValueBag::RescueNameValueBag(int64_t slots) : keys(nullptr), values(nullptr), capacity(0), count(0) {
  if (slots > 0) Allocate(slots);
}

// Reads into a bag without slots, so a throw runs the destructor; count
// follows the pairs read, so that frees exactly those.
RescueNameValueBag::RescueNameValueBag(RescueContext* context, FILE* stream) : RescueNameValueBag(int64_t{0}) {
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n > 0) {
    // A pair takes at least two lengths and two string records.
    RescueCheckStoredCount(context, stream, n, 2 * context->IntWidth + 4, "name/value pair count");
  } else {
    n = 0;
  }
  Allocate(n > 10 ? n : 10);
  for (int64_t i = 0; i < n; ++i) {
    keys[i] = ReadPairText(context, stream, "name/value key length");
    values[i] = nullptr;
    ++count;
    values[i] = ReadPairText(context, stream, "name/value value length");
  }
}

RescueNameValueBag::~RescueNameValueBag() { Free(); }

void RescueNameValueBag::Allocate(int64_t slots) {
  keys = static_cast<RescueString**>(calloc(static_cast<size_t>(slots), sizeof(RescueString*)));
  values = static_cast<RescueString**>(calloc(static_cast<size_t>(slots), sizeof(RescueString*)));
  if (keys == nullptr || values == nullptr) {
    free(keys);
    free(values);
    RescueThrowf("Out of memory for %" PRId64 " name/value pairs.", slots);
  }
  capacity = slots;
}

void RescueNameValueBag::Free() {
  for (int64_t i = 0; i < count; ++i) {
    delete keys[i];
    delete values[i];
  }
  free(keys);
  free(values);
  keys = values = nullptr;
  count = 0;
}

void RescueNameValueBag::Write(RescueContext* context, FILE* stream) const {
  RescueWriteInt64(context, stream, count);
  for (int64_t i = 0; i < count; ++i) {
    WritePairText(context, stream, keys[i]);
    WritePairText(context, stream, values[i]);
  }
}

int64_t RescueNameValueBag::LowerBound(const char* key) const {
  if (count <= 0) return 0;
  int64_t lo = -1, hi = count;
  while (hi - lo > 1) {
    int64_t mid = (lo + hi) / 2;
    const char* k = keys[mid]->text != nullptr ? keys[mid]->text : "";
    int order = strcmp(key, k);  // strcmp compares the bytes as unsigned values
    if (order == 0) return mid;
    if (order < 0) hi = mid;
    else lo = mid;
  }
  return hi;
}

const char* RescueNameValueBag::Lookup(const char* key) const {
  int64_t i = LowerBound(key);
  if (i < 0 || i >= count || !keys[i]->Equals(key)) return nullptr;
  return values[i]->text;
}
