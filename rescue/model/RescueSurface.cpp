/*
 * Reads, relinks and writes surface records: IJ surfaces with their grid and node coordinates, the
 * surface part every surface record begins with, reference surfaces, block-unit horizon surfaces,
 * and the surface cells and surface-to-grid links that tie geometry cells to IJ surfaces. Each
 * reading constructor first delegates to an empty constructor and then reads fields in stream
 * order, many of them gated on the file's ReadFileVersion. A later Relink turns stored ids into
 * pointers once the whole model is read. Cells and links join an IJ surface's sets through
 * BindIJSurface and leave them in their destructors. The record-byte functions must follow the
 * same version gates as the readers.
 */
#include "RescueSurface.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "RescueBitArray.h"
#include "RescueBlock.h"
#include "RescueColorTable.h"
#include "RescueContext.h"
#include "RescueDataContainer.h"
#include "RescueExtensionBlock.h"
#include "RescueFaultIntersection.h"
#include "RescueFramework.h"
#include "RescueGeometry.h"
#include "RescueGrid.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescuePropertyGroup.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueTrim.h"
#include "RescueTriangulatedSurface.h"
#include "RescueTripletArray.h"
#include "RescueWellbore.h"
#include "RescueWireframeSet.h"
#include "RescueWireframeStub.h"

namespace {

// A stored reference to an IJ surface found in the model (by version), joined
// to the matching set of the IJ surface found; an id that finds nothing
// changes nothing.
template <typename Link>
void BindIJSurface(Link* link, RescueModel* model, RescueObjectSet* RescueIJSurface::*set) {
  // A null model is treated like an id that finds nothing.
  RescueIJSurface* found = model != nullptr ? model->FindReferencedIJSurface(link->IJSurfaceId) : nullptr;
  RescueRejoin(link, &link->IJSurface, found, set);
}

}  // namespace

// ---- IJ surfaces -----------------------------------------------------------------------

int64_t RescueIJSurfaceReferenceId(const RescueIJSurface* surface, int64_t storedId, int32_t version) {
  // An unresolved reference writes back the id it was read with, so a cell that was never relinked
  // keeps its id unchanged.
  if (surface == nullptr) return storedId;
  // From version 23 an IJ surface has its own id. Before that, a reference is written as its
  // holding surface's id, or as the stored id while no surface is set.
  if (version >= 23) return surface->Id;
  return surface->Surface != nullptr ? surface->Surface->Id : storedId;
}

// Its id, a grid's id, orientation and axis count, a missing value and the nodes' id.
int64_t RescueIJSurfaceRecordBytes(const RescueContext* context) { return 5 * context->IntWidth + 4; }

// All four sets exist from the start, so the destructor and the relinks use them without null
// checks.
RescueIJSurface::RescueIJSurface(RescueContext* context)
    : RescueHistoryObject(context, R_IJ_SURFACE), Surface(nullptr), Grid(nullptr), Nodes(nullptr),
      SurfaceCells(new RescueObjectSet), SurfaceToGrids(new RescueObjectSet), StairSteppedFaults(new RescueObjectSet),
      WellboreSurfaces(new RescueObjectSet), FaceStatus(nullptr) {}

RescueIJSurface::RescueIJSurface(RescueContext* context, FILE* stream) : RescueIJSurface(context) {
  // Before version 23 the record has no id, and references go through the holding surface instead.
  if (context->ReadFileVersion >= 23) ReadId(context, stream);
  Grid = new RescueGrid(context, stream);
  Nodes = new RescueTripletArray(context, stream);
  RescueReadRecordEnd(context, stream, [this, context](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, "faceStatus") != 0) return;
    // The new bit array is built before the old one is deleted, so a throw while reading it keeps
    // the earlier one. A repeated "faceStatus" item replaces the earlier one.
    RescueBitArray* status = new RescueBitArray(context, &block);
    delete FaceStatus;
    FaceStatus = status;
  });
}

