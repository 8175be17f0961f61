// Cell geometries of block units, geobody parts and the model: for every
// (i, j) position of a three-axis grid a column object, a 2-bit status per
// node, optional reference surfaces the layering derives from, the objects
// tied to its cells, its geometry units and properties, and the description
// of a local grid refinement with refinements of its own.
//
// The small part (id, grid, units, properties, refinement) is a record of the
// main file; the bulk, the "data" (column objects, status, cell-tied lists,
// layering, refinement members), lives in the side file "Rescue Geometry
// File" "<main file>.<id>" and is loaded on demand. Before version 14 the data
// stands inline in the record, which then holds nothing else.
//
// A load that fails leaves Loaded set and LoadFailed set with no data: the
// geometry then answers as one without data, writes no side file (the one on
// disk stays) and refuses to be written where its record is the data.
#ifndef RESCUE_GEOMETRY_H
#define RESCUE_GEOMETRY_H

#include <cstdint>
#include <cstdio>

#include "RescueGrid.h"
#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueProperty.h"

class RescueBitArray;
class RescueBlockUnit;
class RescueColor;
class RescueContext;
class RescueDataContainerList;
class RescueGeobodyPart;
class RescueGeometryObject;
class RescueGeometryUnit;
class RescueInterfaceSurfaceDesc;
class RescueModel;
class RescueParametricLGRMap;
class RescuePillar;
class RescuePoint3;
class RescueRadialGrid;
class RescueReferenceSurface;
class RescueStairSteppedFault;
class RescueString;
class RescueSurfaceCell;
class RescueSurfaceToGrid;
class RescueUnstructuredGrid;
class RescueWellboreCell;
struct RescueSideFileKind;

extern const RescueSideFileKind RescueGeometryFileKind;
extern const RescueSideFileKind RescueGeometryWireframeFileKind;

// Refinements nested deeper than this are refused when read.
constexpr int kRescueMaxRefinementNesting = 64;

// The least a geometry record takes in a binary file of the context's version,
// for the counts that announce them.
int64_t RescueGeometryRecordBytes(const RescueContext* context);

class RescueGeometry : public RescueHistoryObject {
 public:
  RescueGrid* Grid;  // owned; axes I, J, K
  int64_t NI;        // node counts of the data: the pillar table is NI x NJ
  int64_t NJ;
  int64_t NK;
  float MissingValue;
  RescueGeometryObject** Pillars;  // slot i x NJ + j; null slots are empty; owned with its objects
  RescueBitArray* StatusBits;      // owned; entry (i x NJ + j) x NK + k
  int32_t GeometryLevel;           // the highest column kind held
  RescueModel* Model;              // not owned
  int64_t* KLayerValues;           // NK values, owned; null means NK zeros
  RescueReferenceSurface* TopSurface;     // not owned
  RescueReferenceSurface* BottomSurface;  // not owned
  float TopOffset, BottomOffset, KLayerThickness;
  int32_t LapType;  // 0 ONLAP, 1 OFFLAP
  int64_t TopSurfaceId, BottomSurfaceId;
  RescuePointerList<RescueSurfaceCell>* SurfaceCells;
  RescuePointerList<RescueWellboreCell>* WellboreCells;
  RescuePointerList<RescueSurfaceToGrid>* SurfaceToGrids;
  RescuePointerList<RescueStairSteppedFault>* StairSteppedFaults;
  RescuePointerList<RescueGeometryUnit>* GeometryUnits;
  RescuePointerList<RescueProperty>* Properties;
  int16_t Modified;
  int16_t DirtyMinMax;
  int16_t Loaded;
  int16_t LoadFailed;  // the last load or inline read left no data
  int32_t SaveCounter;
  RescueColor* Color;  // owned, or null
  RescueBlockUnit* ParentBlockUnit;      // not owned
  RescueGeobodyPart* ParentGeobodyPart;  // not owned
  int64_t ReferenceID;
  RescueString* referenceName;  // owned, or null
  int32_t LGRType;      // 0 NOT_LGR, 1 RULE_BASED, 2 WEIGHT_BASED, 3 UNCONSTRAINED, 4, 5 the NOSPAN kinds
  int32_t LGRGridType;  // 0 STRUCTURED_CPG (the only kind with a pillar table), 1 RADIAL, 2 to 4 unstructured
  int64_t ParentILowBound, ParentICount, ParentJLowBound, ParentJCount, ParentKLowBound, ParentKCount;
  RescueGeometry* ParentGeometry;  // not owned; null for a root
  RescuePointerList<RescueGeometry>* LGRs;
  int64_t XWeightLength;
  double* XWeight;  // owned, null when the length is 0
  int64_t YWeightLength;
  double* YWeight;
  int64_t ZWeightLength;
  double* ZWeight;
  RescueParametricLGRMap* ParametricLGRMap;  // owned, or null
  RescuePointerList<RescueInterfaceSurfaceDesc>* InterfaceSurfaces;
  RescueUnstructuredGrid* UnstructuredGrid;  // owned, or null
  RescueRadialGrid* RadialGrid;              // owned, or null
  float minMax[6];
  RescueDataContainerList* DataContainers;  // owned; made when a write loads it
  int64_t PropertiesId;                     // from the item "properties"
  RescueString* lgrSetName;    // owned, or null
  RescueString* lgrStartTime;  // owned, or null
  RescueString* lgrEndTime;    // owned, or null

