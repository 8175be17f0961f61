// Loaded objects by their 64-bit id, while a model is read: the context's
// per-kind load indexes and a triangulated surface's vertex index. The index
// owns none of the objects.
#ifndef RESCUE_ID_INDEX_H
#define RESCUE_ID_INDEX_H

#include <cstdint>

#include "RescueBTree.h"

class RescueObject;

class RescueIdIndex {
 public:
  RescueBTree<int64_t, RescueObject*> tree;
  int64_t count;  // Insert calls, duplicates included

  RescueIdIndex();
  RescueIdIndex(const RescueIdIndex&) = delete;
  RescueIdIndex& operator=(const RescueIdIndex&) = delete;

  // Indexes the object under its id; when the id is already indexed the first object stays.
  void Insert(RescueObject* object);
  // Indexes every element of a list in order, so a look-up answers what a search of the list finds.
  template <typename List>
  void InsertAll(const List* list) {
    for (int64_t i = 0; i < list->count; ++i) Insert(list->items[i]);
  }
  RescueObject* FindById(int64_t id) const;
};

#endif
