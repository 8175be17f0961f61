#include "RescueGeometry.h"

int16_t RescueGeometry::IsA(int32_t code) const { return code == R_GEOMETRY ? 1 : RescueHistoryObject::IsA(code); }

RescueProperty* RescueGeometry::FindProperty(int64_t) const { return nullptr; }

RescueGeometry* RescueGeometry::RootGeometry() {
  RescueGeometry* root = this;
  while (root->ParentGeometry != nullptr) root = root->ParentGeometry;
  return root;
}

RescueGeometry* RescueGeometry::FindLGRByReferenceID(int64_t id) { return ReferenceID == id ? this : nullptr; }

RescueProperty* RescueFindGeometryProperty(const RescuePointerList<RescueGeometry>* geometries, int64_t id) {
  if (geometries == nullptr) return nullptr;
  for (int64_t g = 0; g < geometries->count; ++g) {
    RescueProperty* found = geometries->items[g]->FindProperty(id);
    if (found != nullptr) return found;
  }
  return nullptr;
}
