#include "RescueGeobody.h"

#include "RescueGeometry.h"
#include "RescuePlatform.h"

RescueGeobodyPart::RescueGeobodyPart(RescueContext* context)
    : RescueHistoryObject(context, R_GEOBODY_PART), Geobody(nullptr),
      Geometries(new RescuePointerList<RescueGeometry>) {}

RescueModel* RescueGeobodyPart::GetModel() const { return Geobody != nullptr ? Geobody->GetModel() : nullptr; }

int16_t RescueGeobodyPart::IsA(int32_t code) const {
  return code == R_GEOBODY_PART ? 1 : RescueHistoryObject::IsA(code);
}

RescueGeobodyPart::~RescueGeobodyPart() { delete Geometries; }

RescueProperty* RescueGeobodyPart::FindProperty(int64_t id) const {
  return RescueFindGeometryProperty(Geometries, id);
}

RescueGeobody::RescueGeobody(RescueContext* context)
    : RescueWireframeOwner(context, R_GEOBODY), Model(nullptr), Parts(new RescuePointerList<RescueGeobodyPart>) {}

int16_t RescueGeobody::IsA(int32_t code) const { return code == R_GEOBODY ? 1 : RescueWireframeOwner::IsA(code); }

RescueGeobody::~RescueGeobody() { delete Parts; }

void RescueGeobody::UnloadWireframe() {}

// No geobody can be read yet, so none has line work to read.
void RescueGeobody::ReadWireframe(RescueModel*, FILE*) { RescueThrow("A geobody's line work cannot be used yet."); }

void RescueGeobody::RelinkWireframe(RescueModel*) {}
