// Blocks, block units, block-unit sides and macro volumes. A block holds the
// block units of its fault block; a block unit, the part of one unit inside
// one block, owns its cell geometries, macro volumes and colour and names its
// unit, two horizon surfaces and property groups; a macro volume is bounded by
// sides, each on one section, and names edge sets through stubs.
//
// The records are read with the model's block list and relinked with the
// model; the stubs come from the model wireframe file (before version 13
// the edge sets stand inline in the records and are queued for the block
// units' wireframes).
#ifndef RESCUE_BLOCK_H
#define RESCUE_BLOCK_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueWireframe.h"

class RescueBlock;
class RescueBlockUnit;
class RescueBlockUnitHorizonSurface;
class RescueColor;
class RescueContext;
class RescueEdgeSet;
class RescueEdgeSetStub;
class RescueGeometry;
class RescueIdList;
class RescueMacroVolume;
class RescueModel;
class RescueObjectSet;
class RescueProperty;
class RescueSection;
class RescueString;
class RescueUnit;

// The least each record takes in a binary file of the context's version, for the counts that announce them.
int64_t RescueBlockRecordBytes(const RescueContext* context);
int64_t RescueBlockUnitRecordBytes(const RescueContext* context);
int64_t RescueMacroVolumeRecordBytes(const RescueContext* context);
int64_t RescueBlockUnitSideRecordBytes(const RescueContext* context);

class RescueBlockUnitSide : public RescueHistoryObject {
 public:
  RescueSection* Section;          // not owned; set by Relink
  RescueMacroVolume* MacroVolume;  // not owned; set by Relink
  RescueEdgeSetStub* EdgeSetStub;  // owned, or null
  int64_t SectionId;

  RescueBlockUnitSide(RescueContext* context, FILE* stream);  // reading constructor
  ~RescueBlockUnitSide() override;
  int16_t IsA(int32_t code) const override;  // 8, then the history object
  // The section is the model's first with SectionId, or null.
  void Relink(RescueMacroVolume* macroVolume);
  using RescueHistoryObject::Relink;
  // With the context of its block unit's model; a section that was not found
  // is written as its stored id.
  virtual void Write(FILE* stream);

  // Null without a section or while the section's model has no wireframe data
  // in memory; else the edge set the stub names, made anew (empty, in the
  // section's wireframe) when there is none or the stub finds nothing.
  RescueEdgeSet* GetEdgeSet();
  // The side's part of the model wireframe file: its edge set (before
  // version 28 a whole edge set, queued for its block unit's wireframe; after, a stub).
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);

 private:
  explicit RescueBlockUnitSide(RescueContext* context);  // empty, for the reading constructor
  RescueModel* BlockUnitModel() const;
  RescueEdgeSet* MakeEdgeSet(RescueModel* model);
  void WriteInlineEdgeSet(RescueContext* context, FILE* stream);
};

class RescueMacroVolume : public RescueHistoryObject {
 public:
  RescueBlockUnit* BlockUnit;  // not owned; set by Relink or at construction
  RescuePointerList<RescueBlockUnitSide>* Sides;
  RescueObjectSet* Sections;  // not owned; filled by Relink
  RescueEdgeSetStub* FirstHorizonEdgeSetStub;   // owned, or null
  RescueEdgeSetStub* SecondHorizonEdgeSetStub;  // owned, or null
  RescuePointerList<RescueEdgeSetStub>* VolumeEdgeSets;       // from wireframe files of version 17
  RescuePointerList<RescueEdgeSetStub>* FirstExtraEdgeSets;   // from version 32
  RescuePointerList<RescueEdgeSetStub>* SecondExtraEdgeSets;  // from version 32
  RescueIdList* PendingSectionIds;  // until Relink
  // Records of version 12 and before; Relink hands them to the wireframe set.
  RescuePointerList<RescueEdgeSet>* LegacyEdgeSets;
  RescueEdgeSet* LegacyFirstHorizonEdgeSet;
  RescueEdgeSet* LegacySecondHorizonEdgeSet;

  RescueMacroVolume(RescueContext* context, FILE* stream);  // reading constructor
  // An empty volume of the block unit, with an id from the context.
  RescueMacroVolume(RescueContext* context, RescueBlockUnit* blockUnit);
  ~RescueMacroVolume() override;
  int16_t IsA(int32_t code) const override;  // 44, then the history object
  // The sides, the sections, and the queue of an old record's edge sets.
  void Relink(RescueBlockUnit* blockUnit);
  using RescueHistoryObject::Relink;
  // With the context of its block unit's model.
  virtual void Write(FILE* stream);

