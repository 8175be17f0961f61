/*
 * Keeps units, horizons and event descriptions in one array of pointers, read from a record of
 * type code and id pairs or built from the model's neighbour ids. A tree made on first use counts
 * the slots holding each entry, so membership, and the position of an entry held once, need no
 * full scan; every edit that changes Entries keeps it in step through CountSlot. Each insertion
 * first removes the entry, then places it by its anchor's index. BuildFromModel runs one template,
 * PlaceEntries, on the array itself, or for an empty order on a linked chain that is then
 * flattened into the array.
 */
#include "RescueLogicalOrder.h"

#include <cinttypes>
#include <cstdlib>
#include <cstring>

#include "RescueContext.h"
#include "RescueIdIndex.h"
#include "RescueModel.h"
#include "RescuePlatform.h"
#include "RescueRecord.h"
#include "RescueStream.h"

RescueLogicalOrder::RescueLogicalOrder(RescueContext* context)
    : RescueHistoryObject(context, R_LOGICAL_ORDER), Capacity(0), Count(0), Entries(nullptr), slotCounts_(nullptr) {}

// Reads into an empty order, so a throw runs the destructor.
RescueLogicalOrder::RescueLogicalOrder(RescueModel* model, FILE* stream) : RescueLogicalOrder(model->Context) {
  RescueContext* context = model->Context;
  int64_t stored = 0;
  RescueReadInt64(context, stream, &stored);
  // A stored count of zero or less reads no entries and leaves Entries null.
  if (stored > 0) {
    // Each stored entry is two integers, a type code then an id, so twice the integer width is the
    // size of one entry.
    RescueCheckStoredCount(context, stream, stored, 2 * static_cast<int64_t>(context->IntWidth),
                           "logical order entry count");
    Entries = static_cast<RescueLogicalOrderEntry**>(malloc(static_cast<size_t>(stored) * sizeof *Entries));
    if (Entries == nullptr) RescueThrowf("Out of memory for a logical order of %" PRId64 " entries.", stored);
    // Capacity equals the stored count, so the appends below never grow the array; pairs that
    // resolve to nothing are skipped, leaving Count below Capacity.
    Capacity = stored;
    // The entries are found by id as a list search would find them, without a walk per entry.
    RescueIdIndex units, horizons, events;
    units.InsertAll(model->Units);
    horizons.InsertAll(model->Horizons);
    events.InsertAll(model->EventDescriptions);
    for (int64_t i = 0; i < stored; ++i) {
      int64_t code = 0, id = 0;
      RescueReadInt64(context, stream, &code);
      RescueReadInt64(context, stream, &id);
      // A code other than unit, horizon or event description has no index, and its pair is dropped
      // like an id missing from its list. A pair repeating an entry is appended again, so a read
      // order may hold an entry in several slots.
      RescueIdIndex* index = code == R_UNIT ? &units : code == R_HORIZON ? &horizons : code == R_EVENT_DESCR ? &events : nullptr;
      RescueObject* found = index != nullptr ? index->FindById(id) : nullptr;
      if (found != nullptr) Append(static_cast<RescueLogicalOrderEntry*>(found));
    }
  }
  RescueSkipRecordEnd(context, stream);
}

RescueLogicalOrder::~RescueLogicalOrder() {
  // The entries belong to the model's lists, so only the array and the slot tree are freed.
  free(Entries);
  delete slotCounts_;
}

RescueLogicalOrderEntry* RescueLogicalOrder::At(int64_t index) const {
  return index >= 0 && index < Count ? Entries[index] : nullptr;
}

int64_t RescueLogicalOrder::SlotsHolding(const RescueLogicalOrderEntry* entry) const {
  // Counts every slot once on the first question: Entries A B A gives A 2 and B 1.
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
  // An uncounted entry is added only for a positive change; lowering an entry the tree does not
  // hold is ignored.
  if (n == nullptr) {
    if (delta > 0) slotCounts_->Insert(key, delta);
    return;
  }
  *n += delta;
  // A count falling to zero removes the key, and keys are added only with positive counts, so a
  // missing key means the entry is absent.
  if (*n <= 0) {
    int64_t removed = 0;
    slotCounts_->Remove(key, &removed);
  }
}

