// The geometry's data: its body (inline in records before version 14, else
// the body of the "Rescue Geometry File"), the side files, loading, unloading
// and the relink of what the data holds.
#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueBitArray.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueFaultIntersection.h"
#include "RescueGeometry.h"
#include "RescueGeometryMembers.h"
#include "RescueGeometryObject.h"
#include "RescueGrid.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueRunLengthCoder.h"
#include "RescueSideFile.h"
#include "RescueStream.h"
#include "RescueString.h"
#include "RescueSurface.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"

const RescueSideFileKind RescueGeometryFileKind = {"Rescue Geometry File", 3, "Not a Rescue Geometry File:",
                                                   "Error writing Rescue Geometry File:", 1};
const RescueSideFileKind RescueGeometryWireframeFileKind = {"Rescue Geometry Wireframe File", 0, nullptr,
                                                            "Error writing Rescue Geometry Wireframe File:", 1};

namespace {

// The least each record of the data takes in a binary file, for the counts that announce them.
int64_t SurfaceCellBytes(const RescueContext* c) { return 5 * c->IntWidth; }
int64_t WellboreCellBytes(const RescueContext* c) { return 2 * c->IntWidth; }
int64_t SurfaceToGridBytes(const RescueContext* c) { return 3 * c->IntWidth; }
int64_t FaultBytes(const RescueContext* c) { return 3 * c->IntWidth; }
// An empty interface description: its flag, N, two presence flags, M, two more, and "EOD" from 37.
int64_t InterfaceBytes(const RescueContext* c) { return 2 + 6 * c->IntWidth + RescueRecordEndBytes(c); }

template <typename T>
void Replace(T** slot, T* value) {
  delete *slot;
  *slot = value;
}

// The grid's node counts, or false when it has not three axes.
bool GridCounts(const RescueGrid* grid, int64_t counts[3]) {
  if (grid == nullptr || grid->AxisCount() != 3) return false;
  for (int a = 0; a < 3; ++a) counts[a] = grid->Axis(a)->Count;
  return true;
}

// Members of a data list with their geometry and its model.
template <typename T>
void RelinkWithGeometry(RescuePointerList<T>* list, RescueGeometry* geometry, RescueModel* model) {
  for (int64_t i = 0; i < list->count; ++i) list->items[i]->Relink(geometry, model);
}

// A data read that does not finish leaves no data behind: what was read goes
// and the geometry counts as one whose load failed.
class DataReadGuard {
 public:
  explicit DataReadGuard(RescueGeometry* geometry) : geometry_(geometry) {}
  ~DataReadGuard() {
    if (done_) return;
    geometry_->Unload();
    geometry_->Loaded = 1;
    geometry_->LoadFailed = 1;
  }
  DataReadGuard(const DataReadGuard&) = delete;
  DataReadGuard& operator=(const DataReadGuard&) = delete;
  void Done() { done_ = true; }

 private:
  RescueGeometry* geometry_;
  bool done_ = false;
};

}  // namespace

// ---- the body ---------------------------------------------------------------------------------------

void RescueGeometry::MakeDataLists() {
  if (SurfaceCells == nullptr) SurfaceCells = new RescuePointerList<RescueSurfaceCell>;
  if (WellboreCells == nullptr) WellboreCells = new RescuePointerList<RescueWellboreCell>;
  if (SurfaceToGrids == nullptr) SurfaceToGrids = new RescuePointerList<RescueSurfaceToGrid>;
  if (StairSteppedFaults == nullptr) StairSteppedFaults = new RescuePointerList<RescueStairSteppedFault>;
  SurfaceCells->DeleteAll();
  WellboreCells->DeleteAll();
  SurfaceToGrids->DeleteAll();
  StairSteppedFaults->DeleteAll();
}

void RescueGeometry::FreeColumns() {
  if (Pillars != nullptr)
    for (int64_t slot = 0; slot < NI * NJ; ++slot) delete Pillars[slot];
  free(Pillars);
  Pillars = nullptr;
  free(KLayerValues);
  KLayerValues = nullptr;
}

