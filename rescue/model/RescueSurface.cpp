#include "RescueSurface.h"

#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueWellbore.h"

int64_t RescueIJSurfaceReferenceId(const RescueIJSurface* surface, int64_t storedId, int32_t version) {
  if (surface == nullptr) return storedId;
  if (version >= 23) return surface->Id;
  return surface->Surface != nullptr ? surface->Surface->Id : storedId;
}

RescueIJSurface::RescueIJSurface(RescueContext* context)
    : RescueHistoryObject(context, R_IJ_SURFACE), Surface(nullptr), WellboreSurfaces(new RescueObjectSet) {}

RescueIJSurface::~RescueIJSurface() {
  for (int64_t i = 0; i < WellboreSurfaces->set->count; ++i)
    static_cast<RescueWellboreSurface*>(WellboreSurfaces->At(i))->IJSurface = nullptr;
  delete WellboreSurfaces;
}

int16_t RescueIJSurface::IsA(int32_t code) const {
  return code == R_IJ_SURFACE ? 1 : RescueHistoryObject::IsA(code);
}

RescueSurface::RescueSurface(RescueContext* context, int32_t typeCode)
    : RescueWireframeOwner(context, typeCode), IJSurfaces(new RescuePointerList<RescueIJSurface>) {}

int16_t RescueSurface::IsA(int32_t code) const { return code == R_SURFACE ? 1 : RescueWireframeOwner::IsA(code); }

RescueSurface::~RescueSurface() { delete IJSurfaces; }

RescueIJSurface* RescueSurface::FindIJSurface(int64_t id) const {
  return IJSurfaces != nullptr ? IJSurfaces->FindById(id) : nullptr;
}

// No surface can be read yet, so none holds properties.
RescueProperty* RescueSurface::FindProperty(int64_t) const { return nullptr; }

void RescueSurface::UnloadWireframe() {}

// No surface can be read yet, so none has line work to read.
void RescueSurface::ReadWireframe(RescueModel*, FILE*) { RescueThrow("A surface's line work cannot be used yet."); }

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