// Clearing each member's IJSurface matters because their destructors call Remove on it only when
// it is non-null. Without the clearing they would reach a deleted set.
RescueIJSurface::~RescueIJSurface() {
  // What still names this IJ surface lets go of it.
  for (int64_t i = 0; i < SurfaceCells->set->count; ++i)
    static_cast<RescueSurfaceCell*>(SurfaceCells->At(i))->IJSurface = nullptr;
  for (int64_t i = 0; i < SurfaceToGrids->set->count; ++i)
    static_cast<RescueSurfaceToGrid*>(SurfaceToGrids->At(i))->IJSurface = nullptr;
  for (int64_t i = 0; i < WellboreSurfaces->set->count; ++i)
    static_cast<RescueWellboreSurface*>(WellboreSurfaces->At(i))->IJSurface = nullptr;
  for (int64_t i = 0; i < StairSteppedFaults->set->count; ++i)
    static_cast<RescueStairSteppedFault*>(StairSteppedFaults->At(i))->IJSurface = nullptr;
  // Only the sets themselves are deleted here; the cells, links, faults and wellbore surfaces they
  // hold are not owned.
  delete Nodes;
  delete Grid;
  delete SurfaceCells;
  delete SurfaceToGrids;
  delete StairSteppedFaults;
  delete WellboreSurfaces;
  delete FaceStatus;
}

int16_t RescueIJSurface::IsA(int32_t code) const {
  return code == R_IJ_SURFACE ? 1 : RescueHistoryObject::IsA(code);
}

void RescueIJSurface::Relink(RescueSurface* surface) {
  // Surface is set first, because GetModel is then asked of that surface. A null surface relinks
  // Grid and Nodes with a null model.
  Surface = surface;
  RescueModel* model = surface != nullptr ? surface->GetModel() : nullptr;
  if (Grid != nullptr) Grid->Relink(model);
  if (Nodes == nullptr) return;
  // The grid first, so that nodes loaded during the relink are read against it.
  Nodes->Grid = Grid;
  Nodes->Relink(model);
}

float RescueIJSurface::ZAt(int64_t i, int64_t j) {
  if (Nodes == nullptr) return 0;
  // One access, which loads the side file (or computes the values) when they
  // are not in memory; computed values count, though their stored count is 0.
  const float* z = Nodes->RescueGetZValue();
  if (z == nullptr) return 0;
  const int64_t length = Nodes->Held(2);
  RescueGridAxis* iAxis = Grid != nullptr ? Grid->Axis(0) : nullptr;
  RescueGridAxis* jAxis = Grid != nullptr ? Grid->Axis(1) : nullptr;
  if (iAxis == nullptr || jAxis == nullptr) return Nodes->MissingValue;
  int64_t di = 0, dj = 0, row = 0, index = 0;
  // Each step is checked for overflow, so extreme indexes give the missing value instead of
  // wrapping to a valid-looking index.
  if (__builtin_sub_overflow(i, iAxis->LowBound, &di) || __builtin_sub_overflow(j, jAxis->LowBound, &dj) ||
      __builtin_mul_overflow(dj, iAxis->Count, &row) || __builtin_add_overflow(row, di, &index) || index < 0 ||
      index >= length)
    return Nodes->MissingValue;
  return z[index];
}

// ---- the surface part -------------------------------------------------------------------

int64_t RescueSurfacePartBytes(const RescueContext* c) {
  // The version gates must match the reading constructor step by step. Example: version 23 with
  // IntWidth 4 gives 4 + 4 + 12 + 4 = 24 bytes. Version 12 gives 24 + 4 plus the edge set's bytes.
  const int v = c->ReadFileVersion;
  const int64_t w = c->IntWidth;
  int64_t n = 0;
  if (v < 23) n += 4 * w + 8;  // an IJ surface without its id: a grid and a triplet array
  if (v >= 9 && v <= 12) n += RescueEdgeSetRecordBytes(c);
  if (v >= 10) n += w;  // the surface type
  if (v >= 15) n += w;  // the colour's presence
  if (v >= 20) n += 3 * w;  // two counts and the triangulated surface's presence
  if (v >= 23) n += w;  // the IJ-surface count
  if (v >= 37) n += 6;  // "EOD"
  return n;
}

// The lists are allocated up front, so a throw partway through reading leaves a destructible
// object.
RescueSurface::RescueSurface(RescueContext* context, int32_t typeCode)
    : RescueWireframeOwner(context, typeCode), Model(nullptr), EdgeSetStub(nullptr), SurfaceType(0), Color(nullptr),
      Properties(new RescuePointerList<RescueProperty>), PropertyGroups(new RescuePointerList<RescuePropertyGroup>),
      TriangulatedSurface(nullptr), IJSurfaces(new RescuePointerList<RescueIJSurface>), PropertiesId(0) {}

