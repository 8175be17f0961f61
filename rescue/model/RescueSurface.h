// Surfaces: reference surfaces, block-unit horizon surfaces and the IJ
// surfaces they hold. Their records cannot be read yet.
#ifndef RESCUE_SURFACE_H
#define RESCUE_SURFACE_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueWireframe.h"

class RescueContext;
class RescueModel;
class RescueObjectSet;
class RescueProperty;
class RescueSurface;

class RescueIJSurface : public RescueHistoryObject {
 public:
  RescueSurface* Surface;             // the surface that holds it; not owned
  RescueObjectSet* WellboreSurfaces;  // the wellbore surfaces that name it; not owned

  int16_t IsA(int32_t code) const override;  // 61
  ~RescueIJSurface() override;  // the wellbore surfaces that name it let go of it

 protected:
  explicit RescueIJSurface(RescueContext* context);
};

// References to an IJ surface name, before version 23, the surface that holds it.
// The id such a reference is written with at a version: the IJ surface's own
// from 23, its owning surface's before; the stored id while that is unknown.
int64_t RescueIJSurfaceReferenceId(const RescueIJSurface* surface, int64_t storedId, int32_t version);

class RescueSurface : public RescueWireframeOwner {
 public:
  RescuePointerList<RescueIJSurface>* IJSurfaces;

  int16_t IsA(int32_t code) const override;  // 21, then the wireframe owner
  ~RescueSurface() override;
  RescueIJSurface* FindIJSurface(int64_t id) const;
  // The first property with the id in the surface's property list.
  RescueProperty* FindProperty(int64_t id) const;
  // This surface's part of the model wireframe file.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);

 protected:
  RescueSurface(RescueContext* context, int32_t typeCode);
};

class RescueReferenceSurface : public RescueSurface {
 public:
  int16_t IsA(int32_t code) const override;  // 34, then the surface

 protected:
  RescueReferenceSurface(RescueContext* context, int32_t typeCode);
};

class RescueBlockUnitHorizonSurface : public RescueReferenceSurface {
 public:
  int16_t IsA(int32_t code) const override;  // 11, then the reference surface
  void Relink(RescueObject* horizon);
  using RescueReferenceSurface::Relink;
};

#endif
