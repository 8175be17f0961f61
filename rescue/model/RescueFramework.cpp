#include "RescueFramework.h"

#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueExtensionBlock.h"
#include "RescueIdIndex.h"
#include "RescueIdList.h"
#include "RescueModel.h"
#include "RescuePlaceholders.h"
#include "RescuePlatform.h"
#include "RescueReferenceSet.h"
#include "RescueStream.h"
#include "RescueString.h"

namespace {

RescueString* ReadName(RescueContext* context, FILE* stream) {
  char buffer[255];
  RescueReadLineOrThrow(context, stream, buffer, sizeof buffer);
  return new RescueString(buffer);
}

int16_t NameEquals(const RescueString* name, const char* other) {
  return name != nullptr && name->text != nullptr && other != nullptr && strcmp(name->text, other) == 0 ? 1 : 0;
}

void WriteText(RescueContext* context, FILE* stream, const RescueString* text) {
  if (text != nullptr) text->Write(context, stream);
  else RescueWriteInt64(context, stream, 0);
}

void DropItems(RescueContext* context, FILE* stream) {
  RescueReadRecordEnd(context, stream, [](const char*, const RescueExtensionBlock&) {});
}

RescueContext* ModelContext(RescueModel* model, const char* what) {
  if (model == nullptr || model->Context == nullptr) RescueThrowf("A %s is written with its model's context: relink it first.", what);
  return model->Context;
}

// Indexes a list by id; the first element with an id stays, as a list search finds it.
template <typename T>
void IndexList(RescueIdIndex* index, const RescuePointerList<T>* list) {
  for (int64_t i = 0; i < list->count; ++i) index->Insert(list->items[i]);
}

}  // namespace

// ---- RescueLogicalOrderEntry ------------------------------------------------------------

RescueLogicalOrderEntry::RescueLogicalOrderEntry(RescueContext* context, int32_t typeCode)
    : RescueHistoryObject(context, typeCode) {}

int16_t RescueLogicalOrderEntry::IsA(int32_t code) const {
  return code == R_LOGICAL_ORDER_ENTRY ? 1 : RescueHistoryObject::IsA(code);
}

int16_t RescueLogicalOrderEntry::IsEnclosed(RescueModel* model) {
  if (model == nullptr) return 0;
  RescueLogicalOrder* order = model->GetLogicalOrder();
  return order->NextHorizonOrEvent(this) != nullptr && order->PreviousHorizonOrEvent(this) != nullptr ? 1 : 0;
}

// ---- RescueUnit -----------------------------------------------------------------------------

RescueUnit::RescueUnit(RescueContext* context, FILE* stream)
    : RescueLogicalOrderEntry(context, R_UNIT), UnitName(nullptr), Model(nullptr), BlockUnits(nullptr),
      PropertyGroups(nullptr), NextHorizonId(0), PreviousHorizonId(0), NextEventDescrId(0),
      PreviousEventDescrId(0) {
  try {
    const int32_t version = context->ReadFileVersion;
    ReadId(context, stream);
    UnitName = ReadName(context, stream);
    context->Report(UnitName->text);
    if (version < 30) {
      RescueReadInt64(context, stream, &NextHorizonId);
      RescueReadInt64(context, stream, &PreviousHorizonId);
      if (version >= 25) {
        RescueReadInt64(context, stream, &NextEventDescrId);
        RescueReadInt64(context, stream, &PreviousEventDescrId);
      }
    }
    PropertyGroups = new RescuePointerList<RescuePropertyGroup>;
    RescueReadGatedList(PropertyGroups, context, stream, "unit property groups");
    DropItems(context, stream);
  } catch (...) {
    delete UnitName;
    delete PropertyGroups;
    throw;
  }
}

int16_t RescueUnit::NameMatches(const char* name) const { return NameEquals(UnitName, name); }

