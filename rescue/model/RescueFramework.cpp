/*
 * Reads, writes and links the entries of the model's logical order (units, horizons and event
 * descriptions), along with reservoirs and sections. Records before version 30 store each entry's
 * neighbours as id pairs. Reading keeps those ids, while writing such versions asks the model's
 * logical order for the neighbours. Units and horizons own property-group and horizon-surface
 * lists, which are read with them and relinked to them. Event descriptions keep the section ids
 * they read until Relink turns them into a set of sections. A section reads its surface part
 * through its base, then its id, its name and, in old files, its surface type.
 */
#include "RescueFramework.h"

#include <cstdlib>
#include <memory>

#include "RescueContext.h"
#include "RescueIdList.h"
#include "RescueLogicalOrder.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescuePropertyGroup.h"
#include "RescueRecord.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

// Old files store a record's neighbours as pairs of ids.
void ReadIdPair(RescueContext* context, FILE* stream, int64_t* first, int64_t* second) {
  // The first id read goes to first and the second to second. Callers pass next before previous,
  // or first before second.
  RescueReadInt64(context, stream, first);
  RescueReadInt64(context, stream, second);
}

}  // namespace

// ---- RescueLogicalOrderEntry ------------------------------------------------------------

RescueLogicalOrderEntry::RescueLogicalOrderEntry(RescueContext* context, int32_t typeCode)
    : RescueHistoryObject(context, typeCode) {}

int16_t RescueLogicalOrderEntry::IsA(int32_t code) const {
  return code == R_LOGICAL_ORDER_ENTRY ? 1 : RescueHistoryObject::IsA(code);
}

// Reads the id, then a name limited to 255 bytes, and reports the name to the context. The caller
// owns the returned string.
RescueString* RescueLogicalOrderEntry::ReadIdAndName(RescueContext* context, FILE* stream) {
  ReadId(context, stream);
  RescueString* name = RescueReadName(context, stream, RescueNameLimit::Bytes255);
  context->Report(name->text);
  return name;
}

int16_t RescueLogicalOrderEntry::IsEnclosed(RescueModel* model) {
  if (model == nullptr) return 0;
  RescueLogicalOrder* order = model->GetLogicalOrder();
  // Returns 1 only when the logical order has a horizon or event on both sides. A null model gives
  // 0.
  return order->NextHorizonOrEvent(this) != nullptr && order->PreviousHorizonOrEvent(this) != nullptr ? 1 : 0;
}

// ---- RescueUnit -----------------------------------------------------------------------------

// Each reading constructor first makes the object empty through the
// constructor it delegates to, so a throw while reading runs the destructor.
RescueUnit::RescueUnit(RescueContext* context)
    : RescueLogicalOrderEntry(context, R_UNIT), UnitName(nullptr), Model(nullptr), BlockUnits(nullptr),
      PropertyGroups(nullptr), NextHorizonId(0), PreviousHorizonId(0), NextEventDescrId(0),
      PreviousEventDescrId(0) {}

RescueUnit::RescueUnit(RescueContext* context, FILE* stream) : RescueUnit(context) {
  const int32_t version = context->ReadFileVersion;
  UnitName = ReadIdAndName(context, stream);
  // Below version 25 only the horizon pair is stored. Versions 25 to 29 add the event pair, and 30
  // onward store neither.
  if (version < 30) {
    ReadIdPair(context, stream, &NextHorizonId, &PreviousHorizonId);
    if (version >= 25) ReadIdPair(context, stream, &NextEventDescrId, &PreviousEventDescrId);
  }
  // The list exists before it is read, so a throw partway through still has the destructor free
  // what was read.
  PropertyGroups = new RescuePointerList<RescuePropertyGroup>;
  PropertyGroups->Read(context, stream, "unit property group count", RescuePropertyGroupRecordBytes(context));
  RescueSkipRecordEnd(context, stream);
}

// A unit without a name matches nothing.
int16_t RescueUnit::NameMatches(const char* name) const { return UnitName != nullptr ? UnitName->Equals(name) : 0; }

int16_t RescueUnit::IsA(int32_t code) const { return code == R_UNIT ? 1 : RescueLogicalOrderEntry::IsA(code); }

RescueUnit::~RescueUnit() {
  delete UnitName;
  delete BlockUnits;
  delete PropertyGroups;
}

void RescueUnit::Relink(RescueModel* model) {
  Model = model;
  // Each property group is relinked to this unit as its owner.
  PropertyGroups->RelinkAll(static_cast<RescueObject*>(this));
}