void RescueGeometry::ReadData(RescueContext* c, FILE* stream, int64_t s) {
  const int v = c->ReadFileVersion;
  MakeDataLists();
  FreeColumns();
  NI = NJ = NK = 0;
  Loaded = 1;
  LoadFailed = 0;
  isA = R_GEOMETRY;
  RescueReadFloat(c, stream, &MissingValue);
  if (LGRGridType != 0) {
    SurfaceCells->Read(c, stream, "surface cell count", SurfaceCellBytes(c));
    WellboreCells->Read(c, stream, "wellbore cell count", WellboreCellBytes(c));
    GeometryLevel = 0;
    TopSurfaceId = BottomSurfaceId = 0;
    TopOffset = BottomOffset = KLayerThickness = 0;
    LapType = 0;
  } else {
    ReadColumns(c, stream, s);
    SurfaceCells->Read(c, stream, "surface cell count", SurfaceCellBytes(c));
    WellboreCells->Read(c, stream, "wellbore cell count", WellboreCellBytes(c));
    ReadLayering(c, stream);
  }
  if (v >= 14) {
    Replace(&StatusBits, new RescueBitArray(c, stream));
    if (s < 3) RescueReadInt(c, stream, &SaveCounter);
  }
  if (v >= 15 && v <= 21 && RescueReadPresence(c, stream)) {
    SetColor(new RescueColor(c, stream));
    MoveColorToOwner();
  }
  if (v >= 20) SurfaceToGrids->Read(c, stream, "surface-to-grid count", SurfaceToGridBytes(c));
  if (v >= 30) StairSteppedFaults->Read(c, stream, "stair-stepped fault count", FaultBytes(c));
  if (v >= 33) {
    Replace(&ParametricLGRMap, static_cast<RescueParametricLGRMap*>(nullptr));
    Replace(&UnstructuredGrid, static_cast<RescueUnstructuredGrid*>(nullptr));
    Replace(&RadialGrid, static_cast<RescueRadialGrid*>(nullptr));
    if (RescueReadPresence(c, stream)) {
      ParametricLGRMap = new RescueParametricLGRMap(c, stream);
      ParametricLGRMap->SetGeometry(this);
    }
    InterfaceSurfaces->Read(c, stream, "interface surface count", InterfaceBytes(c));
    RescueSetGeometryAll(InterfaceSurfaces, this);
    if (RescueReadPresence(c, stream)) {
      UnstructuredGrid = new RescueUnstructuredGrid(c, stream);
      UnstructuredGrid->SetGeometry(this);
    }
    if (RescueReadPresence(c, stream)) {
      RadialGrid = new RescueRadialGrid(c, stream);
      RadialGrid->SetGeometry(this);
    }
  }
  RescueSkipRecordEnd(c, stream);
}

// Data read onto a grid must have the grid's counts, so the table and the
// status are what the grid says; inline data, read before its grid is given,
// is checked when the grid comes (TakeGrid).
void RescueGeometry::ReadColumns(RescueContext* c, FILE* stream, int64_t s) {
  const int v = c->ReadFileVersion;
  int64_t ni = 0, nj = 0, nk = 0;
  RescueReadInt64(c, stream, &ni);
  RescueReadInt64(c, stream, &nj);
  RescueReadInt64(c, stream, &nk);
  int64_t counts[3];
  if (Grid != nullptr && !GridCounts(Grid, counts))
    RescueThrowf("Geometry data cannot be read onto a grid of %d axes.", Grid->AxisCount());
  if (Grid != nullptr && (ni != counts[0] || nj != counts[1] || nk != counts[2]))
    RescueThrowf("Geometry data of %" PRId64 " x %" PRId64 " x %" PRId64 " nodes does not fit its grid of %" PRId64
                 " x %" PRId64 " x %" PRId64 " nodes.",
                 ni, nj, nk, counts[0], counts[1], counts[2]);
  int64_t positions = 0;
  if (ni < 0 || nj < 0 || nk < 0 || __builtin_mul_overflow(ni, nj, &positions))
    RescueThrowf("Damaged file at byte %" PRId64 ": geometry data of %" PRId64 " x %" PRId64 " x %" PRId64 " nodes.",
                 RescueTell(stream), ni, nj, nk);
  // Every position holds its kind; from version 5 a value per layer follows.
  RescueCheckStoredCount(c, stream, positions, c->IntWidth, "geometry position count");
  if (v >= 5) RescueCheckStoredCount(c, stream, nk, c->IntWidth, "geometry layer count");
  if (positions > 0) {
    Pillars = RescueAllocateValues<RescueGeometryObject*>(positions, "pillar positions");
    memset(Pillars, 0, static_cast<size_t>(positions) * sizeof *Pillars);
  }
  NI = ni;
  NJ = nj;
  NK = nk;
  GeometryLevel = 0;
  const int16_t runLength = s >= 2 ? 1 : 0;
  for (int64_t slot = 0; slot < positions; ++slot) {
    int64_t kind = 0;
    RescueReadInt64(c, stream, &kind);
    RescueGeometryObject* object = nullptr;
    switch (kind) {
      case 1: object = new RescueZStack(c, nk, stream, runLength); break;
      case 2: object = new RescueCoordinateLine(c, stream, runLength); break;
      case 3: object = new RescueCoordinatePolyLine(c, nk, stream, runLength); break;
      case 4: object = new RescueSplitLine(c, nk, stream, runLength); break;
      case 5: object = new RescuePillar(c, stream, 1); break;
      default: continue;  // 0 is empty; any other kind too
    }
    Pillars[slot] = object;
    if (kind > GeometryLevel) GeometryLevel = static_cast<int32_t>(kind);
  }
}

