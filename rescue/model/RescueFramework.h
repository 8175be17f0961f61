// The stratigraphic framework: units, horizons, sections, event descriptions
// and reservoirs (the logical order that places them in one sequence has a
// file of its own).
#ifndef RESCUE_FRAMEWORK_H
#define RESCUE_FRAMEWORK_H

#include <cstdint>
#include <cstdio>

#include "RescueObject.h"
#include "RescuePointerList.h"
#include "RescueSurface.h"

class RescueContext;
class RescueIdList;
class RescueModel;
class RescueObjectSet;
class RescuePropertyGroup;
class RescueString;

// What a logical order holds: units, horizons and event descriptions.
class RescueLogicalOrderEntry : public RescueHistoryObject {
 public:
  int16_t IsA(int32_t code) const override;  // 81, then the base
  // Both a next and a previous horizon or event description in the model's order.
  int16_t IsEnclosed(RescueModel* model);

 protected:
  RescueLogicalOrderEntry(RescueContext* context, int32_t typeCode);
  // A unit's and a horizon's record begin alike: the id, then the name, which is announced.
  RescueString* ReadIdAndName(RescueContext* context, FILE* stream);
};

class RescueUnit : public RescueLogicalOrderEntry {
 public:
  RescueString* UnitName;
  RescueModel* Model;
  // The block units that lie in this unit, added as they are relinked; null
  // until the first (most models have many units and few block units each).
  RescueObjectSet* BlockUnits;
  RescuePointerList<RescuePropertyGroup>* PropertyGroups;
  // Neighbour ids of files before version 30, used once to build the logical order.
  int64_t NextHorizonId;
  int64_t PreviousHorizonId;
  int64_t NextEventDescrId;
  int64_t PreviousEventDescrId;

  RescueUnit(RescueContext* context, FILE* stream);  // reading constructor

  int16_t NameMatches(const char* name) const override;
  int16_t IsA(int32_t code) const override;  // 4, then the entry
  ~RescueUnit() override;
  void Relink(RescueModel* model) override;
  // The record, with the model's context (relink the unit first).
  virtual void Write(FILE* stream);

  void AddBlockUnit(RescueObject* blockUnit);
  // A block unit that is not among them yet (one joins at its relink), without a membership search.
  void AddNewBlockUnit(RescueObject* blockUnit);
  void RemoveBlockUnit(RescueObject* blockUnit);
  int64_t BlockUnitCount() const;
  RescueObject* BlockUnitAt(int64_t index) const;

 private:
  explicit RescueUnit(RescueContext* context);  // empty, for the reading constructor
};

class RescueHorizon : public RescueLogicalOrderEntry {
 public:
  RescueString* HorizonName;
  RescueModel* Model;
  RescuePointerList<RescueBlockUnitHorizonSurface>* BlockUnitHorizonSurfaces;
  // Ids of files before version 30 (the event ids of versions 28 and 29 only);
  // the unit ids anchor units when the logical order is built, the event ids serve nothing.
  int64_t FirstUnitId;
  int64_t SecondUnitId;
  int64_t FirstEventDescrId;
  int64_t SecondEventDescrId;

  RescueHorizon(RescueContext* context, FILE* stream);  // reading constructor

  int16_t NameMatches(const char* name) const override;
  int16_t IsA(int32_t code) const override;  // 5, then the entry
  ~RescueHorizon() override;
  void Relink(RescueModel* model) override;
  // The first IJ surface with the id among the IJ surfaces of this horizon's surfaces.
  RescueIJSurface* FindIJSurface(int64_t id) const;

 private:
  explicit RescueHorizon(RescueContext* context);
};

class RescueEventDescr : public RescueLogicalOrderEntry {
 public:
  RescueString* EventDescrName;
  RescueObjectSet* Sections;        // filled by Relink; null while it has none
  RescueIdList* PendingSectionIds;  // the stored section ids until Relink
  // Neighbour ids of files of versions 26 to 29.
  int64_t NextHorizonId;
  int64_t PreviousHorizonId;
  int64_t NextEventDescrId;
  int64_t PreviousEventDescrId;

  RescueEventDescr(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;  // 63, then the entry
  ~RescueEventDescr() override;
  void Relink(RescueModel* model) override;
  // The record; the neighbours of versions 26 to 29 come from the model's logical order.
  virtual void Write(RescueModel* model, RescueContext* context, FILE* stream);

  int64_t SectionCount() const;
  RescueObject* SectionAt(int64_t index) const;

 private:
  explicit RescueEventDescr(RescueContext* context);
};

class RescueReservoir : public RescueObject {
 public:
  RescueString* ReservoirName;
  RescueIdList* ObjectIds;  // as stored; nothing resolves them

  RescueReservoir(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;  // 77, then the base
  ~RescueReservoir() override;
  virtual void Write(RescueContext* context, FILE* stream);

 private:
  explicit RescueReservoir(RescueContext* context);
};

// A named surface, such as a fault or a boundary.
class RescueSection : public RescueSurface {
 public:
  RescueString* SectionName;

  RescueSection(RescueContext* context, FILE* stream);  // reading constructor

  int16_t NameMatches(const char* name) const override;
  int16_t IsA(int32_t code) const override;  // 6, then the surface
  ~RescueSection() override;
};

// The least a section record takes in a binary file of the context's version.
int64_t RescueSectionRecordBytes(const RescueContext* context);

#endif
