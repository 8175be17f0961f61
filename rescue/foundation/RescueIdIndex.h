// Loaded objects by their 64-bit id, while a model is read: the context's
// per-kind load indexes and a triangulated surface's vertex index. The index
// owns none of the objects.
#ifndef RESCUE_ID_INDEX_H
#define RESCUE_ID_INDEX_H

#include <cstdint>

#include "RescueBTree.h"

class RescueObject;
template <typename T>
class RescuePointerList;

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
  // Takes the object out when it is the one indexed under its id (an object that goes before the index does).
  void Remove(RescueObject* object);
};

// Objects by id in an open-addressed hash table, for look-ups over a list that
// is indexed once and then searched many times (an owner's properties):
// about as fast to fill as to search, where the tree costs a descent per id.
// The table owns none of the objects; the first object stored under an id stays.
class RescueIdTable {
 public:
  int64_t count;  // ids stored

  RescueIdTable();
  ~RescueIdTable();
  RescueIdTable(const RescueIdTable&) = delete;
  RescueIdTable& operator=(const RescueIdTable&) = delete;

  // Room for n ids without growing.
  void Reserve(int64_t n);
  // Stores the object under the id unless the id is stored already; true when stored.
  bool Insert(int64_t id, RescueObject* object);
  // Every element of a list in order, so a look-up answers what a search of the list finds.
  template <typename List>
  void InsertAll(const List* list) {
    Reserve(count + list->count);
    for (int64_t i = 0; i < list->count; ++i) Insert(list->items[i]->Id, list->items[i]);
  }
  RescueObject* FindById(int64_t id) const;

 private:
  // An id beside its object, so a look-up touches one place; a null object marks a free slot.
  struct Slot {
    int64_t id;
    RescueObject* object;
  };
  Slot* slots_;
  int64_t capacity_;  // 0 or a power of two, at least twice count
  int shift_;

  int64_t Home(int64_t id) const;
  void Rehash(int64_t capacity);
};

// First matches by id over a list that grows or shrinks between look-ups (an
// owner's properties, the model's sections), so that a look-up gives what a
// search of the list in order gives without a walk per look-up. The table is
// made on the first look-up and again whenever the list's count differs from
// the one it was made for; Reset drops it for a list changed in place.
class RescueListIndex {
 public:
  RescueListIndex();
  ~RescueListIndex();
  RescueListIndex(const RescueListIndex&) = delete;
  RescueListIndex& operator=(const RescueListIndex&) = delete;

  template <typename T>
  T* Find(const RescuePointerList<T>* list, int64_t id) {
    if (list == nullptr) return nullptr;
    if (table_ == nullptr || indexedCount_ != list->count) {
      Reset();
      table_ = new RescueIdTable;
      table_->InsertAll(list);
      indexedCount_ = list->count;
    }
    return static_cast<T*>(table_->FindById(id));
  }
  void Reset();

 private:
  RescueIdTable* table_;
  int64_t indexedCount_;
};

#endif
