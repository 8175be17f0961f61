#include "RescueIdIndex.h"

#include "RescueObject.h"

RescueIdIndex::RescueIdIndex() : count(0) {}

void RescueIdIndex::Insert(RescueObject* object) {
  ++count;
  tree.Insert(object->Id, object);
}

RescueObject* RescueIdIndex::FindById(int64_t id) const {
  RescueObject* const* found = tree.Find(id);
  return found != nullptr ? *found : nullptr;
}