// Reads into an empty surface, so a throw runs the destructor.
RescueSurface::RescueSurface(RescueContext* context, int32_t typeCode, FILE* stream)
    : RescueSurface(context, typeCode) {
  const int v = context->ReadFileVersion;
  // Before version 23 exactly one IJ surface sits inline, read without an id.
  if (v < 23) IJSurfaces->Append(new RescueIJSurface(context, stream));
  // Versions 9 to 12 hold the edge set inline; it is queued against the context's model for this
  // surface's wireframe.
  if (v >= 9 && v <= 12) QueueEdgeSet(context, context->Model, new RescueEdgeSet(context, stream));
  if (v >= 10) SurfaceType = RescueReadInt64Low32(context, stream);
  if (v >= 15 && RescueReadPresence(context, stream)) Color = new RescueColor(context, stream);
  if (v >= 20) {
    Properties->Read(context, stream, "surface property count", RescuePropertyRecordBytes);
    // Each count is checked against the least record size before anything is read for it.
    PropertyGroups->Read(context, stream, "surface property group count", RescuePropertyGroupRecordBytes(context));
    if (RescueReadPresence(context, stream)) TriangulatedSurface = new RescueTriangulatedSurface(context, stream);
  }
  if (v >= 23) IJSurfaces->Read(context, stream, "IJ surface count", RescueIJSurfaceRecordBytes(context));
  // Only the properties item is taken; any other extension item is passed over.
  RescueReadRecordEnd(context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) PropertiesId = RescueReadPropertiesItem(block);
  });
}

RescueSurface::~RescueSurface() {
  delete Color;
  delete IJSurfaces;
  delete EdgeSetStub;
  delete PropertyGroups;
  delete Properties;
  delete TriangulatedSurface;
}

int16_t RescueSurface::IsA(int32_t code) const { return code == R_SURFACE ? 1 : RescueWireframeOwner::IsA(code); }

void RescueSurface::Relink(RescueModel* model) {
  // Model is set first because RescueIJSurface::Relink gets the model back through GetModel.
  Model = model;
  IJSurfaces->RelinkAll(this);
  if (TriangulatedSurface != nullptr) TriangulatedSurface->Relink(this);
  // The cast picks the Relink(RescueObject* owner) overload, where a property group recognises a
  // surface owner.
  Properties->RelinkAll(static_cast<RescueObject*>(this));
  PropertyGroups->RelinkAll(static_cast<RescueObject*>(this));
}

RescueModel* RescueSurface::GetModel() { return Model; }

RescueIJSurface* RescueSurface::FindIJSurface(int64_t id) const { return IJSurfaces->FindById(id); }

RescueProperty* RescueSurface::FindProperty(int64_t id) { return propertyIndex_.Find(Properties, id); }

void RescueSurface::QueueEdgeSet(RescueContext* context, RescueModel* model, RescueEdgeSet* edgeSet) {
  // The stub is nulled before the queue call, so if that call throws, the destructor does not
  // delete the old stub a second time.
  delete EdgeSetStub;
  EdgeSetStub = nullptr;
  EdgeSetStub = RescueQueueEdgeSet(context, model, edgeSet, this);
}

RescueEdgeSet* RescueSurface::MakeEdgeSet() {
  // The new edge set belongs to this surface and is wrapped in a fresh stub. MakeEdgeSet is
  // reached only from GetEdgeSet after Model was checked, since Model->Context needs it.
  RescueEdgeSet* edgeSet = new RescueEdgeSet(this);
  edgeSet->SetOwner(this);
  delete EdgeSetStub;
  EdgeSetStub = new RescueEdgeSetStub(Model->Context, edgeSet);
  return EdgeSetStub->GetEdgeSet(Model, 1);
}

RescueEdgeSet* RescueSurface::GetEdgeSet() {
  // Nothing is made or looked up while wireframes are unloaded, so callers must handle null.
  if (Model == nullptr || !Model->WireframesLoaded) return nullptr;
  if (EdgeSetStub == nullptr) return MakeEdgeSet();
  RescueEdgeSet* found = EdgeSetStub->GetEdgeSet(Model, 1);
  // A stub that finds nothing is replaced by a new empty edge set instead of returning null.
  return found != nullptr ? found : MakeEdgeSet();
}

void RescueSurface::UnloadWireframe() {
  // Dropping the stub before the properties unload leaves the surface with no edge set until
  // ReadWireframe runs again.
  delete EdgeSetStub;
  EdgeSetStub = nullptr;
  for (int64_t i = 0; i < Properties->count; ++i) Properties->items[i]->UnloadWireframe();
}