int64_t RescueLogicalOrder::IndexOf(const RescueLogicalOrderEntry* entry) const {
  const int64_t held = SlotsHolding(entry);
  if (held == 0) return -1;
  // An entry held once is searched from the end; one held several times returns its first slot, as
  // a forward search would.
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
  // Capacity goes from 0 to 20, and from full to 20 more: Capacity 20 with Count 20 becomes 40,
  // while Capacity 20 with Count 5 returns unchanged.
  int64_t slots = Capacity == 0 ? 20 : Count == Capacity ? Capacity + 20 : Capacity;
  if (slots == Capacity) return;
  void* grown = realloc(Entries, static_cast<size_t>(slots) * sizeof *Entries);
  // A failed realloc leaves the old block in place, so Entries still points at valid memory when
  // the throw leaves.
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
  // The position must lie from 0 to Count; the pointers from there are shifted one slot right,
  // e.g. Count 3 and position 1 moves two.
  memmove(Entries + position + 1, Entries + position, static_cast<size_t>(Count - position) * sizeof *Entries);
  Entries[position] = entry;
  ++Count;
  CountSlot(entry, 1);
}

int16_t RescueLogicalOrder::Remove(RescueLogicalOrderEntry* entry) {
  // One copy is shifted out at its index; several copies are compacted out in one pass, the other
  // entries keeping their order.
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
  // Subtracts the whole count, so the entry's key leaves the tree.
  CountSlot(entry, -held);
  return 1;
}

void RescueLogicalOrder::InsertFirst(RescueLogicalOrderEntry* entry) {
  // Grow runs before Remove, so a full order grows by 20 even when the entry was already in it;
  // ChainEditor counts capacity the same way, giving the same Capacity.
  Grow();
  Remove(entry);
  InsertAt(0, entry);
}

int16_t RescueLogicalOrder::InsertAfter(RescueLogicalOrderEntry* anchor, RescueLogicalOrderEntry* entry) {
  Grow();
  // The entry is removed before the anchor is looked up, so a null or absent anchor, or an anchor
  // equal to the entry, returns 0 with the entry out of the order.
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
  // Steps from the index of from, returning the first entry of type wanted, or any horizon or
  // event description when wanted is 0. The match test precedes the stop test, so an entry passing
  // both is returned; stopCode compares stored codes exactly, and 0 stops at any unit.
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
  // Stops at the next entry with the unit's own type code: in U1 H1 U2 the next horizon of U1 is
  // H1, in U1 U2 H1 it is null.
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
  // Null is never placed, so PlaceEntries can pass neighbours whose ids did not resolve.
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
  // size_ is at least 1 so no allocation is zero-sized; each distinct entry gets one slot in the
  // four parallel arrays, and slots_ maps its address to that slot.
  explicit ChainEditor(int64_t distinctEntries)
      : count_(0), capacity_(0), used_(0), head_(-1), tail_(-1), size_(distinctEntries > 0 ? distinctEntries : 1),
        entries_(nullptr), previous_(nullptr), next_(nullptr), linked_(nullptr) {
    entries_ = static_cast<RescueLogicalOrderEntry**>(calloc(static_cast<size_t>(size_), sizeof *entries_));
    previous_ = static_cast<int64_t*>(calloc(static_cast<size_t>(size_), sizeof *previous_));
    next_ = static_cast<int64_t*>(calloc(static_cast<size_t>(size_), sizeof *next_));
    linked_ = static_cast<bool*>(calloc(static_cast<size_t>(size_), sizeof *linked_));
    // A throw from this constructor runs no destructor, so the arrays are freed here first.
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
    // An entry given a slot but since unlinked is not placed.
    return slot != nullptr && linked_[*slot];
  }
  void Append(RescueLogicalOrderEntry* e) {
    // Like the array's Append: no unlink, and growth only when full.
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
    // Links between the anchor and its successor; a successor of -1 makes the entry the tail.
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
    // count_ never exceeds capacity_, since Grow raises capacity_ whenever count_ has reached it
    // and each call links at most once, so the walk fits. With capacity_ 0 the chain is empty and
    // Entries becomes null.
    if (capacity_ > 0) {
      entries = static_cast<RescueLogicalOrderEntry**>(malloc(static_cast<size_t>(capacity_) * sizeof *entries));
      if (entries == nullptr) RescueThrowf("Out of memory for a logical order of %" PRId64 " entries.", capacity_);
    }
    int64_t n = 0;
    for (int64_t slot = head_; slot >= 0; slot = next_[slot]) entries[n++] = entries_[slot];
    // BuildFromModel calls this only for an order with Count 0, so the freed array held no
    // entries.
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
    // size_ is the sum of the model's three list counts; one more distinct entry throws.
    if (used_ == size_) RescueThrow("A logical order is built from more entries than the model holds.");
    entries_[used_] = e;
    slots_.Insert(Key(e), used_);
    return used_++;
  }
  // A neighbour of -1 makes the slot the head or tail: Link(s, tail_, -1) on an empty chain sets
  // head_ and tail_ both to s.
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
    // The slot keeps its number after unlinking, so a later Link of the same entry reuses it.
    if (!Placed(e)) return;
    int64_t slot = *slots_.Find(Key(e));
    if (previous_[slot] >= 0) next_[previous_[slot]] = next_[slot];
    else head_ = next_[slot];
    if (next_[slot] >= 0) previous_[next_[slot]] = previous_[slot];
    else tail_ = previous_[slot];
    linked_[slot] = false;
    --count_;
  }

  // head_ and tail_ are slot numbers, -1 for an empty chain; used_ counts slots given out, count_
  // slots linked.
  int64_t count_, capacity_, used_, head_, tail_, size_;
  RescueLogicalOrderEntry** entries_;
  int64_t* previous_;
  int64_t* next_;
  bool* linked_;
  RescueBTree<uintptr_t, int64_t> slots_;
};

}  // namespace

