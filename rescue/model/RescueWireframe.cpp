#include "RescueWireframe.h"

RescueWireframeOwner::RescueWireframeOwner(RescueContext* context, int32_t typeCode)
    : RescueHistoryObject(context, typeCode) {}

int16_t RescueWireframeOwner::IsA(int32_t code) const {
  return code == R_WIREFRAME_OWNER ? 1 : RescueHistoryObject::IsA(code);
}

int16_t RescueWireframe::IsA(int32_t code) const { return code == R_WIREFRAME ? 1 : RescueHistoryObject::IsA(code); }