void RescueGeometry::ReadLayering(RescueContext* c, FILE* stream) {
  if (c->ReadFileVersion < 5) {
    // KLayerValues stay null: NK zeros.
    TopSurfaceId = BottomSurfaceId = 0;
    TopOffset = BottomOffset = KLayerThickness = 0;
    LapType = 0;
    return;
  }
  KLayerValues = RescueReadValueBody<int64_t>(c, stream, NK, 0, "geometry layer values", "K layer values");
  RescueReadInt64(c, stream, &TopSurfaceId);
  RescueReadInt64(c, stream, &BottomSurfaceId);
  RescueReadFloat(c, stream, &TopOffset);
  RescueReadFloat(c, stream, &BottomOffset);
  RescueReadFloat(c, stream, &KLayerThickness);
  LapType = RescueReadInt64Low32(c, stream);
}

void RescueGeometry::WriteData(FILE* stream, int64_t s) {
  WriteDataOf(RescueModelWriteContext(Model, "geometry"), stream, s);
}

void RescueGeometry::WriteDataOf(RescueContext* c, FILE* stream, int64_t s) {
  if (!Loaded || LoadFailed)
    RescueThrowf("Geometry %" PRId64 " holds no data to write.", Id);
  const int w = c->FileVersion;
  RescueWriteString(c, stream, "; Rescue Geometry");
  RescueWriteFloat(c, stream, MissingValue);
  if (LGRGridType != 0) {
    SurfaceCells->WriteAll(c, stream);
    WellboreCells->WriteAll(c, stream);
  } else {
    WriteColumns(c, stream, s);
    SurfaceCells->WriteAll(c, stream);
    WellboreCells->WriteAll(c, stream);
    if (w >= 5) WriteLayering(c, stream);
  }
  if (w >= 14) {
    if (StatusBits == nullptr) {
      int64_t nodes = 0;
      if (__builtin_mul_overflow(NI * NJ, NK, &nodes)) RescueThrow("A geometry of that many nodes cannot be held.");
      StatusBits = new RescueBitArray(c, nodes, 2);
    }
    RescueContext* own = StatusBits->Context;
    StatusBits->Context = c;
    StatusBits->Write(stream);
    StatusBits->Context = own;
  }
  if (w >= 15 && w <= 21) {
    RescueWriteInt64(c, stream, Color != nullptr ? 1 : 0);
    if (Color != nullptr) Color->Write(c, stream);
  }
  if (w >= 20) SurfaceToGrids->WriteAll(c, stream);
  if (w >= 30) StairSteppedFaults->WriteAll(c, stream);
  if (w >= 33) {
    RescueWriteInt64(c, stream, ParametricLGRMap != nullptr ? 1 : 0);
    if (ParametricLGRMap != nullptr) ParametricLGRMap->Write(c, stream);
    InterfaceSurfaces->WriteAll(c, stream);
    RescueWriteInt64(c, stream, UnstructuredGrid != nullptr ? 1 : 0);
    if (UnstructuredGrid != nullptr) UnstructuredGrid->Write(c, stream);
    RescueWriteInt64(c, stream, RadialGrid != nullptr ? 1 : 0);
    if (RadialGrid != nullptr) RadialGrid->Write(c, stream);
  }
  RescueWriteEndOfRecord(c, stream);
}

// Pillars go out only from version 34; earlier versions get the position empty.
void RescueGeometry::WriteColumns(RescueContext* c, FILE* stream, int64_t s) {
  const int w = c->FileVersion;
  RescueWriteInt64(c, stream, NI);
  RescueWriteInt64(c, stream, NJ);
  RescueWriteInt64(c, stream, NK);
  const int16_t runLength = s >= 2 ? 1 : 0;
  for (int64_t slot = 0; slot < NI * NJ; ++slot) {
    RescueGeometryObject* object = Pillars != nullptr ? Pillars[slot] : nullptr;
    if (object == nullptr || (object->Kind() == 5 && w <= 33)) {
      RescueWriteInt64(c, stream, 0);
      continue;
    }
    RescueWriteInt64(c, stream, object->Kind());
    object->Write(c, NK, stream, runLength);
  }
}

