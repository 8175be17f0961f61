// Surfaces: the part every surface record begins with (a surface type, a
// colour, properties and property groups, a triangulated surface, IJ surfaces
// and the edge set of its wireframe), reference surfaces, the block-unit
// horizon surfaces that make up horizons, IJ surfaces with their node
// coordinates, and the surface cells and surface-to-grid links by which
// geometries tie cells to IJ surfaces. Sections are surfaces too
// (RescueFramework.h).
//
// An IJ surface keeps sets of the cells, links, stair-stepped faults and
// wellbore surfaces that name it; each joins at its relink and leaves when it
// goes, and those still there when the IJ surface goes let go of it.
#ifndef RESCUE_SURFACE_H
#define RESCUE_SURFACE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueProperty.h"
#include "RescueWireframe.h"

class RescueBitArray;
class RescueBlockUnit;
class RescueColor;
class RescueContext;
class RescueDataContainerList;
class RescueEdgeSet;
class RescueEdgeSetStub;
class RescueGeometry;
class RescueGrid;
class RescueHorizon;
class RescueModel;
class RescueObjectSet;
class RescuePropertyGroup;
class RescueSurface;
class RescueTriangulatedSurface;
class RescueTripletArray;

class RescueIJSurface : public RescueHistoryObject {
 public:
  RescueSurface* Surface;     // the surface that holds it, set by Relink; not owned
  RescueGrid* Grid;           // owned; normally two axes, I and J
  RescueTripletArray* Nodes;  // owned; the node coordinates over Grid
  RescueObjectSet* SurfaceCells;        // members not owned
  RescueObjectSet* SurfaceToGrids;      // members not owned
  RescueObjectSet* StairSteppedFaults;  // members not owned
  RescueObjectSet* WellboreSurfaces;    // members not owned
  RescueBitArray* FaceStatus;           // owned, or null; from the item "faceStatus"

  RescueIJSurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueIJSurface() override;

  int16_t IsA(int32_t code) const override;  // 61, then the history object
  // Grid and Nodes with the surface's model.
  void Relink(RescueSurface* surface);
  using RescueHistoryObject::Relink;
  // The node's Z value at (i, j), counted from the low bounds of the I and J
  // axes; 0 without Z values; the nodes' missing value for a position outside
  // them or a grid of fewer than two axes.
  float ZAt(int64_t i, int64_t j);

 protected:
  explicit RescueIJSurface(RescueContext* context);  // empty, for the reading constructor
};

// The least an IJ-surface record takes in a binary file, for the counts that announce them.
int64_t RescueIJSurfaceRecordBytes(const RescueContext* context);

// References to an IJ surface name, before version 23, the surface that holds it.
// The id such a reference is written with at a version: the IJ surface's own
// from 23, its owning surface's before; the stored id while that is unknown.
int64_t RescueIJSurfaceReferenceId(const RescueIJSurface* surface, int64_t storedId, int32_t version);

class RescueSurface : public RescueWireframeOwner {
 public:
  RescueModel* Model;               // set by Relink; not owned
  RescueEdgeSetStub* EdgeSetStub;   // owned, or null
  int32_t SurfaceType;              // 0 AUXILLIARY, 1 FAULT, 3 BOUNDARY, ...
  RescueColor* Color;               // owned, or null
  RescuePointerList<RescueProperty>* Properties;
  RescuePointerList<RescuePropertyGroup>* PropertyGroups;
  RescueTriangulatedSurface* TriangulatedSurface;  // owned, or null
  RescuePointerList<RescueIJSurface>* IJSurfaces;
  int64_t PropertiesId;  // from the item "properties"; nothing loads it

  ~RescueSurface() override;

  int16_t IsA(int32_t code) const override;  // 21, then the wireframe owner
  // The IJ surfaces, the triangulated surface, the properties and the groups, with this surface as owner.
  void Relink(RescueModel* model) override;
  RescueModel* GetModel() override;

  // Null while the model's wireframe data is not loaded; else the edge set the
  // stub names, made anew (empty, in this surface's wireframe) when there is
  // none or the stub finds nothing.
  RescueEdgeSet* GetEdgeSet();
  RescueIJSurface* FindIJSurface(int64_t id) const;
  // The first property with the id in the surface's property list.
  RescueProperty* FindProperty(int64_t id);

  // This surface's part of the model wireframe file: its edge set (before
  // version 28 a whole edge set, queued for its wireframe; after, a stub) and
  // its properties' parts.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);

