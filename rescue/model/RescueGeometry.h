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
class RescueGrid;
class RescueInterfaceSurfaceDesc;
class RescueModel;
class RescueParametricLGRMap;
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
  // Files 15 to 21 keep the colour of a block unit in its first geometry's
  // data: read there, it goes to the owner when the owner has none.
  void MoveColorToOwner();
  void FreeColumns();
  void FreeData();
  void MakeDataLists();

  RescuePropertyIndex propertyIndex_;
};

// The first property with the id over the geometries in list order, each with its refinements.
RescueProperty* RescueFindGeometryProperty(const RescuePointerList<RescueGeometry>* geometries, int64_t id);

#endif