void RescueUnit::Write(FILE* stream) {
  RescueContext* context = RescueModelWriteContext(Model, "unit");
  context->Report(UnitName != nullptr ? UnitName->text : nullptr);
  const int32_t version = context->FileVersion;
  RescueWriteRecordComment(context, stream, "Unit");
  RescueWriteInt64(context, stream, Id);
  RescueWriteName(context, stream, UnitName);
  if (version < 30) {
    // This branch uses Model set by Relink to reach the logical order.
    RescueLogicalOrder* order = Model->GetLogicalOrder();
    RescueHorizon* next = order->NextHorizon(this);
    RescueHorizon* previous = order->PreviousHorizon(this);
    // A missing neighbour is written as id 0.
    RescueWriteInt64(context, stream, next != nullptr ? next->Id : 0);
    RescueWriteInt64(context, stream, previous != nullptr ? previous->Id : 0);
    if (version >= 25) {
      RescueEventDescr* nextEvent = order->NextEventDescr(this);
      RescueEventDescr* previousEvent = order->PreviousEventDescr(this);
      // Version 25 names an event description only when it stands between two others.
      if (version == 25) {
        // Example: an event with a next neighbour but no previous one is not enclosed, so version
        // 25 writes 0 in its place.
        if (nextEvent != nullptr && !nextEvent->IsEnclosed(Model)) nextEvent = nullptr;
        if (previousEvent != nullptr && !previousEvent->IsEnclosed(Model)) previousEvent = nullptr;
      }
      RescueWriteInt64(context, stream, nextEvent != nullptr ? nextEvent->Id : 0);
      RescueWriteInt64(context, stream, previousEvent != nullptr ? previousEvent->Id : 0);
    }
  }
  PropertyGroups->WriteAll(context, stream);
  RescueWriteEndOfRecord(context, stream);
}

void RescueUnit::AddBlockUnit(RescueObject* blockUnit) {
  if (blockUnit == nullptr) return;
  // The set is made on the first block unit, and a null block unit is ignored.
  if (BlockUnits == nullptr) BlockUnits = new RescueObjectSet;
  BlockUnits->Add(blockUnit);
}

void RescueUnit::AddNewBlockUnit(RescueObject* blockUnit) {
  if (blockUnit == nullptr) return;
  if (BlockUnits == nullptr) BlockUnits = new RescueObjectSet;
  BlockUnits->AppendNew(&blockUnit, 1);
}

void RescueUnit::RemoveBlockUnit(RescueObject* blockUnit) {
  if (BlockUnits != nullptr) BlockUnits->Remove(blockUnit);
}

// With no set there are no block units, and BlockUnitAt returns null.
int64_t RescueUnit::BlockUnitCount() const { return BlockUnits != nullptr ? BlockUnits->set->count : 0; }

RescueObject* RescueUnit::BlockUnitAt(int64_t index) const {
  return BlockUnits != nullptr ? BlockUnits->At(index) : nullptr;
}

// ---- RescueHorizon ----------------------------------------------------------------------------

RescueHorizon::RescueHorizon(RescueContext* context)
    : RescueLogicalOrderEntry(context, R_HORIZON), HorizonName(nullptr), Model(nullptr),
      BlockUnitHorizonSurfaces(nullptr), FirstUnitId(0), SecondUnitId(0), FirstEventDescrId(0),
      SecondEventDescrId(0) {}

RescueHorizon::RescueHorizon(RescueContext* context, FILE* stream) : RescueHorizon(context) {
  const int32_t version = context->ReadFileVersion;
  HorizonName = ReadIdAndName(context, stream);
  if (version < 30) ReadIdPair(context, stream, &FirstUnitId, &SecondUnitId);
  // Only versions 28 and 29 store the event pair, after the unit pair.
  if (version == 28 || version == 29) ReadIdPair(context, stream, &FirstEventDescrId, &SecondEventDescrId);
  BlockUnitHorizonSurfaces = new RescuePointerList<RescueBlockUnitHorizonSurface>;
  // The byte minimum guards the stored count before any surface is read.
  BlockUnitHorizonSurfaces->Read(context, stream, "horizon surface count", RescueBlockUnitHorizonSurfaceRecordBytes(context));
  RescueSkipRecordEnd(context, stream);
}

int16_t RescueHorizon::NameMatches(const char* name) const { return HorizonName != nullptr ? HorizonName->Equals(name) : 0; }

int16_t RescueHorizon::IsA(int32_t code) const {
  return code == R_HORIZON ? 1 : RescueLogicalOrderEntry::IsA(code);
}

