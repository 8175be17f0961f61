/*
 * Gives each kind the library cannot read yet a type code check, empty relink, unload and edge-set
 * hooks, and teardown of the lists it owns, so the model's walks over these kinds compile and run.
 * Any attempt to read a record of such a kind, or to write a property group, throws a message
 * naming it. Each IsA answers 1 for its own code and otherwise asks its base, so the answer climbs
 * the chain: a reference surface asked for R_SURFACE fails its own test, calls RescueSurface::IsA
 * and gets 1. RescueReadGatedCount is the gate for a count that stands alone: a positive count
 * throws before any record is touched.
 */
#include "RescuePlaceholders.h"

#include "RescueContext.h"
#include "RescuePlatform.h"
#include "RescueString.h"

// Formats the kind into the message and throws through RescueThrowf, so control never comes back
// to the caller.
void RescueRefuseUnreadableKind(const char* kind) {
  RescueThrowf("The model holds %s, which this version of the library cannot read yet.", kind);
}

// The count is always read, so the stream moves past it; a count of 0 or below returns with
// nothing more read, and any positive count throws before a single record is consumed.
void RescueReadGatedCount(RescueContext* context, FILE* stream, const char* kind) {
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  if (count > 0) RescueRefuseUnreadableKind(kind);
}

namespace {

// Nothing of these kinds can exist until their readers are written.
[[noreturn]] void Unreachable(const char* what) { RescueThrowf("%s cannot be used yet.", what); }

}  // namespace

// Protected, so a wireframe owner exists only as part of a derived kind, whose own type code is
// passed straight through to the history object.
RescueWireframeOwner::RescueWireframeOwner(RescueContext* context, int32_t typeCode)
    : RescueHistoryObject(context, typeCode) {}

int16_t RescueWireframeOwner::IsA(int32_t code) const {
  return code == R_WIREFRAME_OWNER ? 1 : RescueHistoryObject::IsA(code);
}

int16_t RescueProperty::IsA(int32_t code) const { return code == R_PROPERTY ? 1 : RescueHistoryObject::IsA(code); }