// The surfaces' own ids when they were found, else the ids stored.
void RescueGeometry::WriteLayering(RescueContext* c, FILE* stream) {
  for (int64_t k = 0; k < NK; ++k) RescueWriteInt64(c, stream, KLayerValues != nullptr ? KLayerValues[k] : 0);
  RescueWriteInt64(c, stream, TopSurface != nullptr ? TopSurface->Id : TopSurfaceId);
  RescueWriteInt64(c, stream, BottomSurface != nullptr ? BottomSurface->Id : BottomSurfaceId);
  RescueWriteFloat(c, stream, TopOffset);
  RescueWriteFloat(c, stream, BottomOffset);
  RescueWriteFloat(c, stream, KLayerThickness);
  RescueWriteInt64(c, stream, LapType);
}

// At version 13 and below the record is the data. A geometry not loaded reads
// its side file first; one whose data could not be read has nothing to write,
// and an empty body in its place would lose the data for good.
void RescueGeometry::WriteInlineData(RescueContext* c, FILE* stream) {
  const int16_t wasLoaded = Loaded;
  if (!Loaded && ReadSideFile(RescueSideFileSourceBase(Model), 0)) RelinkData();
  if (!Loaded || LoadFailed)
    RescueThrowf("Geometry %" PRId64 " cannot be written: its data could not be read.", Id);
  WriteDataOf(c, stream, 1);
  if (!wasLoaded) Unload();
}

void RescueGeometry::Unload() {
  MakeDataLists();
  FreeColumns();
  Loaded = 0;
  LoadFailed = 0;
}

// ---- side files ------------------------------------------------------------------------------------

int16_t RescueGeometry::ReadSideFile(const char* mainPath, int16_t headerOnly) {
  if (Model == nullptr || mainPath == nullptr) return 0;
  RescueContext* c = Model->Context;
  // The body is read under the main file's versions and widths; the context
  // keeps what it held, whatever was being read or written around this.
  RescueContextScope scope(c);
  Model->RestoreContextWidths();
  RescueUseHostVersions(c, Model);
  RescueString path;
  RescueSideFilePath(&path, mainPath, Id);
  return RescueReadSideFile(path.CStr(), [&]() -> int16_t {
    int version = 0;
    FILE* stream = RescueOpenSideFile(c, path.CStr(), RescueGeometryFileKind, &version, nullptr);
    if (stream == nullptr) return 0;
    RescueFileCloser closer(stream);
    if (headerOnly) {
      if (version >= 3) RescueReadInt(c, stream, &SaveCounter);
      return 1;
    }
    DataReadGuard guard(this);
    if (version >= 3) RescueReadInt(c, stream, &SaveCounter);
    ReadData(c, stream, version);
    guard.Done();
    return 1;
  });
}

int16_t RescueGeometry::WriteSideFile() {
  if (Model == nullptr || !Loaded || LoadFailed) return 0;
  const int16_t written = RescueWriteHostSideFile(Model, Id, RescueGeometryFileKind, [this](RescueContext* c, FILE* out) {
    RescueWriteInt(c, out, RescueNextSaveCounter(SaveCounter));
    WriteDataOf(c, out, 3);
  });
  if (!written) return 0;
  SaveCounter = RescueNextSaveCounter(SaveCounter);
  Modified = 0;
  return 1;
}

int16_t RescueGeometry::WriteWireframeSideFile() {
  if (Model == nullptr || Model->MainPath == nullptr) return 0;
  RescueString path;
  RescueSideFilePath(&path, Model->MainPath, Id);
  path.Concat(".wireframe");
  return RescueWriteHostSideFileAt(Model, path.CStr(), RescueGeometryWireframeFileKind, Model->FileVersion,
                                   [](RescueContext* c, FILE* out) {
                                     for (int i = 0; i < 4; ++i) RescueWriteInt64(c, out, 0);
                                   });
}

