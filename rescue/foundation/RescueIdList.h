// The 64-bit ids a record lists, kept from reading until its Relink resolves them.
#ifndef RESCUE_ID_LIST_H
#define RESCUE_ID_LIST_H

#include <cstdint>
#include <cstdio>

class RescueContext;

class RescueIdList {
 public:
  int64_t* items;
  int64_t capacity;
  int64_t count;

  RescueIdList();
  ~RescueIdList();
  RescueIdList(const RescueIdList&) = delete;
  RescueIdList& operator=(const RescueIdList&) = delete;

  // Doubles the slots when full, so that n appends cost time in proportion to n.
  void Append(int64_t id);
  // The id at that index; 0 outside the list.
  int64_t At(int64_t index) const;
  // Makes room for n ids in one allocation (a counted list read from a file).
  void Reserve(int64_t n);
  // A 64-bit count, then that many ids, appended; a count of 0 or less is an empty list.
  void ReadCounted(RescueContext* context, FILE* stream, const char* what);
};

// A counted list of ids still to be found, read as ReadCounted reads it; null when it is empty.
RescueIdList* RescueReadPendingIds(RescueContext* context, FILE* stream, const char* what);

#endif
