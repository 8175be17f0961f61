// Fault intersections and stair-stepped faults. Their records cannot be read yet.
#ifndef RESCUE_FAULT_INTERSECTION_H
#define RESCUE_FAULT_INTERSECTION_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueModel;

class RescueFaultIntersection : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 65
  void BuildEdgeSet(RescueModel* model);
};

// The fault intersections' part of the model wireframe file. Every entry is
// read by its layout; the intersections keep none of it, their records
// holding no edge sets of their own.
void RescueReadFaultIntersectionWireframes(RescueModel* model, FILE* stream);

#endif