// With the geometry settings: data in memory is rewritten unless loading is
// delayed and nothing asks for it; data not in memory is copied when the
// model loads everything. Data that could not be read writes nothing.
void RescueGeometry::ApplySavePolicy() {
  if (Loaded && LoadFailed) return;
  const RescueSideFileAction action = RescueSideFileSavePolicy(
      Loaded, 0, Model->Context->DelayGeometryLoad, Modified, Model->LoadAllGeometry);
  if (action == RESCUE_SIDE_FILE_WRITE) {
    WriteSideFile();
  } else if (action == RESCUE_SIDE_FILE_COPY && ReadSideFile(RescueSideFileSourceBase(Model), 0)) {
    RelinkData();
    WriteSideFile();
    Unload();
  }
}

// ---- loading ---------------------------------------------------------------------------------------

int16_t RescueGeometry::Load() {
  if (Loaded) Unload();
  if (Model == nullptr || Model->MainPath == nullptr) return 0;
  Loaded = 1;
  const int16_t read = ReadSideFile(Model->MainPath, 0);
  if (!read) {
    LoadFailed = 1;
    return 0;
  }
  RelinkData();
  Modified = 0;
  // The layering's surfaces need their node values; a surface without an IJ surface has none to load.
  for (RescueReferenceSurface* surface : {TopSurface, BottomSurface}) {
    RescueIJSurface* first = surface != nullptr ? surface->IJSurfaces->At(0) : nullptr;
    RescueTripletArray* nodes = first != nullptr ? first->Nodes : nullptr;
    if (nodes != nullptr && !nodes->Loaded && nodes->Model != nullptr) nodes->Load();
  }
  return 1;
}

void RescueGeometry::EnsureLoaded() {
  if (!Loaded) Load();
}

void RescueGeometry::RelinkData() {
  RelinkWithGeometry(SurfaceCells, this, Model);
  GeometryUnits->RelinkAll(this);
  Properties->RelinkAll(static_cast<RescueObject*>(this));
  RelinkWithGeometry(SurfaceToGrids, this, Model);
  RelinkWithGeometry(StairSteppedFaults, this, Model);
  RelinkWithGeometry(WellboreCells, this, Model);
  if (Model == nullptr) return;
  TopSurface = TopSurfaceId != 0 ? Model->FindReferenceSurface(TopSurfaceId) : nullptr;
  BottomSurface = BottomSurfaceId != 0 ? Model->FindReferenceSurface(BottomSurfaceId) : nullptr;
}

void RescueGeometry::TakeGrid(RescueContext* context, RescueGrid* grid) {
  if (grid == Grid) return;
  if (Grid != nullptr) {
    if (context != nullptr && context->GridIndex != nullptr) context->GridIndex->Remove(Grid);
    delete Grid;
  }
  Grid = grid;
  if (!Loaded || LoadFailed || LGRGridType != 0) return;
  int64_t counts[3] = {0, 0, 0};
  const bool fits = GridCounts(grid, counts) && counts[0] == NI && counts[1] == NJ && counts[2] == NK;
  if (fits) return;
  if (context != nullptr) {
    char message[256];
    snprintf(message, sizeof message,
             "The data of geometry %" PRId64 " (%" PRId64 " x %" PRId64 " x %" PRId64
             " nodes) does not fit the grid its block unit gives it: dropped.",
             Id, NI, NJ, NK);
    context->AddError(message);
  }
  Unload();
  Loaded = 1;
  LoadFailed = 1;
}

// Each IJ surface its cells name forgets every cell at once, and every such
// cell forgets it, so no cell is left naming an IJ surface that no longer
// lists it (it would look it up again when it goes).
void RescueGeometry::ResetTargetBackReferences() {
  for (int64_t i = 0; i < SurfaceCells->count; ++i) {
    RescueIJSurface* target = SurfaceCells->items[i]->IJSurface;
    if (target == nullptr) continue;
    RescueObjectSet* cells = target->SurfaceCells;
    for (int64_t m = 0; m < cells->set->count; ++m) static_cast<RescueSurfaceCell*>(cells->At(m))->IJSurface = nullptr;
    cells->Reset();
  }
}

int64_t RescueGeometry::PillarSlot(int64_t i, int64_t j) {
  if (!Loaded) Load();
  if (Pillars == nullptr) return -1;
  int64_t row = 0, slot = 0;
  if (__builtin_mul_overflow(i, NJ, &row) || __builtin_add_overflow(row, j, &slot)) return -1;
  // Only the flat index is tested, against the table (which has the grid's positions).
  if (slot < 0 || slot >= NI * NJ) return -1;
  if (Grid != nullptr && slot >= Grid->Vertices()) return -1;
  return slot;
}
