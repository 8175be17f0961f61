/*
 * A growable array of 64-bit ids, filled by appends or by a counted list read from a stream.
 * RescueReadPendingIds wraps that read and hands over a list only when it holds ids.
 */
#include "RescueIdList.h"

#include <cstdlib>
#include <memory>

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueStream.h"

namespace {

int64_t* Reallocate(int64_t* items, int64_t slots) {
  void* grown = realloc(items, static_cast<size_t>(slots) * sizeof(int64_t));
  // The throw comes before the caller assigns, so items still holds the old block and the
  // destructor frees it.
  if (grown == nullptr) RescueThrowf("Out of memory for a list of %" PRId64 " ids.", slots);
  return static_cast<int64_t*>(grown);
}

}  // namespace

RescueIdList::RescueIdList() : items(Reallocate(nullptr, 10)), capacity(10), count(0) {}

RescueIdList::~RescueIdList() { free(items); }

void RescueIdList::Append(int64_t id) {
  if (count == capacity) {
    items = Reallocate(items, 2 * capacity);
    capacity *= 2;
  }
  items[count++] = id;
}

int64_t RescueIdList::At(int64_t index) const { return index >= 0 && index < count ? items[index] : 0; }

void RescueIdList::Reserve(int64_t n) {
  if (n <= capacity) return;
  items = Reallocate(items, n);
  capacity = n;
}

void RescueIdList::ReadCounted(RescueContext* context, FILE* stream, const char* what) {
  int64_t n = 0;
  RescueReadInt64(context, stream, &n);
  if (n <= 0) return;
  RescueCheckStoredCount(context, stream, n, context->IntWidth, what);
  // One allocation for the whole count, made after the count is checked with IntWidth bytes per
  // id.
  Reserve(count + n);
  for (int64_t i = 0; i < n; ++i) {
    int64_t id = 0;
    RescueReadInt64(context, stream, &id);
    Append(id);
  }
}

RescueIdList* RescueReadPendingIds(RescueContext* context, FILE* stream, const char* what) {
  // The unique_ptr frees the list if the read throws.
  std::unique_ptr<RescueIdList> ids(new RescueIdList);
  ids->ReadCounted(context, stream, what);
  return ids->count > 0 ? ids.release() : nullptr;
}
