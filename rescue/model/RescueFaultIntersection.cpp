#include "RescueFaultIntersection.h"

int16_t RescueFaultIntersection::IsA(int32_t code) const {
  return code == R_FAULT_INTERSECTION ? 1 : RescueHistoryObject::IsA(code);
}

void RescueFaultIntersection::BuildEdgeSet(RescueModel*) {}
