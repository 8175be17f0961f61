// The growable array of object pointers behind every one-to-many relation a
// record owns. A list owns its elements and deletes them with itself. One
// instantiation per element class; the counted-list reader constructs elements
// with their class's reading constructor (context, stream).
#ifndef RESCUE_POINTER_LIST_H
#define RESCUE_POINTER_LIST_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>
#include <utility>

#include "RescuePlatform.h"
#include "RescueStream.h"

class RescueContext;
class RescueObject;
class RescueString;

namespace rescue_detail {

// Element classes write their record either with the stream alone (history
// objects, through their model's context) or with the context and the stream.
template <typename U, typename = void>
struct WritesWithStreamOnly : std::false_type {};
template <typename U>
struct WritesWithStreamOnly<U, std::void_t<decltype(std::declval<U&>().Write(std::declval<FILE*>()))>>
    : std::true_type {};

// Element classes whose record writer may write nothing at some versions
// (properties) say so through WritesRecord(context); a list of them counts
// only the records that follow.
template <typename U, typename = void>
struct WritesSomeRecords : std::false_type {};
template <typename U>
struct WritesSomeRecords<
    U, std::void_t<decltype(std::declval<const U&>().WritesRecord(std::declval<RescueContext*>()))>>
    : std::true_type {};

void* ReallocateSlots(void* items, int64_t slots);

// Moves on whenever a list of the element class gains or loses elements.
template <typename T>
struct ListGeneration {
  static inline int64_t value = 0;
};

}  // namespace rescue_detail

// A stamp of the lists of one element class: it differs from any earlier one
// once any such list (of any model) has gained or lost an element, so an
// index over lists of that class knows when it must be made again.
template <typename T>
int64_t RescueListGeneration() {
  return rescue_detail::ListGeneration<T>::value;
}

template <typename T>
class RescuePointerList {
 public:
  T** items;
  int64_t capacity;
  int64_t count;

  RescuePointerList() : items(static_cast<T**>(rescue_detail::ReallocateSlots(nullptr, 10))), capacity(10), count(0) {}
  ~RescuePointerList() {
    DeleteElements();
    free(items);
    if (count > 0) ++rescue_detail::ListGeneration<T>::value;
  }
  RescuePointerList(const RescuePointerList&) = delete;
  RescuePointerList& operator=(const RescuePointerList&) = delete;

  // Doubles the slots when full, so that n appends cost time in proportion to n.
  void Append(T* element) {
    if (count == capacity) Grow(2 * capacity);
    items[count++] = element;
    ++rescue_detail::ListGeneration<T>::value;
  }

  T* At(int64_t index) const { return index >= 0 && index < count ? items[index] : nullptr; }

  // The low 32 bits of the count; lists never come near 2^31 elements.
  int CountAsInt() const { return static_cast<int>(count); }

  // The first element in list order with that object id.
  T* FindById(int64_t id) const {
    for (int64_t i = 0; i < count; ++i)
      if (items[i] != nullptr && items[i]->Id == id) return items[i];
    return nullptr;
  }

  // Takes out the first occurrence, keeping the order; the element is not deleted.
  void Remove(T* element) {
    for (int64_t i = 0; i < count; ++i) {
      if (items[i] != element) continue;
      for (int64_t k = i; k + 1 < count; ++k) items[k] = items[k + 1];
      --count;
      ++rescue_detail::ListGeneration<T>::value;
      return;
    }
  }

  // Forgets the elements without deleting them (a list that borrowed them).
  void Clear() {
    count = 0;
    ++rescue_detail::ListGeneration<T>::value;
  }

  // Deletes the elements; the slots stay allocated.
  void DeleteAll() {
    DeleteElements();
    count = 0;
    ++rescue_detail::ListGeneration<T>::value;
  }

  template <typename Owner>
  void RelinkAll(Owner* owner) {
    for (int64_t i = 0; i < count; ++i) items[i]->Relink(owner);
  }

  void WriteAll(RescueContext* context, FILE* stream) {
    int64_t records = count;
    if constexpr (rescue_detail::WritesSomeRecords<T>::value) {
      records = 0;
      for (int64_t i = 0; i < count; ++i)
        if (items[i]->WritesRecord(context)) ++records;
    }
    RescueWriteInt64(context, stream, records);
    for (int64_t i = 0; i < count; ++i) {
      if constexpr (rescue_detail::WritesWithStreamOnly<T>::value) items[i]->Write(stream);
      else items[i]->Write(context, stream);
    }
  }

  // A counted list of records: what the list held is deleted, a 64-bit count
  // follows, and each element is read by its reading constructor. The count is
  // bounded by the bytes left (an element takes at least binaryItemBytes in a
  // binary file, textItemBytes in a text one) and the slots are allocated
  // once for it. A count of 0 or less is an empty list. When an element
  // fails, the ones read stay.
  void Read(RescueContext* context, FILE* stream, const char* what = "list count", int64_t binaryItemBytes = 1,
            int64_t textItemBytes = 1) {
    DeleteAll();
    int64_t n = 0;
    RescueReadInt64(context, stream, &n);
    ReadCounted(context, stream, n, what, binaryItemBytes, textItemBytes);
  }

  // The same after a count the caller read: appends n records (none for n <= 0).
  void ReadCounted(RescueContext* context, FILE* stream, int64_t n, const char* what, int64_t binaryItemBytes,
                   int64_t textItemBytes = 1) {
    if (n <= 0) return;
    RescueCheckStoredCount(context, stream, n, binaryItemBytes, what, textItemBytes);
    Reserve(count + n);
    for (int64_t i = 0; i < n; ++i) Append(new T(context, stream));
  }

  // Room for n elements in one allocation.
  void Reserve(int64_t n) {
    if (n > capacity) Grow(n);
  }

  // String lists: appends a copy of the text unless an element equals it; null adds nothing.
  void AddUnique(const char* text) {
    if (text == nullptr || HasEqual(text)) return;
    Append(new T(text));
  }

  // The same for a string of the list's kind, which is taken, or deleted
  // when an element equals its text (a string without text adds "").
  void AdoptUnique(T* element) {
    if (element->text != nullptr && !HasEqual(element->text)) {
      Append(element);
      return;
    }
    const bool empty = element->text == nullptr;
    delete element;
    if (empty) AddUnique("");
  }

 private:
  bool HasEqual(const char* text) const {
    for (int64_t i = 0; i < count; ++i)
      if (items[i] != nullptr && items[i]->Equals(text)) return true;
    return false;
  }

  void Grow(int64_t slots) {
    items = static_cast<T**>(rescue_detail::ReallocateSlots(items, slots));
    capacity = slots;
  }

  void DeleteElements() {
    for (int64_t i = 0; i < count; ++i) delete items[i];
  }
};

// The owned strings of the context, the model's path lists and documents.
using RescueStringList = RescuePointerList<RescueString>;

// Names with owned objects; the property group keeps one, which stays empty.
class RescueNamedObjectTable {
 public:
  int count;
  char** names;
  RescueObject** objects;

  RescueNamedObjectTable();
  ~RescueNamedObjectTable();
  RescueNamedObjectTable(const RescueNamedObjectTable&) = delete;
  RescueNamedObjectTable& operator=(const RescueNamedObjectTable&) = delete;
};

#endif