void RescueSurface::ReadWireframe(RescueModel* model, FILE* stream) {
  RescueContext* c = model->Context;
  const int v = c->ReadFileVersion;
  // The same reset-to-null order as QueueEdgeSet keeps a throw from leaving a dangling stub.
  delete EdgeSetStub;
  EdgeSetStub = nullptr;
  EdgeSetStub = RescueReadEdgeSetPart(model, stream, this);
  // Surface properties exist only from version 20, so only then do their parts follow the edge set
  // in the wireframe file.
  if (v >= 20)
    for (int64_t i = 0; i < Properties->count; ++i) Properties->items[i]->ReadWireframe(model, stream);
  RescueSkipRecordEnd(c, stream);
}

// The edge set an old file held inline, once a wireframe took it: the stub
// finds it there without loading anything, and finds none while it is not in one.
void RescueSurface::RelinkWireframe(RescueModel* model) {
  // From version 28 edge sets are not inline, so there is nothing to rejoin. A null stub or model
  // also ends here.
  if (EdgeSetStub == nullptr || model == nullptr || model->Context->ReadFileVersion >= 28) return;
  RescueEdgeSet* edgeSet = EdgeSetStub->GetEdgeSet(model, 0);
  if (edgeSet != nullptr) edgeSet->Relink(edgeSet->Wireframe);
}

// ---- reference surfaces ---------------------------------------------------------------------

int64_t RescueReferenceSurfaceRecordBytes(const RescueContext* context) {
  // The reference surface adds its id and record end to the surface part, in the order its reading
  // constructor reads them.
  return RescueSurfacePartBytes(context) + context->IntWidth + RescueRecordEndBytes(context);
}

RescueReferenceSurface::RescueReferenceSurface(RescueContext* context, int32_t typeCode)
    : RescueSurface(context, typeCode) {}

// This constructor reads only the surface part, so subclasses such as horizon surfaces can read
// their own tail.
RescueReferenceSurface::RescueReferenceSurface(RescueContext* context, int32_t typeCode, FILE* stream)
    : RescueSurface(context, typeCode, stream) {}

RescueReferenceSurface::RescueReferenceSurface(RescueContext* context, FILE* stream)
    : RescueReferenceSurface(context, R_REFERENCE_SURFACE, stream) {
  // The id follows the surface part rather than preceding it.
  ReadId(context, stream);
  RescueSkipRecordEnd(context, stream);
}

int16_t RescueReferenceSurface::IsA(int32_t code) const {
  return code == R_REFERENCE_SURFACE ? 1 : RescueSurface::IsA(code);
}

// ---- block-unit horizon surfaces --------------------------------------------------------------

int64_t RescueBlockUnitHorizonSurfaceRecordBytes(const RescueContext* context) {
  const int v = context->ReadFileVersion;
  // Example: version 5 adds an edge set after the surface part. Every version adds 3 ints for the
  // id and the two block-unit ids.
  return RescueSurfacePartBytes(context) + (v < 6 ? RescueEdgeSetRecordBytes(context) : 0) + 3 * context->IntWidth +
         RescueRecordEndBytes(context);
}

RescueBlockUnitHorizonSurface::RescueBlockUnitHorizonSurface(RescueContext* context, FILE* stream)
    : RescueReferenceSurface(context, R_BLOCK_UNIT_HORIZON_SURFACE, stream), Horizon(nullptr),
      FirstBlockUnit(nullptr), SecondBlockUnit(nullptr), FirstBlockUnitId(0), SecondBlockUnitId(0),
      LegacyEdgeSet(nullptr), ownsLegacyEdgeSet_(true) {
  // Held until the record is whole: a throw after the surface part does not run this class's destructor.
  std::unique_ptr<RescueEdgeSet> legacy(context->ReadFileVersion < 6 ? new RescueEdgeSet(context, stream) : nullptr);
  // The block-unit ids are kept as numbers until Relink looks them up.
  ReadId(context, stream);
  RescueReadInt64(context, stream, &FirstBlockUnitId);
  RescueReadInt64(context, stream, &SecondBlockUnitId);
  RescueSkipRecordEnd(context, stream);
  // Ownership passes to the member only after the record end was read.
  LegacyEdgeSet = legacy.release();
}

RescueBlockUnitHorizonSurface::~RescueBlockUnitHorizonSurface() {
  // After a handover the wireframe owns the edge set, so deleting it here too would free it twice.
  if (ownsLegacyEdgeSet_) delete LegacyEdgeSet;
}

