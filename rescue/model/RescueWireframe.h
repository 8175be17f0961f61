// Wireframes and the objects that own them. A wireframe record cannot be read
// yet, so no wireframe exists in a model that opens.
#ifndef RESCUE_WIREFRAME_H
#define RESCUE_WIREFRAME_H

#include <cstdint>

#include "RescueObject.h"

class RescueContext;

class RescueWireframeOwner : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 74, then the base

 protected:
  RescueWireframeOwner(RescueContext* context, int32_t typeCode);
};

class RescueWireframe : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 73
};

#endif
