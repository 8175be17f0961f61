/*
 * Maps 64-bit ids to objects in two ways: RescueIdIndex keeps them in a tree, and RescueIdTable
 * keeps them in a linear-probing table whose capacity is a power of two, at least twice its count.
 * RescueListIndex builds a RescueIdTable over a list when it is first asked, and Reset drops that
 * table.
 */
#include "RescueIdIndex.h"

#include <cstdlib>

#include "RescueObject.h"
#include "RescuePlatform.h"

RescueIdIndex::RescueIdIndex() : count(0) {}

// count grows on every call, before the tree sees the id, so a duplicate is counted too.
void RescueIdIndex::Insert(RescueObject* object) {
  ++count;
  tree.Insert(object->Id, object);
}

RescueObject* RescueIdIndex::FindById(int64_t id) const {
  RescueObject* const* found = tree.Find(id);
  return found != nullptr ? *found : nullptr;
}

// A later object that shares the id leaves the first object's entry in place.
void RescueIdIndex::Remove(RescueObject* object) {
  if (object != nullptr && FindById(object->Id) == object) tree.Remove(object->Id, nullptr);
}

// ---- the hash table -------------------------------------------------------------------

RescueIdTable::RescueIdTable() : count(0), slots_(nullptr), capacity_(0), shift_(64) {}

RescueIdTable::~RescueIdTable() { free(slots_); }

// Fibonacci hashing: the top bits of the id times 2^64 / golden ratio.
int64_t RescueIdTable::Home(int64_t id) const {
  return static_cast<int64_t>((static_cast<uint64_t>(id) * 0x9E3779B97F4A7C15ull) >> shift_);
}

void RescueIdTable::Rehash(int64_t capacity) {
  Slot* slots = static_cast<Slot*>(calloc(static_cast<size_t>(capacity), sizeof(Slot)));
  if (slots == nullptr) RescueThrowf("Out of memory for %" PRId64 " id table slots.", capacity);
  Slot* old = slots_;
  const int64_t oldCapacity = capacity_;
  slots_ = slots;
  capacity_ = capacity;
  shift_ = 64;
  // shift_ becomes 64 minus log2(capacity). For 16 slots, four halvings give 60, so Home keeps the
  // top four bits of the product: an index from 0 to 15.
  for (int64_t c = capacity; c > 1; c >>= 1) --shift_;
  count = 0;
  for (int64_t i = 0; i < oldCapacity; ++i)
    if (old[i].object != nullptr) Insert(old[i].id, old[i].object);
  free(old);
}

void RescueIdTable::Reserve(int64_t n) {
  if (n <= 0 || 2 * n <= capacity_) return;
  if (n > (INT64_MAX >> 2) || static_cast<uint64_t>(n) > SIZE_MAX / (4 * sizeof(Slot)))
    RescueThrow("Too many ids to hold in memory.");
  int64_t capacity = 16;
  while (capacity < 2 * n) capacity <<= 1;
  Rehash(capacity);
}

bool RescueIdTable::Insert(int64_t id, RescueObject* object) {
  if (object == nullptr) return false;
  // The table grows before it is half full, so a free slot ends every probe. From empty, the first
  // insert makes 16 slots; the ninth asks for 18 ids, and the table grows to 64.
  if (2 * (count + 1) > capacity_) Reserve(2 * (count + 1));
  const int64_t mask = capacity_ - 1;
  for (int64_t i = Home(id);; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.object == nullptr) {
      slot.id = id;
      slot.object = object;
      ++count;
      return true;
    }
    if (slot.id == id) return false;
  }
}

RescueObject* RescueIdTable::FindById(int64_t id) const {
  if (capacity_ == 0) return nullptr;
  const int64_t mask = capacity_ - 1;
  for (int64_t i = Home(id);; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // Nothing removes entries, so the first free slot shows that the id is absent.
    if (slot.object == nullptr) return nullptr;
    if (slot.id == id) return slot.object;
  }
}

// ---- the index of a list --------------------------------------------------------------

RescueListIndex::RescueListIndex() : table_(nullptr), indexedCount_(-1) {}

RescueListIndex::~RescueListIndex() { delete table_; }

void RescueListIndex::Reset() {
  delete table_;
  table_ = nullptr;
  indexedCount_ = -1;
}