int16_t RescueUnit::IsA(int32_t code) const { return code == R_UNIT ? 1 : RescueLogicalOrderEntry::IsA(code); }

RescueUnit::~RescueUnit() {
  delete UnitName;
  delete BlockUnits;
  delete PropertyGroups;
}

void RescueUnit::Relink(RescueModel* model) {
  Model = model;
  PropertyGroups->RelinkAll(static_cast<RescueObject*>(this));
}

void RescueUnit::Write(FILE* stream) {
  RescueContext* context = ModelContext(Model, "unit");
  context->Report(UnitName != nullptr ? UnitName->text : nullptr);
  const int32_t version = context->FileVersion;
  RescueWriteRecordComment(context, stream, "Unit");
  RescueWriteInt64(context, stream, Id);
  RescueWriteDataString(context, stream, UnitName != nullptr && UnitName->text != nullptr ? UnitName->text : "");
  if (version < 30) {
    RescueLogicalOrder* order = Model->GetLogicalOrder();
    RescueHorizon* next = order->NextHorizon(this);
    RescueHorizon* previous = order->PreviousHorizon(this);
    RescueWriteInt64(context, stream, next != nullptr ? next->Id : 0);
    RescueWriteInt64(context, stream, previous != nullptr ? previous->Id : 0);
    if (version >= 25) {
      RescueEventDescr* nextEvent = order->NextEventDescr(this);
      RescueEventDescr* previousEvent = order->PreviousEventDescr(this);
      // Version 25 names an event description only when it stands between two others.
      if (version == 25) {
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
  if (BlockUnits == nullptr) BlockUnits = new RescueObjectSet;
  BlockUnits->Add(blockUnit);
}

void RescueUnit::RemoveBlockUnit(RescueObject* blockUnit) {
  if (BlockUnits != nullptr) BlockUnits->Remove(blockUnit);
}

int64_t RescueUnit::BlockUnitCount() const { return BlockUnits != nullptr ? BlockUnits->set->count : 0; }

RescueObject* RescueUnit::BlockUnitAt(int64_t index) const {
  return BlockUnits != nullptr ? BlockUnits->At(index) : nullptr;
}

// ---- RescueHorizon ----------------------------------------------------------------------------

RescueHorizon::RescueHorizon(RescueContext* context, FILE* stream)
    : RescueLogicalOrderEntry(context, R_HORIZON), HorizonName(nullptr), Model(nullptr),
      BlockUnitHorizonSurfaces(nullptr), FirstUnitId(0), SecondUnitId(0), FirstEventDescrId(0),
      SecondEventDescrId(0) {
  try {
    const int32_t version = context->ReadFileVersion;
    ReadId(context, stream);
    HorizonName = ReadName(context, stream);
    context->Report(HorizonName->text);
    if (version < 30) {
      RescueReadInt64(context, stream, &FirstUnitId);
      RescueReadInt64(context, stream, &SecondUnitId);
    }
    if (version == 28 || version == 29) {
      RescueReadInt64(context, stream, &FirstEventDescrId);
      RescueReadInt64(context, stream, &SecondEventDescrId);
    }
    BlockUnitHorizonSurfaces = new RescuePointerList<RescueBlockUnitHorizonSurface>;
    RescueReadGatedList(BlockUnitHorizonSurfaces, context, stream, "horizon surfaces");
    DropItems(context, stream);
  } catch (...) {
    delete HorizonName;
    delete BlockUnitHorizonSurfaces;
    throw;
  }
}

int16_t RescueHorizon::NameMatches(const char* name) const { return NameEquals(HorizonName, name); }

int16_t RescueHorizon::IsA(int32_t code) const {
  return code == R_HORIZON ? 1 : RescueLogicalOrderEntry::IsA(code);
}

RescueHorizon::~RescueHorizon() {
  delete HorizonName;
  delete BlockUnitHorizonSurfaces;
}

void RescueHorizon::Relink(RescueModel* model) {
  Model = model;
  BlockUnitHorizonSurfaces->RelinkAll(static_cast<RescueObject*>(this));
}

RescueIJSurface* RescueHorizon::FindIJSurface(int64_t id) const {
  for (int64_t i = 0; i < BlockUnitHorizonSurfaces->count; ++i) {
    RescueIJSurface* found = BlockUnitHorizonSurfaces->items[i]->FindIJSurface(id);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// ---- RescueEventDescr -------------------------------------------------------------------------

RescueEventDescr::RescueEventDescr(RescueContext* context, FILE* stream)
    : RescueLogicalOrderEntry(context, R_EVENT_DESCR), EventDescrName(nullptr), Sections(nullptr),
      PendingSectionIds(nullptr), NextHorizonId(0), PreviousHorizonId(0), NextEventDescrId(0),
      PreviousEventDescrId(0) {
  try {
    const int32_t version = context->ReadFileVersion;
    ReadId(context, stream);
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
        if (horizonId != 0) horizonField = horizonId;
        if (eventId != 0) eventField = eventId;
      }
    }
    int64_t count = 0;
    RescueReadInt64(context, stream, &count);
    if (count > 0) {
      RescueCheckStoredCount(context, stream, count, context->IntWidth, "event description section count");
      PendingSectionIds = new RescueIdList;
      PendingSectionIds->Reserve(count);
      for (int64_t i = 0; i < count; ++i) {
        int64_t sectionId = 0;
        RescueReadInt64(context, stream, &sectionId);
        PendingSectionIds->Append(sectionId);
      }
    }
    DropItems(context, stream);
  } catch (...) {
    delete EventDescrName;
    delete PendingSectionIds;
    throw;
  }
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
    RescueSection* section = model != nullptr ? model->Sections->FindById(PendingSectionIds->At(i)) : nullptr;
    if (section == nullptr) continue;
    if (Sections == nullptr) Sections = new RescueObjectSet;
    Sections->Add(section);
  }
  delete PendingSectionIds;
  PendingSectionIds = nullptr;
}

void RescueEventDescr::Write(RescueModel* model, RescueContext* context, FILE* stream) {
  const int32_t version = context->FileVersion;
  RescueWriteRecordComment(context, stream, "EventDescr");
  RescueWriteInt64(context, stream, Id);
  if (version >= 25) WriteText(context, stream, EventDescrName);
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
      RescueWriteInt64(context, stream, context->NextId++);
      const bool horizon = neighbour->IsA(R_HORIZON) != 0;
      RescueWriteInt64(context, stream, horizon ? neighbour->Id : 0);
      RescueWriteInt64(context, stream, horizon ? 0 : neighbour->Id);
    }
  }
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

RescueReservoir::RescueReservoir(RescueContext* context, FILE* stream)
    : RescueObject(context, R_RESERVOIR), ReservoirName(nullptr), ObjectIds(nullptr) {
  try {
    ReadId(context, stream);
    ReservoirName = new RescueString(context, stream);
    ObjectIds = new RescueIdList;
    ObjectIds->ReadCounted(context, stream, "reservoir id count");
    DropItems(context, stream);
  } catch (...) {
    delete ReservoirName;
    delete ObjectIds;
    throw;
  }
}

int16_t RescueReservoir::IsA(int32_t code) const { return code == R_RESERVOIR ? 1 : RescueObject::IsA(code); }

RescueReservoir::~RescueReservoir() {
  delete ReservoirName;
  delete ObjectIds;
}

void RescueReservoir::Write(RescueContext* context, FILE* stream) {
  RescueWriteRecordComment(context, stream, "Reservoir");
  RescueWriteInt64(context, stream, Id);
  WriteText(context, stream, ReservoirName);
  RescueWriteInt64(context, stream, ObjectIds->count);
  for (int64_t i = 0; i < ObjectIds->count; ++i) RescueWriteInt64(context, stream, ObjectIds->At(i));
  RescueWriteEndOfRecord(context, stream);
}

// ---- RescueLogicalOrder ---------------------------------------------------------------------------

RescueLogicalOrder::RescueLogicalOrder(RescueContext* context)
    : RescueHistoryObject(context, R_LOGICAL_ORDER), Capacity(0), Count(0), Entries(nullptr), slotCounts_(nullptr) {}

RescueLogicalOrder::RescueLogicalOrder(RescueModel* model, FILE* stream)
    : RescueHistoryObject(model->Context, R_LOGICAL_ORDER), Capacity(0), Count(0), Entries(nullptr),
      slotCounts_(nullptr) {
  RescueContext* context = model->Context;
  try {
    int64_t stored = 0;
    RescueReadInt64(context, stream, &stored);
    if (stored > 0) {
      RescueCheckStoredCount(context, stream, stored, 2 * static_cast<int64_t>(context->IntWidth),
                             "logical order entry count");
      Entries = static_cast<RescueLogicalOrderEntry**>(malloc(static_cast<size_t>(stored) * sizeof *Entries));
      if (Entries == nullptr) RescueThrowf("Out of memory for a logical order of %" PRId64 " entries.", stored);
      Capacity = stored;
      // The entries are found by id as a list search would find them, without a walk per entry.
      RescueIdIndex units, horizons, events;
      IndexList(&units, model->Units);
      IndexList(&horizons, model->Horizons);
      IndexList(&events, model->EventDescriptions);
      for (int64_t i = 0; i < stored; ++i) {
        int64_t code = 0, id = 0;
        RescueReadInt64(context, stream, &code);
        RescueReadInt64(context, stream, &id);
        RescueIdIndex* index = code == R_UNIT ? &units : code == R_HORIZON ? &horizons : code == R_EVENT_DESCR ? &events : nullptr;
        RescueObject* found = index != nullptr ? index->FindById(id) : nullptr;
        if (found != nullptr) Append(static_cast<RescueLogicalOrderEntry*>(found));
      }
    }
    DropItems(context, stream);
  } catch (...) {
    free(Entries);
    throw;
  }
}

RescueLogicalOrder::~RescueLogicalOrder() {
  free(Entries);
  delete slotCounts_;
}

RescueLogicalOrderEntry* RescueLogicalOrder::At(int64_t index) const {
  return index >= 0 && index < Count ? Entries[index] : nullptr;
}

int64_t RescueLogicalOrder::SlotsHolding(const RescueLogicalOrderEntry* entry) const {
  if (slotCounts_ == nullptr) {
    slotCounts_ = new RescueBTree<uintptr_t, int64_t>;
    for (int64_t i = 0; i < Count; ++i) {
      uintptr_t key = reinterpret_cast<uintptr_t>(Entries[i]);
      int64_t* n = slotCounts_->Find(key);
      if (n != nullptr) ++*n;
      else slotCounts_->Insert(key, 1);
    }
  }
  const int64_t* n = slotCounts_->Find(reinterpret_cast<uintptr_t>(entry));
  return n != nullptr ? *n : 0;
}

void RescueLogicalOrder::CountSlot(const RescueLogicalOrderEntry* entry, int64_t delta) {
  if (slotCounts_ == nullptr) return;  // counted from the entries when first asked
  uintptr_t key = reinterpret_cast<uintptr_t>(entry);
  int64_t* n = slotCounts_->Find(key);
  if (n == nullptr) {
    if (delta > 0) slotCounts_->Insert(key, delta);
    return;
  }
  *n += delta;
  if (*n <= 0) {
    int64_t removed = 0;
    slotCounts_->Remove(key, &removed);
  }
}

int64_t RescueLogicalOrder::IndexOf(const RescueLogicalOrderEntry* entry) const {
  const int64_t held = SlotsHolding(entry);
  if (held == 0) return -1;
  if (held == 1) {
    for (int64_t i = Count - 1; i >= 0; --i)
      if (Entries[i] == entry) return i;
    return -1;
  }
  for (int64_t i = 0; i < Count; ++i)
    if (Entries[i] == entry) return i;
  return -1;
}

int16_t RescueLogicalOrder::Contains(const RescueLogicalOrderEntry* entry) const {
  return SlotsHolding(entry) > 0 ? 1 : 0;
}

void RescueLogicalOrder::Grow() {
  int64_t slots = Capacity == 0 ? 20 : Count == Capacity ? Capacity + 20 : Capacity;
  if (slots == Capacity) return;
  void* grown = realloc(Entries, static_cast<size_t>(slots) * sizeof *Entries);
  if (grown == nullptr) RescueThrowf("Out of memory for a logical order of %" PRId64 " entries.", slots);
  Entries = static_cast<RescueLogicalOrderEntry**>(grown);
  Capacity = slots;
}

void RescueLogicalOrder::Append(RescueLogicalOrderEntry* entry) {
  if (Count == Capacity) Grow();
  Entries[Count++] = entry;
  CountSlot(entry, 1);
}

void RescueLogicalOrder::InsertAt(int64_t position, RescueLogicalOrderEntry* entry) {
  if (Count == Capacity) Grow();
  memmove(Entries + position + 1, Entries + position, static_cast<size_t>(Count - position) * sizeof *Entries);
  Entries[position] = entry;
  ++Count;
  CountSlot(entry, 1);
}

int16_t RescueLogicalOrder::Remove(RescueLogicalOrderEntry* entry) {
  const int64_t held = SlotsHolding(entry);
  if (held == 0) return 0;
  if (held == 1) {
    int64_t i = IndexOf(entry);
    memmove(Entries + i, Entries + i + 1, static_cast<size_t>(Count - i - 1) * sizeof *Entries);
    --Count;
  } else {
    int64_t kept = 0;
    for (int64_t i = 0; i < Count; ++i)
      if (Entries[i] != entry) Entries[kept++] = Entries[i];
    Count = kept;
  }
  CountSlot(entry, -held);
  return 1;
}

void RescueLogicalOrder::InsertFirst(RescueLogicalOrderEntry* entry) {
  Grow();
  Remove(entry);
  InsertAt(0, entry);
}

int16_t RescueLogicalOrder::InsertAfter(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry) {
  Grow();
  Remove(entry);
  int64_t position = anchor != nullptr ? IndexOf(anchor) : -1;
  if (position < 0) return 0;
  InsertAt(position + 1, entry);
  return 1;
}

int16_t RescueLogicalOrder::InsertBefore(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry) {
  Grow();
  Remove(entry);
  int64_t position = anchor != nullptr ? IndexOf(anchor) : -1;
  if (position < 0) return 0;
  InsertAt(position, entry);
  return 1;
}

RescueLogicalOrderEntry* RescueLogicalOrder::Walk(const RescueLogicalOrderEntry* from, int step, int32_t wanted,
                                                  int32_t stopCode) const {
  int64_t i = IndexOf(from);
  if (i < 0) return nullptr;
  for (i += step; i >= 0 && i < Count; i += step) {
    RescueLogicalOrderEntry* entry = Entries[i];
    bool match = wanted != 0 ? entry->IsA(wanted) != 0 : (entry->IsA(R_EVENT_DESCR) || entry->IsA(R_HORIZON));
    if (match) return entry;
    bool stop = stopCode != 0 ? entry->isA == stopCode : entry->IsA(R_UNIT) != 0;
    if (stop) return nullptr;
  }
  return nullptr;
}

RescueHorizon* RescueLogicalOrder::NextHorizon(const RescueUnit* unit) const {
  return unit != nullptr ? static_cast<RescueHorizon*>(Walk(unit, 1, R_HORIZON, unit->isA)) : nullptr;
}

RescueHorizon* RescueLogicalOrder::PreviousHorizon(const RescueUnit* unit) const {
  return unit != nullptr ? static_cast<RescueHorizon*>(Walk(unit, -1, R_HORIZON, unit->isA)) : nullptr;
}

RescueEventDescr* RescueLogicalOrder::NextEventDescr(const RescueUnit* unit) const {
  return unit != nullptr ? static_cast<RescueEventDescr*>(Walk(unit, 1, R_EVENT_DESCR, unit->isA)) : nullptr;
}

RescueEventDescr* RescueLogicalOrder::PreviousEventDescr(const RescueUnit* unit) const {
  return unit != nullptr ? static_cast<RescueEventDescr*>(Walk(unit, -1, R_EVENT_DESCR, unit->isA)) : nullptr;
}

RescueLogicalOrderEntry* RescueLogicalOrder::NextHorizonOrEvent(const RescueLogicalOrderEntry* entry) const {
  return Walk(entry, 1, 0, 0);
}

RescueLogicalOrderEntry* RescueLogicalOrder::PreviousHorizonOrEvent(const RescueLogicalOrderEntry* entry) const {
  return Walk(entry, -1, 0, 0);
}

namespace {

// Edits an order through its own operations.
class ArrayEditor {
 public:
  explicit ArrayEditor(RescueLogicalOrder* order) : order_(order) {}
  int64_t Count() const { return order_->Count; }
  bool Placed(const RescueLogicalOrderEntry* e) const { return e != nullptr && order_->Contains(e); }
  void Append(RescueLogicalOrderEntry* e) { order_->Append(e); }
  void InsertFirst(RescueLogicalOrderEntry* e) { order_->InsertFirst(e); }
  void InsertAfter(RescueLogicalOrderEntry* a, RescueLogicalOrderEntry* e) { order_->InsertAfter(a, e); }
  void InsertBefore(RescueLogicalOrderEntry* a, RescueLogicalOrderEntry* e) { order_->InsertBefore(a, e); }

 private:
  RescueLogicalOrder* order_;
};

// Builds an order as a chain of links, where an insertion anywhere costs one
// tree search instead of a walk and a shift of the array. It gives the same
// entries in the same order as the array's operations, and the same capacity.
class ChainEditor {
 public:
  explicit ChainEditor(int64_t distinctEntries)
      : count_(0), capacity_(0), used_(0), head_(-1), tail_(-1), size_(distinctEntries > 0 ? distinctEntries : 1),
        entries_(nullptr), previous_(nullptr), next_(nullptr), linked_(nullptr) {
    entries_ = static_cast<RescueLogicalOrderEntry**>(calloc(static_cast<size_t>(size_), sizeof *entries_));
    previous_ = static_cast<int64_t*>(calloc(static_cast<size_t>(size_), sizeof *previous_));
    next_ = static_cast<int64_t*>(calloc(static_cast<size_t>(size_), sizeof *next_));
    linked_ = static_cast<bool*>(calloc(static_cast<size_t>(size_), sizeof *linked_));
    if (entries_ == nullptr || previous_ == nullptr || next_ == nullptr || linked_ == nullptr) {
      free(entries_);
      free(previous_);
      free(next_);
      free(linked_);
      RescueThrowf("Out of memory for building a logical order of %" PRId64 " entries.", size_);
    }
  }
  ~ChainEditor() {
    free(entries_);
    free(previous_);
    free(next_);
    free(linked_);
  }
  ChainEditor(const ChainEditor&) = delete;
  ChainEditor& operator=(const ChainEditor&) = delete;

  int64_t Count() const { return count_; }
  bool Placed(const RescueLogicalOrderEntry* e) const {
    const int64_t* slot = e != nullptr ? slots_.Find(Key(e)) : nullptr;
    return slot != nullptr && linked_[*slot];
  }
  void Append(RescueLogicalOrderEntry* e) {
    if (count_ == capacity_) Grow();
    Link(SlotOf(e), tail_, -1);
  }
  void InsertFirst(RescueLogicalOrderEntry* e) {
    Grow();
    Unlink(e);
    Link(SlotOf(e), -1, head_);
  }
  void InsertAfter(RescueLogicalOrderEntry* a, RescueLogicalOrderEntry* e) {
    Grow();
    Unlink(e);
    if (!Placed(a)) return;
    int64_t anchor = *slots_.Find(Key(a));
    Link(SlotOf(e), anchor, next_[anchor]);
  }
  void InsertBefore(RescueLogicalOrderEntry* a, RescueLogicalOrderEntry* e) {
    Grow();
    Unlink(e);
    if (!Placed(a)) return;
    int64_t anchor = *slots_.Find(Key(a));
    Link(SlotOf(e), previous_[anchor], anchor);
  }

  // Hands the chain to the order as its entries.
  void Flatten(RescueLogicalOrder* order) {
    RescueLogicalOrderEntry** entries = nullptr;
    if (capacity_ > 0) {
      entries = static_cast<RescueLogicalOrderEntry**>(malloc(static_cast<size_t>(capacity_) * sizeof *entries));
      if (entries == nullptr) RescueThrowf("Out of memory for a logical order of %" PRId64 " entries.", capacity_);
    }
    int64_t n = 0;
    for (int64_t slot = head_; slot >= 0; slot = next_[slot]) entries[n++] = entries_[slot];
    free(order->Entries);
    order->Entries = entries;
    order->Capacity = capacity_;
    order->Count = n;
  }

 private:
  static uintptr_t Key(const RescueLogicalOrderEntry* e) { return reinterpret_cast<uintptr_t>(e); }

  // The array's growth, counted only: the capacity the array would end with.
  void Grow() {
    if (capacity_ == 0) capacity_ = 20;
    else if (count_ == capacity_) capacity_ += 20;
  }
  int64_t SlotOf(RescueLogicalOrderEntry* e) {
    const int64_t* slot = slots_.Find(Key(e));
    if (slot != nullptr) return *slot;
    if (used_ == size_) RescueThrow("A logical order is built from more entries than the model holds.");
    entries_[used_] = e;
    slots_.Insert(Key(e), used_);
    return used_++;
  }
  void Link(int64_t slot, int64_t before, int64_t after) {
    previous_[slot] = before;
    next_[slot] = after;
    if (before >= 0) next_[before] = slot;
    else head_ = slot;
    if (after >= 0) previous_[after] = slot;
    else tail_ = slot;
    linked_[slot] = true;
    ++count_;
  }
  void Unlink(const RescueLogicalOrderEntry* e) {
    if (!Placed(e)) return;
    int64_t slot = *slots_.Find(Key(e));
    if (previous_[slot] >= 0) next_[previous_[slot]] = next_[slot];
    else head_ = next_[slot];
    if (next_[slot] >= 0) previous_[next_[slot]] = previous_[slot];
    else tail_ = previous_[slot];
    linked_[slot] = false;
    --count_;
  }

  int64_t count_, capacity_, used_, head_, tail_, size_;
  RescueLogicalOrderEntry** entries_;
  int64_t* previous_;
  int64_t* next_;
  bool* linked_;
  RescueBTree<uintptr_t, int64_t> slots_;
};

}  // namespace

void RescueLogicalOrder::BuildFromModel(RescueModel* model) {
  if (Count == 0) {
    ChainEditor chain(model->Units->count + model->Horizons->count + model->EventDescriptions->count);
    PlaceEntries(model, chain);
    chain.Flatten(this);
    delete slotCounts_;
    slotCounts_ = nullptr;
  } else {
    ArrayEditor array(this);
    PlaceEntries(model, array);
  }
}

template <typename Editor>
void RescueLogicalOrder::PlaceEntries(RescueModel* model, Editor& order) {
  RescueIdIndex unitIndex, horizonIndex, eventIndex;
  IndexList(&unitIndex, model->Units);
  IndexList(&horizonIndex, model->Horizons);
  IndexList(&eventIndex, model->EventDescriptions);
  auto horizon = [&](int64_t id) { return static_cast<RescueHorizon*>(horizonIndex.FindById(id)); };
  auto unit = [&](int64_t id) { return static_cast<RescueUnit*>(unitIndex.FindById(id)); };
  auto event = [&](int64_t id) { return static_cast<RescueEventDescr*>(eventIndex.FindById(id)); };
  auto placed = [&](const RescueLogicalOrderEntry* e) { return order.Placed(e); };

  const int64_t unitCount = model->Units->count;
  bool again = true;
  for (int64_t pass = 0; pass < unitCount && again; ++pass) {
    again = false;
    for (int64_t k = 0; k < unitCount; ++k) {
      RescueUnit* u = model->Units->items[k];
      if (placed(u)) continue;
      RescueHorizon* hn = horizon(u->NextHorizonId);
      RescueHorizon* hp = horizon(u->PreviousHorizonId);
      if (order.Count() == 0) {
        order.InsertFirst(u);
        if (hn != nullptr) order.InsertAfter(u, hn);
        if (hp != nullptr) order.InsertBefore(u, hp);
      } else if (hn == nullptr && hp == nullptr) {
        order.Append(u);
      } else if (placed(hn)) {
        order.InsertBefore(hn, u);
        if (hp != nullptr && !placed(hp)) order.InsertBefore(u, hp);
      } else if (placed(hp)) {
        order.InsertAfter(hp, u);
        if (hn != nullptr && !placed(hn)) order.InsertAfter(u, hn);
      } else {
        // Neither neighbour is placed: anchor on the unit beyond one of them.
        RescueUnit* a = hn != nullptr ? unit(hn->FirstUnitId) : nullptr;
        RescueHorizon* anchor = nullptr;
        if (placed(a)) {
          anchor = horizon(a->PreviousHorizonId);
        } else {
          RescueUnit* b = hp != nullptr ? unit(hp->SecondUnitId) : nullptr;
          if (!placed(b)) {
            again = true;
            continue;
          }
          anchor = horizon(b->NextHorizonId);
        }
        order.InsertBefore(anchor, u);
        if (hp != nullptr) order.InsertBefore(u, hp);
        if (hn != nullptr) order.InsertAfter(u, hn);
      }
    }
  }

  const int64_t eventCount = model->EventDescriptions->count;
  again = true;
  for (int64_t pass = 0; pass < eventCount && again; ++pass) {
    again = false;
    for (int64_t k = 0; k < eventCount; ++k) {
      RescueEventDescr* e = model->EventDescriptions->items[k];
      if (placed(e)) continue;
      RescueHorizon* hn = horizon(e->NextHorizonId);
      RescueHorizon* hp = horizon(e->PreviousHorizonId);
      if (placed(hn)) {
        order.InsertBefore(hn, e);
        if (hp != nullptr && !placed(hp)) order.InsertBefore(e, hp);
      } else if (placed(hp)) {
        order.InsertAfter(hp, e);
        if (hn != nullptr && !placed(hn)) order.InsertAfter(e, hn);
      } else {
        RescueEventDescr* en = event(e->NextEventDescrId);
        RescueEventDescr* ep = event(e->PreviousEventDescrId);
        if (placed(en)) {
          order.InsertBefore(en, e);
          if (ep != nullptr && !placed(ep)) order.InsertBefore(e, ep);
        } else if (placed(ep)) {
          order.InsertAfter(ep, e);
          if (en != nullptr && !placed(en)) order.InsertAfter(e, en);
        } else {
          again = true;
        }
      }
    }
  }
}