int16_t RescueBlockUnitHorizonSurface::IsA(int32_t code) const {
  return code == R_BLOCK_UNIT_HORIZON_SURFACE ? 1 : RescueReferenceSurface::IsA(code);
}

void RescueBlockUnitHorizonSurface::Relink(RescueHorizon* horizon) {
  Horizon = horizon;
  RescueModel* model = horizon != nullptr ? horizon->Model : nullptr;
  // The block units are found before the surface relink, because the handover below needs them. An
  // id the model lacks leaves a null.
  FirstBlockUnit = model != nullptr ? model->FindBlockUnit(FirstBlockUnitId) : nullptr;
  SecondBlockUnit = model != nullptr ? model->FindBlockUnit(SecondBlockUnitId) : nullptr;
  RescueSurface::Relink(model);
  // Clearing ownsLegacyEdgeSet_ on handover makes later relinks skip this. A model without a
  // wireframe for either unit keeps the edge set here.
  if (LegacyEdgeSet != nullptr && ownsLegacyEdgeSet_ && model != nullptr) HandOverLegacyEdgeSet(model);
}

// Its trim edges name legacy poly lines, which the wireframe set adopts with
// the queued line work. Without a block unit that has a macro volume it stays here.
void RescueBlockUnitHorizonSurface::HandOverLegacyEdgeSet(RescueModel* model) {
  // The first block unit is preferred; the second is used only when the first was not found.
  RescueBlockUnit* unit = FirstBlockUnit != nullptr ? FirstBlockUnit : SecondBlockUnit;
  RescueMacroVolume* volume = unit != nullptr ? unit->MacroVolumes->At(0) : nullptr;
  RescueWireframe* wireframe = volume != nullptr && volume->BlockUnit != nullptr ? volume->BlockUnit->GetWireframe() : nullptr;
  if (wireframe == nullptr) return;
  wireframe->AddEdgeSet(LegacyEdgeSet);
  // Ownership passes right after AddEdgeSet, before anything else can throw, so the destructor
  // will not delete an edge set the wireframe now holds.
  ownsLegacyEdgeSet_ = false;
  LegacyEdgeSet->Relink(wireframe);
  model->Wireframes->AddPendingAdoption(LegacyEdgeSet);
  // The same edge set becomes the first horizon edge set of the first unit's volume and the second
  // horizon edge set of the second unit's volume.
  RescueMacroVolume* first = FirstBlockUnit != nullptr ? FirstBlockUnit->MacroVolumes->At(0) : nullptr;
  RescueMacroVolume* second = SecondBlockUnit != nullptr ? SecondBlockUnit->MacroVolumes->At(0) : nullptr;
  if (first != nullptr) first->SetFirstHorizonEdgeSet(LegacyEdgeSet);
  if (second != nullptr) second->SetSecondHorizonEdgeSet(LegacyEdgeSet);
}

// ---- surface cells ------------------------------------------------------------------------------

RescueSurfaceCell::RescueSurfaceCell(RescueContext* context)
    : RescueObject(context, R_SURFACE_CELL), Geometry(nullptr), IJSurface(nullptr), FirstIndex(0), SecondIndex(0),
      IntValue(0), Values(nullptr), IJSurfaceId(0) {}

RescueSurfaceCell::RescueSurfaceCell(RescueContext* context, FILE* stream) : RescueSurfaceCell(context) {
  RescueReadInt64(context, stream, &IJSurfaceId);
  RescueReadInt64(context, stream, &FirstIndex);
  RescueReadInt64(context, stream, &SecondIndex);
  // Only the low 32 bits of the stored integer are kept.
  IntValue = RescueReadInt64Low32(context, stream);
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // Only a count of 8 announces values; any other count reads none.
  if (count == 8) {
    Values = RescueAllocateValues<float>(8, "surface cell values");
    // Example: a count of 8 reads eight floats. A count of 0 or 5 reads none and leaves Values
    // null.
    for (int i = 0; i < 8; ++i) RescueReadFloat(context, stream, &Values[i]);
  }
  RescueSkipRecordEnd(context, stream);
}

RescueSurfaceCell::~RescueSurfaceCell() {
  // Leaving the set keeps the IJ surface from later touching a deleted cell; freeing a null Values
  // is harmless.
  if (IJSurface != nullptr) IJSurface->SurfaceCells->Remove(this);
  free(Values);
}

int16_t RescueSurfaceCell::IsA(int32_t code) const { return code == R_SURFACE_CELL ? 1 : RescueObject::IsA(code); }