RescueHorizon::~RescueHorizon() {
  delete HorizonName;
  delete BlockUnitHorizonSurfaces;
}

void RescueHorizon::Relink(RescueModel* model) {
  Model = model;
  BlockUnitHorizonSurfaces->RelinkAll(this);
}

RescueIJSurface* RescueHorizon::FindIJSurface(int64_t id) const {
  // Surfaces are searched in list order, and the first one that knows the id wins.
  for (int64_t i = 0; i < BlockUnitHorizonSurfaces->count; ++i) {
    RescueIJSurface* found = BlockUnitHorizonSurfaces->items[i]->FindIJSurface(id);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// ---- RescueEventDescr -------------------------------------------------------------------------

RescueEventDescr::RescueEventDescr(RescueContext* context)
    : RescueLogicalOrderEntry(context, R_EVENT_DESCR), EventDescrName(nullptr), Sections(nullptr),
      PendingSectionIds(nullptr), NextHorizonId(0), PreviousHorizonId(0), NextEventDescrId(0),
      PreviousEventDescrId(0) {}

RescueEventDescr::RescueEventDescr(RescueContext* context, FILE* stream) : RescueEventDescr(context) {
  const int32_t version = context->ReadFileVersion;
  ReadId(context, stream);
  // Before version 25 no name is stored and the name starts as an empty string.
  EventDescrName = version >= 25 ? new RescueString(context, stream) : new RescueString;
  if (version >= 26 && version <= 29) {
    // Each neighbour: a presence value, then the record's own id (dropped), a horizon id and an event id.
    for (int which = 0; which < 2; ++which) {
      int64_t present = 0;
      RescueReadInt64(context, stream, &present);
      if (present == 0) continue;
      int64_t recordId = 0, horizonId = 0, eventId = 0;
      RescueReadInt64(context, stream, &recordId);
      RescueReadInt64(context, stream, &horizonId);
      RescueReadInt64(context, stream, &eventId);
      int64_t& horizonField = which == 0 ? NextHorizonId : PreviousHorizonId;
      int64_t& eventField = which == 0 ? NextEventDescrId : PreviousEventDescrId;
      // A zero id leaves the field at its initial 0.
      if (horizonId != 0) horizonField = horizonId;
      if (eventId != 0) eventField = eventId;
    }
  }
  PendingSectionIds = new RescueIdList;
  PendingSectionIds->ReadCounted(context, stream, "event description section count");
  // An empty list is freed at once, so Relink has nothing to do.
  if (PendingSectionIds->count == 0) {
    delete PendingSectionIds;
    PendingSectionIds = nullptr;
  }
  RescueSkipRecordEnd(context, stream);
}

int16_t RescueEventDescr::IsA(int32_t code) const {
  return code == R_EVENT_DESCR ? 1 : RescueLogicalOrderEntry::IsA(code);
}

RescueEventDescr::~RescueEventDescr() {
  delete EventDescrName;
  delete Sections;
  delete PendingSectionIds;
}

void RescueEventDescr::Relink(RescueModel* model) {
  if (PendingSectionIds == nullptr) return;
  for (int64_t i = 0; i < PendingSectionIds->count; ++i) {
    // A section id the model does not know is dropped without notice.
    RescueSection* section = model != nullptr ? model->FindSection(PendingSectionIds->At(i)) : nullptr;
    if (section == nullptr) continue;
    if (Sections == nullptr) Sections = new RescueObjectSet;
    Sections->Add(section);
  }
  // The pending ids go after one pass, so a later Relink leaves Sections as it is.
  delete PendingSectionIds;
  PendingSectionIds = nullptr;
}

void RescueEventDescr::Write(RescueModel* model, RescueContext* context, FILE* stream) {
  const int32_t version = context->FileVersion;
  RescueWriteRecordComment(context, stream, "EventDescr");
  RescueWriteInt64(context, stream, Id);
  if (version >= 25) RescueWriteStreamString(context, stream, EventDescrName);
  if (version >= 26 && version <= 29) {
    RescueLogicalOrder* order = model != nullptr ? model->GetLogicalOrder() : nullptr;
    for (int which = 0; which < 2; ++which) {
      RescueLogicalOrderEntry* neighbour = nullptr;
      if (order != nullptr) neighbour = which == 0 ? order->NextHorizonOrEvent(this) : order->PreviousHorizonOrEvent(this);
      if (neighbour == nullptr) {
        RescueWriteInt64(context, stream, 0);
        continue;
      }
      RescueWriteInt64(context, stream, 1);
      RescueWriteRecordComment(context, stream, "RescueEvent");
      // Each neighbour written takes a fresh id from NextId and advances it. The reader drops this
      // id.
      RescueWriteInt64(context, stream, context->NextId++);
      const bool horizon = neighbour->IsA(R_HORIZON) != 0;
      // A horizon neighbour fills the horizon slot and an event neighbour fills the event slot,
      // with 0 in the other slot, as the reader expects.
      RescueWriteInt64(context, stream, horizon ? neighbour->Id : 0);
      RescueWriteInt64(context, stream, horizon ? 0 : neighbour->Id);
    }
  }
  // Only sections that Relink resolved are written. Ids still pending count as none.
  const int64_t count = SectionCount();
  RescueWriteInt64(context, stream, count);
  for (int64_t i = 0; i < count; ++i) RescueWriteInt64(context, stream, SectionAt(i)->Id);
  RescueWriteEndOfRecord(context, stream);
}

int64_t RescueEventDescr::SectionCount() const { return Sections != nullptr ? Sections->set->count : 0; }

RescueObject* RescueEventDescr::SectionAt(int64_t index) const {
  return Sections != nullptr ? Sections->At(index) : nullptr;
}

// ---- RescueReservoir ----------------------------------------------------------------------------

RescueReservoir::RescueReservoir(RescueContext* context)
    : RescueObject(context, R_RESERVOIR), ReservoirName(nullptr), ObjectIds(nullptr) {}

RescueReservoir::RescueReservoir(RescueContext* context, FILE* stream) : RescueReservoir(context) {
  ReadId(context, stream);
  ReservoirName = new RescueString(context, stream);
  ObjectIds = new RescueIdList;
  ObjectIds->ReadCounted(context, stream, "reservoir id count");
  RescueSkipRecordEnd(context, stream);
}

int16_t RescueReservoir::IsA(int32_t code) const { return code == R_RESERVOIR ? 1 : RescueObject::IsA(code); }

RescueReservoir::~RescueReservoir() {
  delete ReservoirName;
  delete ObjectIds;
}

void RescueReservoir::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "Reservoir");
  RescueWriteInt64(context, stream, Id);
  RescueWriteStreamString(context, stream, ReservoirName);
  // The count comes first, then each id in list order, matching ReadCounted.
  RescueWriteInt64(context, stream, ObjectIds->count);
  for (int64_t i = 0; i < ObjectIds->count; ++i) RescueWriteInt64(context, stream, ObjectIds->At(i));
  RescueWriteEndOfRecord(context, stream);
}

