// Geobodies, their parts, surfaces and volumes. Their records cannot be read yet.
#ifndef RESCUE_GEOBODY_H
#define RESCUE_GEOBODY_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueWireframe.h"

class RescueContext;
class RescueGeobody;
class RescueGeometry;
class RescueModel;
class RescueProperty;

class RescueGeobodyPart : public RescueHistoryObject {
 public:
  RescueGeobody* Geobody;  // not owned
  RescuePointerList<RescueGeometry>* Geometries;

  explicit RescueGeobodyPart(RescueContext* context);  // no geobody, no geometries
  int16_t IsA(int32_t code) const override;  // 56
  ~RescueGeobodyPart() override;
  RescueModel* GetModel() const;  // the geobody's
  // The first property with the id over its geometries and their refinements.
  RescueProperty* FindProperty(int64_t id) const;
};

class RescueGeobody : public RescueWireframeOwner {
 public:
  RescueModel* Model;  // not owned
  RescuePointerList<RescueGeobodyPart>* Parts;

  explicit RescueGeobody(RescueContext* context);  // no model, no parts
  int16_t IsA(int32_t code) const override;  // 55, then the wireframe owner
  ~RescueGeobody() override;
  RescueModel* GetModel() override { return Model; }
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

#endif
