// Fault intersections and stair-stepped faults. The intersections' records
// cannot be read yet. A stair-stepped fault follows cell faces of a geometry
// along one IJ surface: a list of cell pairs, read with its geometry's data;
// it joins its IJ surface's set at its relink and leaves it when it goes.
#ifndef RESCUE_FAULT_INTERSECTION_H
#define RESCUE_FAULT_INTERSECTION_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueDataContainerList;
class RescueGeometry;
class RescueIJSurface;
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

// Two cells, their faces and LGR grid numbers. Stored i1, j1, k1, i2, j2, k2,
// then face1, face2 (from version 33); the grid numbers come from the item
// "lgrIDs" and are -1 without it.
struct RescueIJKCellPair {
  int64_t i1, j1, k1, face1, lgrid1;
  int64_t i2, j2, k2, face2, lgrid2;
};

class RescueStairSteppedFault : public RescueObject {
 public:
  RescueGeometry* Geometry;    // set by Relink; not owned
  RescueIJSurface* IJSurface;  // set by Relink; not owned
  RescueIJKCellPair* CellPairs;  // CellPairCount pairs, owned
  int64_t CellPairCount;
  RescueDataContainerList* DataContainers;  // owned; made when a write loads it
  int64_t PropertiesId;                     // from the item "properties"
  int64_t IJSurfaceId;

  RescueStairSteppedFault(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueStairSteppedFault() override;  // leaves its IJ surface's set

  int16_t IsA(int32_t code) const override;  // 80, then the base
  // The geometry that holds the fault passes itself and its model; a fault
  // whose IJ surface is found joins that IJ surface's StairSteppedFaults.
  void Relink(RescueGeometry* geometry, RescueModel* model);
  using RescueObject::Relink;
  // Pair i, or null outside 0 to CellPairCount - 1.
  RescueIJKCellPair* GetCellPair(int64_t i) const;
  // With the context of the geometry's model; an IJ surface that was not
  // found is written as its stored id.
  virtual void Write(FILE* stream);

 private:
  explicit RescueStairSteppedFault(RescueContext* context);  // empty, for the reading constructor
};

#endif