// ---- RescueSection ----------------------------------------------------------------------------

int64_t RescueSectionRecordBytes(const RescueContext* context) {
  const int v = context->ReadFileVersion;
  // Example: version 12 with 8-byte ints gives the surface part + 8 + 3 + the end marker. Version
  // 5 adds 2 for the fault flag, and versions 6 to 9 add one int for the type.
  int64_t n = RescueSurfacePartBytes(context) + context->IntWidth + 3;  // the part, the id and an empty name
  if (v < 6) n += 2;
  else if (v < 10) n += context->IntWidth;
  return n + RescueRecordEndBytes(context);
}

RescueSection::RescueSection(RescueContext* context, FILE* stream)
    : RescueSurface(context, R_SECTION, stream), SectionName(nullptr) {
  const int32_t version = context->ReadFileVersion;
  ReadId(context, stream);
  // Held until the record is whole: a throw after the surface part does not run this class's destructor.
  std::unique_ptr<RescueString> name(RescueReadName(context, stream, RescueNameLimit::Bytes255));
  context->Report(name->text);
  if (version < 6) {
    int16_t fault = 0;
    RescueReadFlag(context, stream, &fault);
    SurfaceType = fault ? 1 : 3;  // FAULT, else BOUNDARY
  } else if (version < 10) {
    // Versions 6 to 9 store the type as an int, of which the low 32 bits are kept.
    SurfaceType = RescueReadInt64Low32(context, stream);
  }
  RescueSkipRecordEnd(context, stream);
  // The name passes to the section only once the whole record is read.
  SectionName = name.release();
}

int16_t RescueSection::NameMatches(const char* name) const {
  return SectionName != nullptr ? SectionName->Equals(name) : 0;
}

int16_t RescueSection::IsA(int32_t code) const { return code == R_SECTION ? 1 : RescueSurface::IsA(code); }

RescueSection::~RescueSection() { delete SectionName; }
