// Properties: one value array on one owner (a geometry, a surface or a data
// container), with an optional colour table; and the index by which an
// owner's property list answers look-ups by id.
#ifndef RESCUE_PROPERTY_H
#define RESCUE_PROPERTY_H

#include <cstdint>
#include <cstdio>

#include "RescueIdIndex.h"
#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueArray;
class RescueBlockUnit;
class RescueColorTable;
class RescueContext;
class RescueDataContainer;
class RescueGeobodyPart;
class RescueGeometry;
class RescueIJSurface;
class RescueModel;
class RescueSurface;
class RescueTrimLoopStub;

// The least a property record takes in a binary file (three empty names and
// a float null value), for the counts that announce property lists.
constexpr int64_t RescuePropertyRecordBytes = 13;

class RescueProperty : public RescueHistoryObject {
 public:
  RescueBlockUnit* ParentBlockUnit;      // block unit of the owner geometry's root; not owned
  RescueGeobodyPart* ParentGeobodyPart;  // geobody part of that root; not owned
  RescueGeometry* OwnerGeometry;
  RescueDataContainer* OwnerDataContainer;
  RescueSurface* OwnerSurface;
  RescuePointerList<RescueTrimLoopStub>* TrimLoopStubs;  // owned; null until a surface holds the property
  int32_t SurfaceCode;   // 3 unless a surface property's record holds it; carried
  int32_t GridLocation;  // 1: a value per face of a triangulated surface
  int16_t TriangulatedSurface;
  RescueIJSurface* IJSurface;
  int16_t StoredFlag;  // carried
  RescueContext* Context;
  RescueArray* ValueArray;  // owned; its PropertyName names the property
  int64_t OwnerGeometryId;
  int64_t IJSurfaceId;
  RescueColorTable* ColorTable;  // owned, or null

  // Reads the record of any owner kind and version.
  RescueProperty(RescueContext* context, FILE* stream);
  ~RescueProperty() override;

  int16_t NameMatches(const char* name) const override;  // the array's PropertyName
  int16_t IsA(int32_t code) const override;              // 9, then the history object
  // Binds the property to the geometry, surface or data container that owns it.
  void Relink(RescueObject* owner);
  // The same for the data container that owns it, known as one (its list relinks so).
  void Relink(RescueDataContainer* container);
  using RescueHistoryObject::Relink;
  // The value array (which loads its values when the model loads all
  // properties) and the colour table, with the model.
  void RelinkValues(RescueModel* model);

  // 1 to 4 by the owner field that is set (1 a geometry under a block unit,
  // 2 any other geometry, 3 a surface, 4 a data container); 0 without an owner.
  int OwnerKind() const;
  // Whether Write emits a record at the context's FileVersion: the property
  // of a geometry without a block unit, a surface or a data container from
  // version 20 on; that of a block unit's geometry at every version but
  // where its reader could not take it back (a vector array before 20, any
  // array but floats before 5) and, at 9, only on its block unit's first geometry.
  int16_t WritesRecord(RescueContext* context) const;
  // The record in the form of its owner kind, with the property's context.
  virtual void Write(FILE* stream);

  // A surface property's part of the model wireframe file: the stubs of the
  // trim loops that bound it (before version 28 the loops themselves, queued
  // for the surface's wireframe).
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);

 private:
  explicit RescueProperty(RescueContext* context);  // empty, for the reading constructor
  void RelinkToSurface(RescueSurface* surface);
  void RelinkToGeometry(RescueGeometry* geometry);
  void ReadMeshForValues();
};

// An owner's property list answers look-ups by id through a list index.
using RescuePropertyIndex = RescueListIndex;

// A list that borrows properties (a writer's temporary) and forgets them when it goes.
struct RescueBorrowedProperties {
  RescuePointerList<RescueProperty> list;
  ~RescueBorrowedProperties() { list.Clear(); }
};

// The properties of every geometry in turn, written as one property list.
void RescueWriteGeometriesProperties(RescueContext* context, FILE* stream,
                                     const RescuePointerList<RescueGeometry>* geometries);

#endif
