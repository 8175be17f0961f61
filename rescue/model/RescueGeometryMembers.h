// What a geometry holds beside its column objects: geometry units (named
// ranges of K layers, kept in the record) and the descriptions of refinement
// grids that are not corner-point grids, kept with the data: the parametric
// map, the unstructured and the radial grid, the interface-surface
// descriptions. The library reads, keeps and writes their counted arrays
// without interpreting them. Every array holds exactly the count kept for it.
#ifndef RESCUE_GEOMETRY_MEMBERS_H
#define RESCUE_GEOMETRY_MEMBERS_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueContext;
class RescueDataContainerList;
class RescueGeometry;

class RescueGeometryUnit : public RescueObject {
 public:
  RescueGeometry* Geometry;  // set by Relink; not owned
  int64_t TopLayerNdx;
  int64_t BottomLayerNdx;
  int64_t Reference;  // stored before the two indexes, kept

  RescueGeometryUnit(RescueContext* context, FILE* stream);  // reading constructor
  int16_t IsA(int32_t code) const override;  // 76, then the base
  void Relink(RescueGeometry* geometry);
  using RescueObject::Relink;
  // With the context of the geometry's model.
  virtual void Write(FILE* stream);
};

class RescueParametricLGRMap {
 public:
  RescueGeometry* Geometry;  // not owned
  int64_t N;
  int64_t* NArray1;
  int64_t* NArray2;  // may be null
  int64_t* NArray3;  // may be null
  int64_t* NArray4;
  int64_t* NArray5;
  int64_t M;
  int64_t* MArray1;
  int64_t* MArray2;  // may be null
  int64_t* MArray3;  // may be null
  int64_t* MArray4;  // may be null
  RescueDataContainerList* DataContainers;  // owned; made when a write loads it
  int64_t PropertiesId;                     // from the item "properties"

  RescueParametricLGRMap(RescueContext* context, FILE* stream);
  virtual ~RescueParametricLGRMap();
  RescueParametricLGRMap(const RescueParametricLGRMap&) = delete;
  RescueParametricLGRMap& operator=(const RescueParametricLGRMap&) = delete;
  virtual void Write(RescueContext* context, FILE* stream);
  void SetGeometry(RescueGeometry* geometry) { Geometry = geometry; }

 private:
  RescueParametricLGRMap();
};

class RescueUnstructuredGrid {
 public:
  RescueGeometry* Geometry;  // not owned
  int64_t Count1, Extra1;
  float* FloatArray1;
  float* FloatArray2;
  float* FloatArray3;  // Count1 values each
  int64_t Count2, Extra2;
  int64_t* IntArray1;
  int64_t* IntArray2;  // Count1 values each, whatever Count2 holds
  int64_t Count3, Extra3;
  int64_t* IntArray3;  // Count3 values
  int64_t Count4, Extra4;
  int64_t* IntArray4;
  int64_t* IntArray5;
  int64_t* IntArray6;
  int64_t* IntArray7;  // Count4 values each
  int64_t Count5, Extra5;
  int64_t* IntArray8;  // Count5 values

  RescueUnstructuredGrid(RescueContext* context, FILE* stream);
  virtual ~RescueUnstructuredGrid();
  RescueUnstructuredGrid(const RescueUnstructuredGrid&) = delete;
  RescueUnstructuredGrid& operator=(const RescueUnstructuredGrid&) = delete;
  virtual void SetGeometry(RescueGeometry* geometry) { Geometry = geometry; }
  void Write(RescueContext* context, FILE* stream) const;

 private:
  RescueUnstructuredGrid();
};

class RescueRadialGrid {
 public:
  RescueGeometry* Geometry;  // not owned
  int64_t MaxK, MaxJ, MaxI;
  int16_t JFlag;
  int64_t VertexCount;  // V: (MaxI + 1) x (MaxK + 1) x (MaxJ, or MaxJ + 1 when JFlag is not 1)
  float* VertexX;
  float* VertexY;
  float* VertexZ;  // V values each
  float* KArray1;
  float* KArray2;
  float* KArray3;
  float* KArray4;  // MaxK + 1 values each, all four or none

  RescueRadialGrid(RescueContext* context, FILE* stream);
  virtual ~RescueRadialGrid();
  RescueRadialGrid(const RescueRadialGrid&) = delete;
  RescueRadialGrid& operator=(const RescueRadialGrid&) = delete;
  virtual void SetGeometry(RescueGeometry* geometry) { Geometry = geometry; }
  void Write(RescueContext* context, FILE* stream) const;

  // J, as the browser shows it.
  int64_t JNodes() const { return JFlag == 1 ? MaxJ : MaxJ + 1; }

 private:
  RescueRadialGrid();
};

class RescueInterfaceSurfaceDesc {
 public:
  RescueGeometry* Geometry;  // not owned
  int16_t Flag;
  int64_t N;
  int64_t* NArray1;
  int64_t* NArray2;  // may be null
  int64_t* NArray3;  // may be null
  int64_t* NArray4;
  int64_t* NArray5;
  int64_t* NArray6;
  int64_t M;
  int64_t* MArray1;
  int64_t* MArray2;
  int64_t* MArray3;  // may be null
  int64_t* MArray4;  // may be null
  int64_t* MArray5;
  RescueDataContainerList* DataContainers;  // owned; made when a write loads it
  int64_t PropertiesId;                     // from the item "properties"

  RescueInterfaceSurfaceDesc(RescueContext* context, FILE* stream);
  virtual ~RescueInterfaceSurfaceDesc();
  RescueInterfaceSurfaceDesc(const RescueInterfaceSurfaceDesc&) = delete;
  RescueInterfaceSurfaceDesc& operator=(const RescueInterfaceSurfaceDesc&) = delete;
  virtual void Write(RescueContext* context, FILE* stream);
  void SetGeometry(RescueGeometry* geometry) { Geometry = geometry; }

 private:
  RescueInterfaceSurfaceDesc();
};

// Gives every description of the list its geometry.
void RescueSetGeometryAll(RescuePointerList<RescueInterfaceSurfaceDesc>* list, RescueGeometry* geometry);

#endif
