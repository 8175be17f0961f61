/*
 * Grows the slot arrays behind pointer lists, throwing a message when memory runs out, and frees a
 * named object table's names, objects and arrays.
 */
#include "RescuePointerList.h"

#include "RescueObject.h"

void* rescue_detail::ReallocateSlots(void* items, int64_t slots) {
  void* grown = realloc(items, static_cast<size_t>(slots) * sizeof(void*));
  // A failed realloc leaves the old slots allocated, so the list still holds them when the message
  // is thrown.
  if (grown == nullptr) RescueThrowf("Out of memory for a list of %" PRId64 " elements.", slots);
  return grown;
}

RescueNamedObjectTable::RescueNamedObjectTable() : count(0), names(nullptr), objects(nullptr) {}

RescueNamedObjectTable::~RescueNamedObjectTable() {
  for (int i = 0; i < count; ++i) {
    free(names[i]);
    delete objects[i];
  }
  free(names);
  free(objects);
}
