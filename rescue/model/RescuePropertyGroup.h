// Property groups, time-step groups and model property groups. Their records
// cannot be read yet.
#ifndef RESCUE_PROPERTY_GROUP_H
#define RESCUE_PROPERTY_GROUP_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescuePropertyGroup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 10
  // Relinked by its owner: a unit, a geobody, a surface, the model or a data container.
  void Relink(RescueObject* owner);
  using RescueHistoryObject::Relink;
  void Write(FILE* stream);
};

class RescueModelPropertyGroup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 45
};

#endif