 protected:
  RescueSurface(RescueContext* context, int32_t typeCode);  // empty
  // Reads the surface part, which every surface record begins with.
  RescueSurface(RescueContext* context, int32_t typeCode, FILE* stream);

 private:
  // Queues an edge set an old file holds inline for the wireframe of this surface.
  void QueueEdgeSet(RescueContext* context, RescueModel* model, RescueEdgeSet* edgeSet);
  RescueEdgeSet* MakeEdgeSet();

  RescuePropertyIndex propertyIndex_;
};

// The least the surface part takes in a binary file of the context's version.
int64_t RescueSurfacePartBytes(const RescueContext* context);

class RescueReferenceSurface : public RescueSurface {
 public:
  RescueReferenceSurface(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;  // 34, then the surface

 protected:
  RescueReferenceSurface(RescueContext* context, int32_t typeCode);  // empty
  RescueReferenceSurface(RescueContext* context, int32_t typeCode, FILE* stream);  // the surface part
};

int64_t RescueReferenceSurfaceRecordBytes(const RescueContext* context);

class RescueBlockUnitHorizonSurface : public RescueReferenceSurface {
 public:
  RescueHorizon* Horizon;  // set by Relink; not owned
  RescueBlockUnit* FirstBlockUnit;
  RescueBlockUnit* SecondBlockUnit;
  int64_t FirstBlockUnitId;
  int64_t SecondBlockUnitId;
  // Read from records before version 6, or null. Owned until the relink
  // hands it to a block unit's wireframe, which owns it from then on.
  RescueEdgeSet* LegacyEdgeSet;

  RescueBlockUnitHorizonSurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueBlockUnitHorizonSurface() override;

  int16_t IsA(int32_t code) const override;  // 11, then the reference surface
  // The block units found; an old file's edge set joins the wireframe of the
  // first block unit found, and becomes the horizon edge set of each block
  // unit's first macro volume.
  void Relink(RescueHorizon* horizon);
  using RescueReferenceSurface::Relink;

 private:
  void HandOverLegacyEdgeSet(RescueModel* model);
  bool ownsLegacyEdgeSet_;
};

int64_t RescueBlockUnitHorizonSurfaceRecordBytes(const RescueContext* context);

// Ties a cell of a geometry to an IJ surface; read by the geometry that holds
// it. Its record holds no id.
class RescueSurfaceCell : public RescueObject {
 public:
  RescueGeometry* Geometry;    // set by Relink; not owned
  RescueIJSurface* IJSurface;  // set by Relink; not owned
  int64_t FirstIndex;
  int64_t SecondIndex;
  int32_t IntValue;
  float* Values;  // eight floats, owned, or null
  int64_t IJSurfaceId;  // before version 23 the id of the surface holding the IJ surface

  RescueSurfaceCell(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueSurfaceCell() override;  // leaves its IJ surface's set

  int16_t IsA(int32_t code) const override;  // 30
  // The geometry that holds the cell passes itself and its model; a cell whose
  // IJ surface is found joins that IJ surface's SurfaceCells.
  void Relink(RescueGeometry* geometry, RescueModel* model);
  using RescueObject::Relink;
  // With the context of the geometry's model; an IJ surface that was not
  // found is written as its stored id.
  virtual void Write(FILE* stream);

 private:
  explicit RescueSurfaceCell(RescueContext* context);  // empty, for the reading constructor
};

// Ties cells of a geometry, by index pairs, to an IJ surface.
class RescueSurfaceToGrid : public RescueObject {
 public:
  RescueGeometry* Geometry;    // set by Relink; not owned
  RescueIJSurface* IJSurface;  // set by Relink; not owned
  int64_t* FirstIndexArray;    // Count values, owned
  int64_t* SecondIndexArray;   // Count values, owned
  int64_t Count;
  RescueDataContainerList* DataContainers;  // owned, or null
  int64_t PropertiesId;  // from the item "properties"
  int64_t IJSurfaceId;   // before version 23 the id of the surface holding the IJ surface

  RescueSurfaceToGrid(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueSurfaceToGrid() override;  // leaves its IJ surface's set

  int16_t IsA(int32_t code) const override;  // 59
  // As a surface cell, joining SurfaceToGrids.
  void Relink(RescueGeometry* geometry, RescueModel* model);
  using RescueObject::Relink;
  // As a surface cell; from version 37 the item "properties".
  virtual void Write(FILE* stream);

 private:
  explicit RescueSurfaceToGrid(RescueContext* context);  // empty, for the reading constructor
};

#endif