void RescueSurfaceCell::Relink(RescueGeometry* geometry, RescueModel* model) {
  Geometry = geometry;
  BindIJSurface(this, model, &RescueIJSurface::SurfaceCells);
}

void RescueSurfaceCell::Write(FILE* stream) {
  // The write context comes from the geometry's model, so a cell must have been relinked before it
  // is written.
  RescueContext* c = RescueModelWriteContext(Geometry != nullptr ? Geometry->Model : nullptr, "surface cell");
  RescueWriteRecordComment(c, stream, "Surface cell");
  RescueWriteInt64(c, stream, RescueIJSurfaceReferenceId(IJSurface, IJSurfaceId, c->FileVersion));
  RescueWriteInt64(c, stream, FirstIndex);
  RescueWriteInt64(c, stream, SecondIndex);
  RescueWriteInt64(c, stream, IntValue);
  // Exactly 8 or 0 is written, so a reread gives the same Values or null.
  RescueWriteInt64(c, stream, Values != nullptr ? 8 : 0);
  for (int i = 0; Values != nullptr && i < 8; ++i) RescueWriteFloat(c, stream, Values[i]);
  RescueWriteEndOfRecord(c, stream);
}

// ---- surface-to-grid links ---------------------------------------------------------------------

RescueSurfaceToGrid::RescueSurfaceToGrid(RescueContext* context)
    : RescueObject(context, R_SURFACE_TO_GRID), Geometry(nullptr), IJSurface(nullptr), FirstIndexArray(nullptr),
      SecondIndexArray(nullptr), Count(0), DataContainers(nullptr), PropertiesId(0), IJSurfaceId(0) {}

RescueSurfaceToGrid::RescueSurfaceToGrid(RescueContext* context, FILE* stream) : RescueSurfaceToGrid(context) {
  ReadId(context, stream);
  RescueReadInt64(context, stream, &IJSurfaceId);
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  // The count is checked against two ints per pair before either array is allocated.
  RescueCheckStoredCount(context, stream, count, 2 * context->IntWidth, "surface-to-grid index count");
  FirstIndexArray = RescueAllocateValues<int64_t>(count, "surface-to-grid indexes");
  SecondIndexArray = RescueAllocateValues<int64_t>(count, "surface-to-grid indexes");
  // Count is set after both allocations, and the destructor frees whichever array exists.
  Count = count;
  RescueReadInt64s(context, stream, FirstIndexArray, count);
  RescueReadInt64s(context, stream, SecondIndexArray, count);
  RescueReadRecordEnd(context, stream, [this](const char* tag, RescueExtensionBlock& block) {
    if (strcmp(tag, RescuePropertiesItemTag) == 0) PropertiesId = RescueReadPropertiesItem(block);
  });
}

RescueSurfaceToGrid::~RescueSurfaceToGrid() {
  // Same as a surface cell: it leaves the IJ surface's set before its own arrays go.
  if (IJSurface != nullptr) IJSurface->SurfaceToGrids->Remove(this);
  free(FirstIndexArray);
  free(SecondIndexArray);
  delete DataContainers;
}

int16_t RescueSurfaceToGrid::IsA(int32_t code) const {
  return code == R_SURFACE_TO_GRID ? 1 : RescueObject::IsA(code);
}

void RescueSurfaceToGrid::Relink(RescueGeometry* geometry, RescueModel* model) {
  Geometry = geometry;
  BindIJSurface(this, model, &RescueIJSurface::SurfaceToGrids);
}

void RescueSurfaceToGrid::Write(FILE* stream) {
  RescueModel* model = Geometry != nullptr ? Geometry->Model : nullptr;
  RescueContext* c = RescueModelWriteContext(model, "surface-to-grid link");
  RescueWriteRecordComment(c, stream, "Surface to grid");
  RescueWriteInt64(c, stream, Id);
  RescueWriteInt64(c, stream, RescueIJSurfaceReferenceId(IJSurface, IJSurfaceId, c->FileVersion));
  RescueWriteInt64(c, stream, Count);
  RescueWriteInt64s(c, stream, FirstIndexArray, Count);
  RescueWriteInt64s(c, stream, SecondIndexArray, Count);
  // Before version 37 the record ends after the index arrays, with neither the properties item nor
  // an end-of-record marker.
  if (c->FileVersion < 37) return;
  RescueWritePropertiesItem(model, c, stream, &DataContainers, PropertiesId);
  RescueWriteEndOfRecord(c, stream);
}