void RescueLogicalOrder::BuildFromModel(RescueModel* model) {
  // An empty order is built on the chain, where each insertion is one tree search; a non-empty one
  // is edited in place through its own operations.
  if (Count == 0) {
    ChainEditor chain(model->Units->count + model->Horizons->count + model->EventDescriptions->count);
    PlaceEntries(model, chain);
    chain.Flatten(this);
    // The slot tree may have been made for the old, empty array, so it is dropped and counted
    // again from the flattened entries.
    delete slotCounts_;
    slotCounts_ = nullptr;
  } else {
    ArrayEditor array(this);
    PlaceEntries(model, array);
  }
}

template <typename Editor>
void RescueLogicalOrder::PlaceEntries(RescueModel* model, Editor& order) {
  // Ids resolve through indexes of the model's three lists; an unknown id gives null.
  RescueIdIndex unitIndex, horizonIndex, eventIndex;
  unitIndex.InsertAll(model->Units);
  horizonIndex.InsertAll(model->Horizons);
  eventIndex.InsertAll(model->EventDescriptions);
  auto horizon = [&](int64_t id) { return static_cast<RescueHorizon*>(horizonIndex.FindById(id)); };
  auto unit = [&](int64_t id) { return static_cast<RescueUnit*>(unitIndex.FindById(id)); };
  auto event = [&](int64_t id) { return static_cast<RescueEventDescr*>(eventIndex.FindById(id)); };
  auto placed = [&](const RescueLogicalOrderEntry* e) { return order.Placed(e); };
  // Places x beside whichever of its neighbours is placed, the next one first,
  // and the other neighbour beside x when it is not placed yet; false when
  // neither is placed.
  auto besidePlaced = [&](RescueLogicalOrderEntry* x, RescueLogicalOrderEntry* next,
                          RescueLogicalOrderEntry* previous) {
    if (placed(next)) {
      order.InsertBefore(next, x);
      if (previous != nullptr && !placed(previous)) order.InsertBefore(x, previous);
      return true;
    }
    if (placed(previous)) {
      order.InsertAfter(previous, x);
      if (next != nullptr && !placed(next)) order.InsertAfter(x, next);
      return true;
    }
    return false;
  };

  const int64_t unitCount = model->Units->count;
  // A unit whose horizons and the units beyond them are all unplaced is deferred; passes end when
  // one defers nothing, or after as many passes as there are units, and units still deferred then
  // stay out.
  bool again = true;
  for (int64_t pass = 0; pass < unitCount && again; ++pass) {
    again = false;
    for (int64_t k = 0; k < unitCount; ++k) {
      RescueUnit* u = model->Units->items[k];
      if (placed(u)) continue;
      RescueHorizon* hn = horizon(u->NextHorizonId);
      RescueHorizon* hp = horizon(u->PreviousHorizonId);
      // The first unit seeds the order as hp, u, hn.
      if (order.Count() == 0) {
        order.InsertFirst(u);
        if (hn != nullptr) order.InsertAfter(u, hn);
        if (hp != nullptr) order.InsertBefore(u, hp);
      } else if (hn == nullptr && hp == nullptr) {
        order.Append(u);
      } else if (!besidePlaced(u, hn, hp)) {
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
  // Event descriptions are never appended: each goes beside a placed horizon of its own, else
  // beside a placed neighbour event, else waits a pass, for at most as many passes as there are
  // events.
  for (int64_t pass = 0; pass < eventCount && again; ++pass) {
    again = false;
    for (int64_t k = 0; k < eventCount; ++k) {
      RescueEventDescr* e = model->EventDescriptions->items[k];
      if (placed(e)) continue;
      if (besidePlaced(e, horizon(e->NextHorizonId), horizon(e->PreviousHorizonId))) continue;
      if (!besidePlaced(e, event(e->NextEventDescrId), event(e->PreviousEventDescrId))) again = true;
    }
  }
}
