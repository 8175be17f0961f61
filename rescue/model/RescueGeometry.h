// Cell geometries of block units, geobody parts and the model. Their records
// cannot be read yet.
#ifndef RESCUE_GEOMETRY_H
#define RESCUE_GEOMETRY_H

#include <cstdint>

#include "RescueObject.h"

class RescueProperty;

class RescueGeometry : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 29
  // The property with the id among this geometry's and its refinements' properties.
  RescueProperty* FindProperty(int64_t id) const;
};

#endif
