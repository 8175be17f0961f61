// Fault intersections and stair-stepped faults. A fault intersection is the
// line where two sections meet; its edge set lives in a wireframe, named by a
// stub from the model wireframe file. Files before version 30 name a trim loop
// of one of the two sections' edge sets instead, from which the intersection
// builds an edge set of its own in the first section's wireframe after each
// read of that file. A stair-stepped fault follows cell faces of a geometry
// along one IJ surface: a list of cell pairs, read with its geometry's data;
// it joins its IJ surface's set at its relink and leaves it when it goes.
#ifndef RESCUE_FAULT_INTERSECTION_H
#define RESCUE_FAULT_INTERSECTION_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"

class RescueContext;
class RescueDataContainerList;
class RescueEdgeSetStub;
class RescueGeometry;
class RescueIJSurface;
class RescueModel;
class RescueSection;

// The least a fault-intersection record takes in a binary file of the
// context's version, for the count that announces them.
int64_t RescueFaultIntersectionRecordBytes(const RescueContext* context);

class RescueFaultIntersection : public RescueHistoryObject {
 public:
  RescueModel* Model;             // set by Relink; not owned
  RescueSection* FirstSection;    // set by Relink; not owned
  RescueSection* SecondSection;   // set by Relink; not owned
  RescueEdgeSetStub* EdgeSetStub;  // owned, or null: the intersection's own edge set
  int64_t LegacyTrimLoopId;        // before version 30: the trim loop that describes it; 0 for none
  RescueContext* Context;
  int64_t FirstSectionId;
  int64_t SecondSectionId;
  RescueEdgeSetStub* SourceEdgeSetStub;  // owned, or null: the section edge set holding the legacy loop

  RescueFaultIntersection(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueFaultIntersection() override;

  int16_t IsA(int32_t code) const override;  // 65, then the history object
  // Each section is the model's first of the stored id.
  void Relink(RescueModel* model) override;
  // With the intersection's context; a section that was not found is written as its stored id.
  virtual void Write(FILE* stream);

  // The stubs come from the model wireframe file and go when it is unloaded.
  void UnloadWireframe();
  // After a read of the model wireframe file: the legacy trim loop, found in
  // an edge set either section has, is copied into a new edge set of the
  // first section, which the intersection then names.
  void BuildEdgeSet(RescueModel* model);

 private:
  explicit RescueFaultIntersection(RescueContext* context);  // empty, for the reading constructor
};

// The fault intersections' part of the model wireframe file: each entry's
// stubs and legacy trim-loop id go to the model's first intersection of its
// id; an entry naming none is read and dropped.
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
