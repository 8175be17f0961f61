// The stratigraphic framework: units, horizons, event descriptions, the
// logical order that places them in one sequence, and reservoirs.
#ifndef RESCUE_FRAMEWORK_H
#define RESCUE_FRAMEWORK_H

#include <cstdint>
#include <cstdio>

#include "RescueBTree.h"
#include "RescueObject.h"
#include "RescuePointerList.h"

class RescueBlockUnitHorizonSurface;
class RescueContext;
class RescueIdList;
class RescueIJSurface;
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
  void RemoveBlockUnit(RescueObject* blockUnit);
  int64_t BlockUnitCount() const;
  RescueObject* BlockUnitAt(int64_t index) const;
};

class RescueHorizon : public RescueLogicalOrderEntry {
 public:
  RescueString* HorizonName;
  RescueModel* Model;
  RescuePointerList<RescueBlockUnitHorizonSurface>* BlockUnitHorizonSurfaces;
  // Ids of files before version 30 (the event ids of versions 28 and 29 only); nothing uses them.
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
};

class RescueReservoir : public RescueObject {
 public:
  RescueString* ReservoirName;
  RescueIdList* ObjectIds;  // as stored; nothing resolves them

  RescueReservoir(RescueContext* context, FILE* stream);  // reading constructor

  int16_t IsA(int32_t code) const override;  // 77, then the base
  ~RescueReservoir() override;
  virtual void Write(RescueContext* context, FILE* stream);
};

// Units, horizons and event descriptions in one sequence. The entries belong
// to the model's lists; the order owns only its array. It answers only its
// base's IsA questions; the stored code is 64.
class RescueLogicalOrder : public RescueHistoryObject {
 public:
  int64_t Capacity;
  int64_t Count;
  RescueLogicalOrderEntry** Entries;

  explicit RescueLogicalOrder(RescueContext* context);  // an empty order
  // Reads the order's record with the model's context, resolving each entry in the model's lists.
  RescueLogicalOrder(RescueModel* model, FILE* stream);
  ~RescueLogicalOrder() override;

  RescueLogicalOrderEntry* At(int64_t index) const;
  int64_t IndexOf(const RescueLogicalOrderEntry* entry) const;
  int16_t Contains(const RescueLogicalOrderEntry* entry) const;

  // Editing. An entry is never held twice: every insertion takes it out of its old place first.
  void Grow();
  void Append(RescueLogicalOrderEntry* entry);  // at the end, as it stands
  int16_t Remove(RescueLogicalOrderEntry* entry);
  void InsertFirst(RescueLogicalOrderEntry* entry);
  int16_t InsertAfter(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry);
  int16_t InsertBefore(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry);

  // Neighbour searches; null when the argument is not in the order.
  RescueHorizon* NextHorizon(const RescueUnit* unit) const;
  RescueHorizon* PreviousHorizon(const RescueUnit* unit) const;
  RescueEventDescr* NextEventDescr(const RescueUnit* unit) const;
  RescueEventDescr* PreviousEventDescr(const RescueUnit* unit) const;
  RescueLogicalOrderEntry* NextHorizonOrEvent(const RescueLogicalOrderEntry* entry) const;
  RescueLogicalOrderEntry* PreviousHorizonOrEvent(const RescueLogicalOrderEntry* entry) const;

  // Fills the order from the neighbour ids of files before version 30.
  void BuildFromModel(RescueModel* model);

 private:
  // How many slots hold each entry, so that membership, and the position of
  // an entry held once (searched from the end, where editing mostly works),
  // cost little however long the order is. Made on the first question, so an
  // order that is only read never pays for it.
  mutable RescueBTree<uintptr_t, int64_t>* slotCounts_;

  void InsertAt(int64_t position, RescueLogicalOrderEntry* entry);
  int64_t SlotsHolding(const RescueLogicalOrderEntry* entry) const;
  void CountSlot(const RescueLogicalOrderEntry* entry, int64_t delta);
  RescueLogicalOrderEntry* Walk(const RescueLogicalOrderEntry* from, int step, int32_t wanted,
                                int32_t stopCode) const;
  template <typename Editor>
  void PlaceEntries(RescueModel* model, Editor& editor);
};

#endif