  // A new geometry of the model (not null) on the grid, which it takes over;
  // the data is sized from the grid, every position empty and active. Throws "Grids for
  // constructing RescueGeometry objects must have three axes." before it
  // takes anything, so the caller keeps the grid then.
  RescueGeometry(RescueModel* model, RescueGrid* grid, float missingValue);
  RescueGeometry(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueGeometry() override;

  int16_t IsA(int32_t code) const override;  // 29, then the history object
  // By the owner's type code: a block unit, a geobody part, a parent
  // geometry, else the model; then the refinements, the grid and the data.
  void Relink(RescueObject* owner);
  void Relink(RescueModel* model) override;
  virtual void Write(FILE* stream);

  // The data body; s is the side-file version (1 for data inline in a record).
  virtual void WriteData(FILE* stream, int64_t s);
  virtual void ReadData(RescueContext* context, FILE* stream, int64_t s);
  // Frees the data: the cell-tied lists become empty, the column objects and
  // KLayerValues go, Loaded is cleared. The status, colour and refinement stay.
  virtual void Unload();

  // "<mainPath>.<id>": false when it does not open or is not a geometry file
  // (with "Not a Rescue Geometry File:<path>"). Read under the model's
  // versions and widths; the context's form, versions and widths stay.
  int16_t ReadSideFile(const char* mainPath, int16_t headerOnly);
  // Rewrites "<MainPath>.<id>" safely; false, with the message, when it
  // cannot; the save counter moves only once the file is in place.
  int16_t WriteSideFile();
  // "<MainPath>.<id>.wireframe" of versions 23 to 27: four zeros.
  int16_t WriteWireframeSideFile();
  // Rereads the data from the model's side file; false when it cannot.
  int16_t Load();
  void EnsureLoaded();
  // The cell-tied lists, units and properties with this geometry, then the reference surfaces.
  void RelinkData();
  // Block units before version 18 give their geometry its grid through this:
  // the grid replaces the geometry's own (which goes), and data read inline
  // whose counts differ from the grid's is dropped, with a message.
  void TakeGrid(RescueContext* context, RescueGrid* grid);
  // Makes the IJ surfaces its surface cells name forget all their cells.
  void ResetTargetBackReferences();

  // The pillar-table slot of position (i, j), loading first; -1 when there is
  // none (outside the grid's positions, or no table).
  int64_t PillarSlot(int64_t i, int64_t j);

  // ---- evaluation (RescueGeometryEvaluation.cpp) ----
  // Nodes and corners count from 0 along each axis, while the axis
  // coordinate of index n is (n - LowBound) x step + origin. A geometry whose
  // load failed, or without a grid, answers no value and throws nothing:
  // nodes false, corners and interpolation the missing value, status 0, the
  // type 0 after a failed load. An implicit refinement needs only its grid
  // and its parent.

  // The browser's entries: the indexes widened to 64 bits.
  int16_t NodeValues(int i, int j, int k, float* x, float* y, float* z);
  void CornerValues(int i, int j, int k, int corner, float* x, float* y, float* z);
  // x, y, z start as the missing value; false when the node has no single
  // position (a split node), its column wrote nothing, or a reference surface
  // has no value there. Throws "Illegal attempt to read geometry of non-CPG
  // LGR" and "Off the grid".
  int16_t NodeXYZ(int64_t i, int64_t j, int64_t k, float* x, float* y, float* z);
  // Corner c of cell (i, j, k), from the column at the corner's position; the
  // missing value where nothing gives it. Throws as NodeXYZ does.
  void CornerXYZ(int64_t i, int64_t j, int64_t k, int64_t c, float* x, float* y, float* z);
  // A new point of CornerXYZ; the caller deletes it.
  RescuePoint3* CornerPoint(int64_t i, int64_t j, int64_t k, int64_t c);
  // Corner c at node (i + di, j + dj, k + dk): (di, dj) (0, 0), (1, 0), (1, 1),
  // (0, 1) for c mod 4 = 0 to 3, dk 1 for c of 4 or more.
  static void NodeOfCorner(int64_t i, int64_t j, int64_t k, int64_t c, int64_t* ni, int64_t* nj, int64_t* nk);
  int64_t PillarSlotForCorner(int64_t i, int64_t j, int64_t c);
  // 0 for an empty position; throws "Off the grid" where there is no slot.
  int PillarKind(int64_t i, int64_t j);
  // The pillar at (i, j), made (in place of what was there) when it holds
  // none. Throws "Illegal attempt to set geometry of implicit LGR", "...of
  // non-CPG LGR" and "Off the grid".
  RescuePillar* MakePillar(int64_t i, int64_t j);

  // Both reference surfaces, or only the top one.
  bool IsProportional() const { return TopSurface != nullptr && BottomSurface != nullptr; }
  bool IsReferenced() const { return TopSurface != nullptr && BottomSurface == nullptr; }
  // z between or from the reference surfaces; false where a surface has no value.
  int16_t ProportionalZ(int64_t i, int64_t j, int64_t k, float* z);
  int16_t ReferencedZ(int64_t i, int64_t j, int64_t k, float* z);

  // A refinement's position in its parent's index space, from a fractional
  // position or a node. Throws "UVWValues is only for rule and weight based
  // LGRs" and "Failed to find parent geometry". Through the weight tables, a
  // fractional position that is not a number or lies beyond 2^62 maps to the
  // missing value.
  void UVWValues(double u, double v, double w, double* pu, double* pv, double* pw);
  void UVWValues(int64_t i, int64_t j, int64_t k, double* pu, double* pv, double* pw);
  // The coordinates at a fractional node position, trilinear in the cell
  // below it; the missing value where the cell's corners do not give them.
  // Always true.
  int16_t InterpolateAt(double u, double v, double w, float* x, float* y, float* z);

  // 0 ACTIVE, 1 INACTIVE, 2 TRUNCATED, 3 INACTIVATED_BY_PILLAR; 0 without status.
  int CellStatus(int64_t i, int64_t j, int64_t k);
  // 0 XY_ORTHOGONAL, 1 SQUASHED_ORTHOGONAL, 2 CONFORMABLE.
  int GeometryType();
  // 24 x the cells of the three axes (a missing axis has none).
  int64_t AllCornerValuesLength();
  // 24 x the cells of axes I and J; throws for a non-CPG geometry.
  int64_t LayerCornerValuesLength();
  // The node count of the grid's axis (0 I, 1 J, 2 K), 0 for a missing axis;
  // the coordinate of an index on it, 0 on a missing axis.
  int64_t AxisCount(int axis) const {
    const RescueGridAxis* a = Grid != nullptr ? Grid->Axis(axis) : nullptr;
    return a != nullptr && a->Count > 0 ? a->Count : 0;
  }
  float AxisCoordinate(int axis, int64_t index) const {
    const RescueGridAxis* a = Grid != nullptr ? Grid->Axis(axis) : nullptr;
    return a != nullptr ? a->CoordinateAt(index) : 0;
  }
  // Rule- or weight-based: the nodes come from the parent's cells.
  bool IsImplicitLGR() const { return LGRType == 1 || LGRType == 2 || LGRType == 4 || LGRType == 5; }

  int LGRCountAsInt() const { return LGRs->CountAsInt(); }
  RescueGeometry* GetLGR(int64_t i) const { return LGRs->At(i); }
  // This geometry when its ReferenceID is the id, else the first match depth first through the refinements.
  RescueGeometry* FindLGRByReferenceID(int64_t id);
  RescueGeometry* RootGeometry();
  RescueBlockUnit* RootBlockUnit();
  RescueGeobodyPart* RootGeobodyPart();
  // The property with the id among this geometry's, then its refinements' in list order.
  RescueProperty* FindProperty(int64_t id);
  // Deletes the colour held and takes the one given (null allowed).
  void SetColor(RescueColor* color);
  void SetColorCopy(const RescueColor* color);

 private:
  explicit RescueGeometry(RescueContext* context);  // empty, for the other constructors
  RescueGeometry(RescueContext* context, FILE* stream, int depth);
  void ReadRecord(RescueContext* context, FILE* stream, int depth);
  void ReadLayering(RescueContext* context, FILE* stream);
  void ReadColumns(RescueContext* context, FILE* stream, int64_t s);
  void WriteColumns(RescueContext* context, FILE* stream, int64_t s);
  void WriteLayering(RescueContext* context, FILE* stream);
  void WriteDataOf(RescueContext* context, FILE* stream, int64_t s);
  void WriteInlineData(RescueContext* context, FILE* stream);
  void WriteItems(RescueContext* context, FILE* stream);
  void ApplySavePolicy();
  // Files 15 to 21 keep the colour of a block unit or geobody part in its
  // first geometry's data: read there, it goes to the owner when the owner
  // has none.
  void MoveColorToOwner();
  void FreeColumns();
  void FreeData();
  void MakeDataLists();
  // Evaluation helpers (RescueGeometryEvaluation.cpp).
  bool HasNoValues();
  bool SurfaceValue(RescueReferenceSurface* surface, int64_t i, int64_t j, float* value);
  bool MapToParent(double u, double v, double w, double* pu, double* pv, double* pw);
  int16_t LayeredZ(int64_t i, int64_t j, int64_t k, float* z);

  RescuePropertyIndex propertyIndex_;
};

// The first property with the id over the geometries in list order, each with its refinements.
RescueProperty* RescueFindGeometryProperty(const RescuePointerList<RescueGeometry>* geometries, int64_t id);

#endif