  // The record less its comment and id: the whole of the one volume a block
  // unit of a file before version 6 holds.
  void ReadBody(RescueContext* context, FILE* stream);
  void WriteBody(RescueContext* context, FILE* stream);

  // Null without a stub; else what the stub finds, loading allowed.
  RescueEdgeSet* GetFirstHorizonEdgeSet();
  RescueEdgeSet* GetSecondHorizonEdgeSet();
  // The stub held is replaced by one for the edge set, which records this volume as its owner.
  void SetFirstHorizonEdgeSet(RescueEdgeSet* edgeSet);
  void SetSecondHorizonEdgeSet(RescueEdgeSet* edgeSet);

  // The volume's part of the model wireframe file, its sides' parts among it.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);

 private:
  explicit RescueMacroVolume(RescueContext* context);  // empty, for the other constructors
  RescueModel* Model() const;
  RescueEdgeSet* HorizonEdgeSet(RescueEdgeSetStub* stub);
  void SetHorizonEdgeSet(RescueEdgeSetStub** slot, int64_t* queued, RescueEdgeSet* edgeSet);
  void QueueHorizonEdgeSet(RescueEdgeSet** legacy, RescueEdgeSetStub** slot, int64_t* queued);
  void ReadHorizonPart(RescueModel* model, FILE* stream, RescueEdgeSetStub** slot, int64_t* queued);
  void WriteInlineEdgeSets(RescueContext* context, FILE* stream);

  // Where in the model's queue of old line work each horizon stub waits, or -1.
  int64_t firstHorizonQueued_;
  int64_t secondHorizonQueued_;
};

class RescueBlockUnit : public RescueWireframeOwner {
 public:
  RescueBlock* Block;  // not owned; set by Relink
  RescueUnit* Unit;    // not owned
  RescueBlockUnitHorizonSurface* FirstHorizonSurface;   // not owned; null for the stored id 0
  RescueBlockUnitHorizonSurface* SecondHorizonSurface;  // not owned
  RescuePointerList<RescueMacroVolume>* MacroVolumes;
  RescueObjectSet* PropertyGroups;  // members not owned
  RescuePointerList<RescueGeometry>* Geometries;
  int64_t BlockId;
  int64_t UnitId;
  int64_t FirstHorizonSurfaceId;
  int64_t SecondHorizonSurfaceId;
  RescueIdList* PendingPropertyGroupIds;  // null when the record names none
  // The geobody parts that name this block unit; each joins at its relink.
  RescueObjectSet* GeobodyParts;  // members not owned
  RescueColor* Color;             // owned, or null

  explicit RescueBlockUnit(RescueContext* context);  // no block, no geometries
  RescueBlockUnit(RescueContext* context, FILE* stream);  // reading constructor
  int16_t IsA(int32_t code) const override;  // 7, then the wireframe owner
  // Every geobody part that names it lets go of it first.
  ~RescueBlockUnit() override;
  // The unit, horizon surfaces and groups found, then the macro volumes and geometries.
  void Relink(RescueBlock* block);
  using RescueWireframeOwner::Relink;
  RescueModel* GetModel() override;  // the block's
  // With the context of the block's model. Before version 23 a block unit
  // without geometries gets a default one first; at 15 to 21 every geometry's
  // colour becomes a copy of the block unit's.
  virtual void Write(FILE* stream);

  // The properties of its geometries.
  int64_t PropertyCount() const;
  // The first property with the id over its geometries and their refinements.
  RescueProperty* FindProperty(int64_t id) const;
  // A new empty macro volume, appended; its id comes from the context given,
  // else from the model's (a block unit being read has no model yet).
  RescueMacroVolume* AddMacroVolume(RescueContext* context = nullptr);
  // Makes the IJ surfaces that its geometries' surface cells name forget them.
  void ResetSurfaceCellBackReferences();

 private:
  void ReadProperties(RescueContext* context, FILE* stream);
};

class RescueBlock : public RescueHistoryObject {
 public:
  RescueString* BlockName;
  RescueModel* Model;  // not owned
  RescuePointerList<RescueBlockUnit>* BlockUnits;

  explicit RescueBlock(RescueContext* context);  // no name, no model, no block units
  RescueBlock(RescueContext* context, FILE* stream);  // reading constructor
  int16_t NameMatches(const char* name) const override;  // BlockName
  int16_t IsA(int32_t code) const override;  // 3
  ~RescueBlock() override;
  void Relink(RescueModel* model) override;
  // With the model's context.
  virtual void Write(FILE* stream);
  // The wireframe parts of the block's macro volumes, in order.
  void UnloadWireframe();
  void ReadWireframe(RescueModel* model, FILE* stream);
  void RelinkWireframe(RescueModel* model);
};

#endif
