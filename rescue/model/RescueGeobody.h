// Geobodies: named bodies of the earth model outside the layered framework.
// A geobody owns property groups and parts; a part owns its geometries, its
// volumes and a colour, and links property groups and the block units it
// touches; a volume is bounded by geobody surfaces, each a typed reference to
// another model object. Volumes and geobody surfaces hold edge-set stubs from
// the model wireframe file; the edge sets live in the geobody's wireframe.
#ifndef RESCUE_GEOBODY_H
#define RESCUE_GEOBODY_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueWireframe.h"

class RescueBlockUnit;
class RescueColor;
class RescueContext;
class RescueEdgeSetStub;
class RescueGeobody;
class RescueGeobodyPart;
class RescueGeobodyVolume;
class RescueGeometry;
class RescueIdList;
class RescueModel;
class RescueObjectSet;
class RescueProperty;
class RescuePropertyGroup;
class RescueString;

// The least a geobody record takes in a binary file of the context's version,
// for the count that announces them.
int64_t RescueGeobodyRecordBytes(const RescueContext* context);

// Answers only its base's IsA question; the stored code is 57.
class RescueGeobodySurface : public RescueObject {
 public:
  RescueEdgeSetStub* EdgeSetStub;  // owned, or null; from the model wireframe file
  RescueObject* Target;            // set by Relink; not owned
  RescueGeobodyVolume* Volume;     // not owned
  int32_t StoredInt;               // carried
  int64_t TargetId;
  int32_t TargetType;

  RescueGeobodySurface(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueGeobodySurface() override;

  void Relink(RescueGeobodyVolume* volume);
  using RescueObject::Relink;
  // A target that was not found is written as its stored type code and id.
  virtual void Write(FILE* stream);
  RescueModel* GetModel() const;  // the model of the volume's part's geobody

  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel*) {}

 private:
  explicit RescueGeobodySurface(RescueContext* context);  // empty, for the reading constructor
};

class RescueGeobodyVolume : public RescueHistoryObject {
 public:
  RescueGeobodyPart* Part;  // not owned
  RescuePointerList<RescueGeobodySurface>* Surfaces;
  RescuePointerList<RescueEdgeSetStub>* EdgeSetStubs;  // from the model wireframe file

  RescueGeobodyVolume(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueGeobodyVolume() override;

  int16_t IsA(int32_t code) const override;  // 58, then the history object
  void Relink(RescueGeobodyPart* part);
  using RescueHistoryObject::Relink;
  virtual void Write(FILE* stream);
  RescueModel* GetModel() const;

  // The volume's part of the model wireframe file: its edge sets (before
  // version 28 whole edge sets, queued for the geobody's wireframe; after,
  // stubs), then its surfaces' parts.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);

 private:
  explicit RescueGeobodyVolume(RescueContext* context);  // empty, for the reading constructor
};

class RescueGeobodyPart : public RescueHistoryObject {
 public:
  RescueGeobody* Geobody;  // not owned
  RescuePointerList<RescueGeobodyVolume>* Volumes;
  RescueObjectSet* PropertyGroups;  // members not owned
  RescuePointerList<RescueGeometry>* Geometries;
  RescueIdList* PendingPropertyGroupIds;  // until Relink; null when none
  RescueObjectSet* BlockUnits;  // members not owned; each lists this part in its GeobodyParts
  RescueIdList* PendingBlockUnitIds;  // until Relink; null when none
  RescueColor* Color;  // owned, or null

  explicit RescueGeobodyPart(RescueContext* context);  // no geobody, nothing held
  RescueGeobodyPart(RescueContext* context, FILE* stream);  // reading constructor
  // Leaves the geobody-part set of every block unit it touches.
  ~RescueGeobodyPart() override;

  int16_t IsA(int32_t code) const override;  // 56, then the history object
  void Relink(RescueGeobody* geobody);
  using RescueHistoryObject::Relink;
  // With the geobody's model's context. Below version 23 a part without a
  // geometry gains a 10 x 10 x 10 one for good; at 15 to 21 its geometries
  // carry copies of its colour.
  virtual void Write(FILE* stream);
  RescueModel* GetModel() const;  // the geobody's

  // The first property with the id over its geometries and their refinements.
  RescueProperty* FindProperty(int64_t id) const;
  // The part and the block unit forget each other.
  void DetachBlockUnit(RescueBlockUnit* blockUnit);
};

class RescueGeobody : public RescueWireframeOwner {
 public:
  RescueString* Name;  // owned, or null
  RescueModel* Model;  // not owned
  RescuePointerList<RescuePropertyGroup>* PropertyGroups;
  RescuePointerList<RescueGeobodyPart>* Parts;

  explicit RescueGeobody(RescueContext* context);  // no name, no model, nothing held
  RescueGeobody(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueGeobody() override;

  int16_t NameMatches(const char* name) const override;
  int16_t IsA(int32_t code) const override;  // 55, then the wireframe owner
  // The property groups and the parts, with this geobody as owner.
  void Relink(RescueModel* model) override;
  RescueModel* GetModel() override { return Model; }
  virtual void Write(FILE* stream);

  // The wireframe parts of the geobody's volumes, part by part.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

#endif
