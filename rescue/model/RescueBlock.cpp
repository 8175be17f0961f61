#include "RescueBlock.h"

#include "RescueGeobody.h"
#include "RescueGeometry.h"
#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueString.h"

RescueBlockUnit::RescueBlockUnit(RescueContext* context)
    : RescueWireframeOwner(context, R_BLOCK_UNIT), Block(nullptr), Geometries(new RescuePointerList<RescueGeometry>),
      GeobodyParts(new RescueObjectSet) {}

int16_t RescueBlockUnit::IsA(int32_t code) const {
  return code == R_BLOCK_UNIT ? 1 : RescueWireframeOwner::IsA(code);
}

RescueBlockUnit::~RescueBlockUnit() {
  delete Geometries;
  // Each detach takes the part out of the set, however many there are.
  while (GeobodyParts->set->count > 0)
    static_cast<RescueGeobodyPart*>(GeobodyParts->At(0))->DetachBlockUnit(this);
  delete GeobodyParts;
}

RescueModel* RescueBlockUnit::GetModel() { return Block != nullptr ? Block->Model : nullptr; }

void RescueBlockUnit::ResetSurfaceCellBackReferences() {
  for (int64_t g = 0; g < Geometries->count; ++g) Geometries->items[g]->ResetTargetBackReferences();
}

RescueProperty* RescueBlockUnit::FindProperty(int64_t id) const { return RescueFindGeometryProperty(Geometries, id); }

RescueBlock::RescueBlock(RescueContext* context)
    : RescueHistoryObject(context, R_BLOCK), BlockName(nullptr), Model(nullptr),
      BlockUnits(new RescuePointerList<RescueBlockUnit>) {}

int16_t RescueBlock::IsA(int32_t code) const { return code == R_BLOCK ? 1 : RescueHistoryObject::IsA(code); }

RescueBlock::~RescueBlock() {
  delete BlockName;
  delete BlockUnits;
}

void RescueBlock::UnloadWireframe() {}

// No block can be read yet, so none has line work to read.
void RescueBlock::ReadWireframe(RescueModel*, FILE*) { RescueThrow("A block's line work cannot be used yet."); }

void RescueBlock::RelinkWireframe(RescueModel*) {}