int16_t RescuePropertyGroup::IsA(int32_t code) const {
  return code == R_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

// Nothing to resolve: no property group can have been read, so it holds no ids to turn into
// pointers.
void RescuePropertyGroup::Relink(RescueObject*) {}

// No property group can be read, so one reaching this writer throws instead of writing a record no
// reader could take back.
void RescuePropertyGroup::Write(FILE*) { Unreachable("A property group"); }

int16_t RescueModelPropertyGroup::IsA(int32_t code) const {
  return code == R_MODEL_PROPERTY_GROUP ? 1 : RescueHistoryObject::IsA(code);
}

int16_t RescueIJSurface::IsA(int32_t code) const {
  return code == R_IJ_SURFACE ? 1 : RescueHistoryObject::IsA(code);
}

// The IJ surface list is made here and deleted by the destructor; FindIJSurface still copes with a
// null list.
RescueSurface::RescueSurface(RescueContext* context, int32_t typeCode)
    : RescueWireframeOwner(context, typeCode), IJSurfaces(new RescuePointerList<RescueIJSurface>) {}

int16_t RescueSurface::IsA(int32_t code) const { return code == R_SURFACE ? 1 : RescueWireframeOwner::IsA(code); }

RescueSurface::~RescueSurface() { delete IJSurfaces; }

// Null when the list is absent; otherwise whatever the list's lookup by id returns.
RescueIJSurface* RescueSurface::FindIJSurface(int64_t id) const {
  return IJSurfaces != nullptr ? IJSurfaces->FindById(id) : nullptr;
}

void RescueSurface::UnloadWireframe() {}

// A model wireframe file that reaches a surface's part throws here; unloading and relinking do
// nothing, since there is nothing loaded to drop or resolve.
void RescueSurface::ReadWireframe(RescueModel*, FILE*) { Unreachable("A surface's line work"); }

void RescueSurface::RelinkWireframe(RescueModel*) {}

RescueReferenceSurface::RescueReferenceSurface(RescueContext* context, int32_t typeCode)
    : RescueSurface(context, typeCode) {}

int16_t RescueReferenceSurface::IsA(int32_t code) const {
  return code == R_REFERENCE_SURFACE ? 1 : RescueSurface::IsA(code);
}

int16_t RescueBlockUnitHorizonSurface::IsA(int32_t code) const {
  return code == R_BLOCK_UNIT_HORIZON_SURFACE ? 1 : RescueReferenceSurface::IsA(code);
}

void RescueBlockUnitHorizonSurface::Relink(RescueObject*) {}

int16_t RescueSection::IsA(int32_t code) const { return code == R_SECTION ? 1 : RescueSurface::IsA(code); }

RescueSection::~RescueSection() { delete SectionName; }

int16_t RescueGeometry::IsA(int32_t code) const { return code == R_GEOMETRY ? 1 : RescueHistoryObject::IsA(code); }

// Always null, since no property can exist to be found.
RescueProperty* RescueGeometry::FindProperty(int64_t) const { return nullptr; }

int16_t RescueBlockUnit::IsA(int32_t code) const {
  return code == R_BLOCK_UNIT ? 1 : RescueWireframeOwner::IsA(code);
}

// The geometry list belongs to the block unit and goes with it.
RescueBlockUnit::~RescueBlockUnit() { delete Geometries; }

void RescueBlockUnit::ResetSurfaceCellBackReferences() {}

int16_t RescueBlock::IsA(int32_t code) const { return code == R_BLOCK ? 1 : RescueHistoryObject::IsA(code); }

RescueBlock::~RescueBlock() { delete BlockUnits; }

void RescueBlock::UnloadWireframe() {}

// Reading a block's part of the wireframe file throws; its unload and relink hooks do nothing.
void RescueBlock::ReadWireframe(RescueModel*, FILE*) { Unreachable("A block's line work"); }

void RescueBlock::RelinkWireframe(RescueModel*) {}

int16_t RescueWellbore::IsA(int32_t code) const { return code == R_WELLBORE ? 1 : RescueHistoryObject::IsA(code); }

int16_t RescueLookup::IsA(int32_t code) const { return code == R_LOOKUP ? 1 : RescueHistoryObject::IsA(code); }

int16_t RescueGeobodyPart::IsA(int32_t code) const {
  return code == R_GEOBODY_PART ? 1 : RescueHistoryObject::IsA(code);
}

RescueGeobodyPart::~RescueGeobodyPart() { delete Geometries; }

int16_t RescueGeobody::IsA(int32_t code) const { return code == R_GEOBODY ? 1 : RescueWireframeOwner::IsA(code); }

RescueGeobody::~RescueGeobody() { delete Parts; }

void RescueGeobody::UnloadWireframe() {}

// As for blocks and surfaces: reading throws, unload and relink are empty.
void RescueGeobody::ReadWireframe(RescueModel*, FILE*) { Unreachable("A geobody's line work"); }

void RescueGeobody::RelinkWireframe(RescueModel*) {}

int16_t RescueFaultIntersection::IsA(int32_t code) const {
  return code == R_FAULT_INTERSECTION ? 1 : RescueHistoryObject::IsA(code);
}

// No edges to collect while fault intersections cannot be read.
void RescueFaultIntersection::BuildEdgeSet(RescueModel*) {}

// Nothing to resolve in a colour table yet.
void RescueColorTable::Relink(RescueModel*) {}

int16_t RescueWireframe::IsA(int32_t code) const { return code == R_WIREFRAME ? 1 : RescueHistoryObject::IsA(code); }

int16_t RescuePolyLine::IsA(int32_t code) const { return code == R_POLY_LINE ? 1 : RescueHistoryObject::IsA(code); }

int16_t RescueTrimVertex::IsA(int32_t code) const {
  return code == R_TRIM_VERTEX ? 1 : RescueHistoryObject::IsA(code);
}
