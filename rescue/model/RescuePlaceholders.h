// The kinds whose records this library does not read yet. Each is a class with
// its type code, its IsA chain and the lists the model's finders, relink pass
// and teardown walk, so that those compile and run now; none can be read from a
// file. A list of such a kind is read through RescueReadGatedList, which
// accepts a count of 0 and refuses any other count with a message naming the
// kind. A kind moves out of this file when its reader is written.
#ifndef RESCUE_PLACEHOLDERS_H
#define RESCUE_PLACEHOLDERS_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueStream.h"

class RescueContext;
class RescueModel;
class RescueString;

// Reads the 64-bit count of a list whose records cannot be read yet: a count
// of 0 or less leaves the list empty, any other count throws.
[[noreturn]] void RescueRefuseUnreadableKind(const char* kind);

template <typename T>
void RescueReadGatedList(RescuePointerList<T>* list, RescueContext* context, FILE* stream, const char* kind) {
  int64_t count = 0;
  RescueReadInt64(context, stream, &count);
  if (count > 0) RescueRefuseUnreadableKind(kind);
  list->DeleteAll();
}

// The same for a count that stands alone in a file (a side file's body).
void RescueReadGatedCount(RescueContext* context, FILE* stream, const char* kind);

class RescueWireframeOwner : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 74, then the base

 protected:
  RescueWireframeOwner(RescueContext* context, int32_t typeCode);
};

class RescueProperty : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 9
};

class RescuePropertyGroup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 10
  // Relinked by its owner: a unit, a geobody, a surface, the model or a data container.
  void Relink(RescueObject* owner);
  using RescueHistoryObject::Relink;
  void Write(FILE* stream);
};

class RescueModelPropertyGroup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 45
};

class RescueIJSurface : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 61
};

class RescueSurface : public RescueWireframeOwner {
 public:
  RescuePointerList<RescueIJSurface>* IJSurfaces;

  int16_t IsA(int32_t code) const override;  // 21, then the wireframe owner
  ~RescueSurface() override;
  RescueIJSurface* FindIJSurface(int64_t id) const;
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

class RescueSection : public RescueSurface {
 public:
  RescueString* SectionName;

  int16_t IsA(int32_t code) const override;  // 6, then the surface
  ~RescueSection() override;
};

class RescueGeometry : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 29
  // The property with the id among this geometry's and its refinements' properties.
  RescueProperty* FindProperty(int64_t id) const;
};

class RescueBlockUnit : public RescueWireframeOwner {
 public:
  RescuePointerList<RescueGeometry>* Geometries;

  int16_t IsA(int32_t code) const override;  // 7, then the wireframe owner
  ~RescueBlockUnit() override;
  // Makes the IJ surfaces that its geometries' surface cells name forget them.
  void ResetSurfaceCellBackReferences();
};

class RescueBlock : public RescueHistoryObject {
 public:
  RescuePointerList<RescueBlockUnit>* BlockUnits;

  int16_t IsA(int32_t code) const override;  // 3
  ~RescueBlock() override;
  // The wireframe parts of the block's block units and macro volumes.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

class RescueWellbore : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 12
};

class RescueLookup : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 35
};

class RescueGeobodyPart : public RescueHistoryObject {
 public:
  RescuePointerList<RescueGeometry>* Geometries;

  int16_t IsA(int32_t code) const override;  // 56
  ~RescueGeobodyPart() override;
};

class RescueGeobody : public RescueWireframeOwner {
 public:
  RescuePointerList<RescueGeobodyPart>* Parts;

  int16_t IsA(int32_t code) const override;  // 55, then the wireframe owner
  ~RescueGeobody() override;
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

class RescueFaultIntersection : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 65
  void BuildEdgeSet(RescueModel* model);
};

// A colour table answers only its base's question; the stored code is 53.
class RescueColorTable : public RescueObject {
 public:
  void Relink(RescueModel* model) override;
};

class RescueWireframe : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 73
};

class RescuePolyLine : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 26
};

class RescueTrimVertex : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 23
};

// A document answers only its base's questions; the stored code is 83.
class RescueDocument : public RescueHistoryObject {};

#endif
