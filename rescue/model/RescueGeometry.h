// Cell geometries of block units, geobody parts and the model. Their records
// cannot be read yet.
#ifndef RESCUE_GEOMETRY_H
#define RESCUE_GEOMETRY_H

#include <cstdint>

#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueProperty;

class RescueGeometry : public RescueHistoryObject {
 public:
  int64_t ReferenceID = 0;                  // names a refinement among those of its root
  RescueGeometry* ParentGeometry = nullptr;  // the parent of a refinement; null for a root

  int16_t IsA(int32_t code) const override;  // 29
  // The property with the id among this geometry's and its refinements' properties.
  RescueProperty* FindProperty(int64_t id) const;
  // The top of the parent chain.
  RescueGeometry* RootGeometry();
  // This geometry when its ReferenceID is the id, else null.
  RescueGeometry* FindLGRByReferenceID(int64_t id);
};

// The first property with the id over the geometries in list order, each with its refinements.
RescueProperty* RescueFindGeometryProperty(const RescuePointerList<RescueGeometry>* geometries, int64_t id);

#endif
